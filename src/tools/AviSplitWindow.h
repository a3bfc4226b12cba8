// Tools > Split AVI file: the video into a video-only AVI file, the sound into a WAV file.
#pragma once

#include "SplitGraph.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace fw::ui {
class Prompts;
}

/// "Split AVI file into audio and video files": writes an AVI file's video stream, unchanged,
/// into a video-only AVI and its first sound stream, unchanged, into a RIFF WAVE file. The
/// split runs on the graph's worker; the window starts, pauses and watches it: `Timer1` moves
/// the bar from the position every 100 ms, and the graph's events end the split.
///
/// Created and shown modally by the main window, destroyed when closed. Closing, a new Run
/// and destruction stop a split still running and finish both files.
class AviSplitWindow : public QDialog {
    Q_OBJECT

public:
    /// `makeEngine` makes each split's engine (empty: the libavformat one).
    explicit AviSplitWindow(fw::ui::Prompts* prompts, QWidget* parent = nullptr,
                        fw::tools::SplitGraph::EngineFactory makeEngine = {});
    ~AviSplitWindow() override;

    void Button1Click(); ///< Run
    void Button2Click(); ///< source "Open"
    void Button3Click(); ///< video output "Open"
    void Button4Click(); ///< audio output "Open"
    void Button5Click(); ///< Pause
    void Button6Click(); ///< Close
    void Timer1Timer();
    /// The graph's notification: fetches its events and ends the split on complete or abort.
    void SplitGraphEvent();

    fw::tools::SplitGraph& graph() { return SplitGraph; }

    QLabel* Label5;
    QLineEdit* Edit1;
    QPushButton* Button2;
    QLineEdit* Edit2;
    QPushButton* Button3;
    QLineEdit* Edit3;
    QPushButton* Button4;
    QPushButton* Button1;
    QPushButton* Button5;
    QPushButton* Button6;
    QProgressBar* progress1;
    QLabel* Label4;
    QTimer* Timer1;

private:
    /// Ends the split: state text, bar back to 0, graph released, timer off.
    void endSplit(const QString& state);

    fw::ui::Prompts* prompts_;
    fw::tools::SplitGraph SplitGraph;
};
