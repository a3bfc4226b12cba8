#pragma once

#include "GifProject.h"
#include "ProjectCommands.h"

#include "platform/imaging/WriteOptions.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace fw::ui {
class Prompts;
}
namespace fw::widgets {
class ImageView;
class MultiImagePlayer;
class UpDown;
} // namespace fw::widgets
namespace fw::store {
class FrameStore;
}

namespace fw::gif {

class CaptionListBox;
class RandomGenerator;

/// Which of the page's commands the main window's command timer enables (from the strip's and
/// the project's counts and selections).
struct GifCommandState {
    bool frames = false;   ///< the strip holds a frame: load captured frames
    bool any = false;      ///< the project holds an entry: send to strip, split, remove all
    bool two = false;      ///< two entries or more: preview, AVI export
    bool selected = false; ///< an entry is selected: copy, paste, remove current
    bool moveUp = false;   ///< the selection is not the first
    bool moveDown = false; ///< the selection has a next entry: move down and "Add"
};

/// The "GIF animator" page: the project list with its commands, the global parameters, the
/// current image's size and offsets, the transition effect chooser with "Add" and "Demo", and
/// the frame view below.
///
///   [add image][series][empty] [copy][paste] [remove] [split][AVI]          [Preview]
///   +--+--------+ +-Global parameters------+ +- Current image ---+ +- Transition effect -+
///   |ld|Image 1 | | W [   ]^v  H [   ]^v    | |  size    0x0      | | [CrossDissolve   v] |
///   |sd|Image 2 | | background [##] [pip]  | |  offset X[ ] Y[ ] | | [Add]  [Demo]       |
///   |up|        | | frame delay [500] msec | +-------------------+ +---------------------+
///   |dn|        | | Images order (o)f (o)b |
///   |rm+--------+ +------------------------+
///   +-----------------------------------------------------------------------------------+
///   | PageControl3: GIFview (the composed current image) or GIFpreview                   |
///   +-----------------------------------------------------------------------------------+
///
/// The project (GifProject) holds the data; the page wires controls to it and to the list
/// commands (ProjectCommands.h) and the transition generator. Loops that let events run (the
/// generator, loading frames, a series, sending to the strip) lock the project: while one runs,
/// the commands that change the project are disabled and their handlers return at once, and
/// stopLoops() ends it (the main window calls it before the working folder goes).
///
/// User-interface thread only.
class GifAnimatorPage : public QWidget {
    Q_OBJECT

public:
    /// What the page uses of the main window.
    struct Links {
        fw::store::FrameStore* store = nullptr;
        QProgressBar* progress = nullptr; ///< the main window's `ProgressBar`
        fw::ui::Prompts* prompts = nullptr;
        RandomGenerator* random = nullptr; ///< the program's generator, shared with the effects window
        /// The main window's AppendFrame: false when the frame could not be stored (it says why).
        std::function<bool(const QImage& picture, const QString& caption)> appendFrame;
        /// Shows the image-series picker modally: the chosen paths after OK, nothing after
        /// Cancel; the picker's list is emptied either way.
        std::function<QStringList()> chooseSeries;
        /// Registers a running loop with the main window: `stop` ends it. The returned function
        /// unregisters it. Optional.
        std::function<std::function<void()>(std::function<void()> stop)> registerLoop;
        /// The frame strip's captions (split proposes the first + ".jpg").
        std::function<QStringList()> frameCaptions;
        /// The output resolution in dots per inch (split writes it into its files).
        std::function<int()> resolution;
    };

    explicit GifAnimatorPage(Links links, QWidget* parent = nullptr);
    ~GifAnimatorPage() override;

    GifProject& project() { return project_; }
    const GifProject& project() const { return project_; }

    /// Enables the commands from the command timer's state; while a loop runs, the commands
    /// that would change the project stay disabled.
    void enableCommands(const GifCommandState& state);
    /// True while a loop of the page runs (the project is locked).
    bool loopRunning() const { return loopRunning_; }
    /// Ends a running loop at its next step (the main window closes).
    void stopLoops();

    /// Brings the list, the global size, the offsets and the settings' controls in step with
    /// the project (after a change made in code).
    void syncFromProject();

    // Operations.
    /// Show current image: composes the selected entry on the global canvas in `GIFview`,
    /// switching the preview off first and growing the main window to fit.
    void ShowCurrentImage();
    /// The preview's off branch: the frame view's tab comes back, the player is emptied.
    void StopPreview();
    /// File > Open of a ".gif" file: its frames join the project (GifImport.h), position 0 is
    /// shown. Refused while a loop of the page runs.
    void ImportGIF(const QString& path);
    /// File > "Save GIF": the animated GIF of the project (ProjectGifSave.h).
    void SaveGIF();

