#pragma once

#include "platform/ui/Prompts.h"

#include <QColor>
#include <QString>

#include <cstdio>

namespace fw::bench {

/// The prompts a benchmark installs: no window ever opens. Messages are counted (errors also
/// printed when `echoErrors`), every question gets `confirmAnswer`, the image save dialog
/// answers `savePath` with `saveType`, and every other dialog is cancelled.
class BenchPrompts : public ui::Prompts {
public:
    bool confirmAnswer = false;
    bool echoErrors = false;
    QString savePath;
    int saveType = 0;
    int messages = 0;

    void warn(QWidget*, const QString&) override { ++messages; }
    void warnYes(QWidget*, const QString&) override { ++messages; }
    void info(QWidget*, const QString&) override { ++messages; }
    void error(QWidget*, const QString& text) override
    {
        ++messages;
        if (echoErrors)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool confirm(QWidget*, const QString&) override { return confirmAnswer; }
    ui::FileChoice openFile(QWidget*, const QString&, const QString&, const QStringList&, int) override { return {}; }
    ui::FileChoice saveFile(QWidget*, const QString&, const QString&, const QStringList&, int, const QString&) override
    {
        return {};
    }
    ui::FileChoice saveImage(QWidget*, const QString&, const QString&, const QStringList&, int, const QImage&,
                             imaging::WriteOptions&) override
    {
        return {savePath, saveType};
    }
    QColor chooseColor(QWidget*, const QColor&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

} // namespace fw::bench
