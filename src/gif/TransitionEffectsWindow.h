// The transition effects window: plays each transition effect between two sample pictures.
#pragma once

#include "EffectsDemo.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;

namespace fw::widgets {
class MultiImagePlayer;
}

namespace fw::gif {

class RandomGenerator;

/// "Transition effects": each of the 24 effects as a short looping animation between two
/// sample pictures. Its effect chooser is its own and starts at "CrossDissolve"; the window
/// touches nothing of the project.
///
///   first image            second image
///   +-------------+        +-------------+
///   |   Image1    |        |   Image2    |     pictures 150 x 109 in lowered panels
///   +-------------+        +-------------+
///   Effect                 Result
///   [ComboBox8      v]     +-------------+
///                          |  GIFpreview |     11 frames, 100 ms each, looping
///                          +-------------+
///   [=============== Progress ================]
///
/// The rendering starts when the window is first shown and again at every change of the
/// chooser; it lets events run once per frame. A change while rendering starts the rendering
/// again from an empty player after the current step; closing the window ends the rendering
/// first. Draws from the program's random generator. User-interface thread only.
class TransitionEffectsWindow : public QDialog {
    Q_OBJECT

public:
    explicit TransitionEffectsWindow(RandomGenerator& random, QWidget* parent = nullptr);
    ~TransitionEffectsWindow() override;

    /// Renders the chosen effect into the player and plays it.
    void LoadEffect();
    void ComboBox8Change();
    bool rendering() const { return rendering_; }

    QLabel* Image1;
    QLabel* Image2;
    QComboBox* ComboBox8;
    fw::widgets::MultiImagePlayer* GIFpreview;
    QProgressBar* Progress;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFrame* lowered(QWidget* content, int x, int y);

    RandomGenerator& random_;
    EffectsDemo demo_;
    bool rendering_ = false;
    bool restartRequested_ = false;
    bool closing_ = false;
    bool started_ = false;
};

} // namespace fw::gif