    // Handlers, named after their controls.
    void SpeedButton23Click(); ///< load captured frames
    void SpeedButton3Click();  ///< send the project images to the frame strip
    void SpeedButton17Click(); ///< move up
    void SpeedButton18Click(); ///< move down
    void SpeedButton22Click(); ///< remove all
    void ListBox3Click();
    void SpeedButton15Click(); ///< copy
    void SpeedButton16Click(); ///< paste
    void SpeedButton19Click(); ///< add an image
    void SpeedButton26Click(); ///< add an image series
    void SpeedButton20Click(); ///< add an empty image
    void SpeedButton21Click(); ///< remove current
    void GSizeWUpClick();
    void GSizeWChange();
    void ChangeOffset();
    void Edit3Change(QLineEdit* edit);
    void Panel2DblClick();
    void SpeedButton4Click();
    void GIFviewMouseDown(const QPoint& viewportPoint);
    void Edit2Change();
    void RadioGroup1Click();
    void SpeedButton2Click();  ///< "Add": the transition generator
    void SpeedButton27Click(); ///< "Demo": the transition effects window
    void btGIFpreviewClick();  ///< "Preview" on (plays the composed images) or off
    void SplitGIFClick();      ///< every project image to its own numbered file
    void SpeedButton24Click(); ///< "Export To AVI"

    // Controls.
    QToolButton* SpeedButton23;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton17;
    QToolButton* SpeedButton18;
    QToolButton* SpeedButton22;
    CaptionListBox* ListBox3;
    QPushButton* btGIFpreview; ///< "Preview" toggle
    QToolButton* SpeedButton15;
    QToolButton* SpeedButton16;
    QToolButton* SpeedButton19;
    QToolButton* SpeedButton26;
    QToolButton* SpeedButton20;
    QToolButton* SpeedButton21;
    QToolButton* SplitGIF;
    QToolButton* SpeedButton24;
    QGroupBox* globalGroup;
    QLineEdit* GSizeW;
    fw::widgets::UpDown* GSizeWUp;
    QLineEdit* GSizeH;
    fw::widgets::UpDown* GSizeHUp;
    QFrame* Panel2;
    QToolButton* SpeedButton4;
    QLineEdit* Edit2;
    QGroupBox* RadioGroup1;
    QRadioButton* orderForward;
    QRadioButton* orderBackward;
    QLabel* Label77;
    QLineEdit* Edit3;
    fw::widgets::UpDown* UpDown18;
    QLineEdit* Edit5;
    fw::widgets::UpDown* UpDown19;
    QComboBox* ComboBox8;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton27;
    QStackedWidget* PageControl3;
    QWidget* GIFframeViewTab;
    QWidget* GIFpreviewTab;
    fw::widgets::ImageView* GIFview = nullptr;
    fw::widgets::MultiImagePlayer* GIFpreview;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildToolRow();
    QWidget* buildToolColumn();
    QGroupBox* buildGlobalGroup();
    QGroupBox* buildCurrentGroup();
    QGroupBox* buildTransitionGroup();
    void connectControls();

    void syncList();
    void showBackground();
    void clearFrameView();
    /// Places GIFview in the middle of its tab when the tab is wider (else leaves it).
    void centreFrameView();
    /// Shows a command's errors: warnings of bad input with a single Yes button, failures as errors.
    void report(const CommandResult& result);
    /// The checks of the preview, Save GIF and the AVI export: the global size must have an
    /// area (else the warning of "Add"); false after showing why not.
    bool globalSizeUsable();
    /// The checks before the GIF is previewed or saved: the frame delay (warned when out of
    /// range, else written back to its box) and the global size.
    bool gifSettingsUsable();

    /// Runs a loop that lets events run: the project is locked, the loop is registered with the
    /// main window, and `hooks` get progress, the event step and the stop flag.
    void runLoop(const std::function<void(const LoopHooks& hooks)>& body, bool userInput);
    bool projectLocked() const { return loopRunning_; }

    Links links_;
    GifProject project_;
    bool loopRunning_ = false;
    bool stopRequested_ = false;
    GifCommandState lastState_;
    bool smallerFile_ = false;                 ///< the GIF dialog's "Smaller file", kept for the run
    fw::imaging::WriteOptions splitOptions_;   ///< the split dialog's per-type settings
};

} // namespace fw::gif
