#pragma once

#include "camera/DateTimeTexts.h"
#include "camera/MotionDetectorWindow.h"
#include "platform/media/camera/PatternCamera.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace fw::test {

/// The motion detector on the pattern camera with scripted prompts and a pinned clock. The
/// five-second timer is set to an hour so it never fires by itself: tests fire it with fire().
struct DetectorWindowFixture {
    TempDir dir;
    ScriptedPrompts prompts;
    QDateTime now{QDate(2024, 7, 5), QTime(13, 2, 3)};
    camera::DateTimeTexts texts{QLocale(QStringLiteral("de_DE")), [this] { return now; }};
    media::PatternCamera* camera = nullptr;
    std::unique_ptr<camera::MotionDetectorWindow> window;

    /// 12 identical still frames (no noise, no bar code), then a square moving for ever over
    /// frames that carry their number.
    static media::PatternScript script(QSize size = {320, 240})
    {
        media::PatternScript s;
        s.size = size;
        s.scenes = {{media::PatternScene::Kind::StillNoise, 12, 0, 5, 0, 0, false}, {media::PatternScene::Kind::MovingSquare, -1}};
        return s;
    }

    explicit DetectorWindowFixture(std::vector<media::PatternCamera::Device> devices = media::PatternCamera::singleDevice(script()))
    {
        auto pattern = std::make_unique<media::PatternCamera>(std::move(devices));
        camera = pattern.get();
        camera::MotionDetectorWindow::Services services;
        services.prompts = &prompts;
        services.texts = &texts;
        services.documentsFolder = dir.root();
        window = std::make_unique<camera::MotionDetectorWindow>(std::move(pattern), std::move(services));
        window->show();
        QApplication::processEvents();
        window->Timer1->setInterval(3600 * 1000);
    }

    void deliver(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            camera->deliver(1);
            QApplication::processEvents();
        }
    }

    /// The five-second timer fires (only when it runs, as a real timer would).
    void fire()
    {
        if (window->Timer1->isActive())
            window->Timer1Timer();
    }

    void press() { window->btCapture->setChecked(true); }
    void release() { window->btCapture->setChecked(false); }
    QString path(const QString& name) const { return dir.path(name); }
};

} // namespace fw::test
