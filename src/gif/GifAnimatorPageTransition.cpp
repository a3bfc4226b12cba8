// The "GIF animator" page: "Add" (the transition generator), "Demo", the loops that let events
// run and the command states.
#include "GifAnimatorPage.h"

#include "CaptionListBox.h"

#include "TransitionEffectsWindow.h"
#include "TransitionGenerator.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace fw::gif {

// Runs `body` synchronously with hooks tied to this page, with commands disabled while it runs.
// `loopRunning_` is set before `enableCommands`, so reapplying `lastState_` turns off every
// command gated on `free`. It is cleared before the last call, so those commands come back.
void GifAnimatorPage::runLoop(const std::function<void(const LoopHooks& hooks)>& body, bool userInput)
{
    loopRunning_ = true;
    stopRequested_ = false;
    enableCommands(lastState_);
    std::function<void()> unregister;
    if (links_.registerLoop)
        unregister = links_.registerLoop([this] { stopRequested_ = true; });
    LoopHooks hooks;
    hooks.progress = [this](int done) {
        links_.progress->setValue(done);
    };
    hooks.step = [this, userInput] {
        // The list is synced before events run, so it shows the entries added so far.
        syncList();
        // The generator lets every event run (its effect chooser stays live); the other loops
        // keep input for later and only repaint, run timers and take a close request.
        QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    };
    hooks.stopRequested = [this] { return stopRequested_; };
    body(hooks);
    if (unregister)
        unregister();
    loopRunning_ = false;
    enableCommands(lastState_);
}

// Only raises the flag; a running loop ends when its body next checks `stopRequested`.
void GifAnimatorPage::stopLoops() { stopRequested_ = true; }

void GifAnimatorPage::enableCommands(const GifCommandState& state)
{
    // Kept so `runLoop` can reapply the same state when a loop starts and when it ends.
    lastState_ = state;
    const bool free = !loopRunning_;
    SpeedButton23->setEnabled(state.frames && free);
    SpeedButton3->setEnabled(state.any && free);
    SplitGIF->setEnabled(state.any && free);
    SpeedButton22->setEnabled(state.any && free);
    btGIFpreview->setEnabled(state.two && free);
    SpeedButton24->setEnabled(state.two && free);
    // Unlike the other buttons gated on the selection, this one stays enabled while a loop runs.
    SpeedButton15->setEnabled(state.selected);
    SpeedButton16->setEnabled(state.selected && free);
    SpeedButton21->setEnabled(state.selected && free);
    SpeedButton17->setEnabled(state.moveUp && free);
    SpeedButton18->setEnabled(state.moveDown && free);
    SpeedButton2->setEnabled(state.moveDown && free);
    for (QToolButton* add : {SpeedButton19, SpeedButton26, SpeedButton20})
        add->setEnabled(free);
}

void GifAnimatorPage::SpeedButton2Click()
{
    if (projectLocked() || !links_.random)
        return;
    // Needs an entry after the selection: with 5 entries, a selection of 4 (the last) or -1
    // returns here.
    const int s = project_.selected();
    if (project_.isEmpty() || s < 0 || s >= project_.count() - 1)
        return;
    links_.progress->setRange(0, 11);
    links_.progress->setValue(0);
    CommandResult result;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // `userInput` is true, so every event runs during generation, the combo box's included.
    runLoop(
        [&](const LoopHooks& hooks) {
            GenerationHooks generation;
            // Reads the combo box's current index each time it is called, not once at the start.
            generation.effect = [this] { return ComboBox8->currentIndex(); };
            generation.progress = hooks.progress;
            generation.step = hooks.step;
            generation.stopRequested = hooks.stopRequested;
            result = generateTransition(project_, s, *links_.random, generation);
        },
        true);
    // After the loop, the list is synced once more, the cursor is restored, and the bar is filled
    // and then reset before the result is reported.
    syncList();
    QApplication::restoreOverrideCursor();
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
    report(result);
}

void GifAnimatorPage::SpeedButton27Click()
{
    if (!links_.random)
        return;
    // The window works on the same random source that generation uses.
    TransitionEffectsWindow form(*links_.random, this);
    form.exec();
}

} // namespace fw::gif
