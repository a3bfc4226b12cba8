// The "GIF animator" page: the preview, Save GIF, GIF import, split and the AVI export.
#include "GifAnimatorPage.h"

#include "ExportFiles.h"
#include "FrameDelayRules.h"
#include "GifImport.h"
#include "ProjectAviExport.h"
#include "ProjectGifSave.h"
#include "ProjectImages.h"
#include "ProjectSplit.h"

#include "platform/ui/CursorScope.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "store/SaveFrames.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace fw::gif {

using fw::ui::CursorScope;

// Shared by the preview, Save GIF and the AVI export: a global size with a zero or negative width
// or height shows the same warning as "Add" and the command goes no further.
bool GifAnimatorPage::globalSizeUsable()
{
    if (!project_.globalSize().isEmpty())
        return true;
    links_.prompts->warnYes(this, emptyGlobalSizeWarning());
    return false;
}

bool GifAnimatorPage::gifSettingsUsable()
{
    // The delay is checked before the size, so when both are bad only the delay warning appears
    // and the size is not looked at.
    if (!gifDelayValid(project_.FrameDelay)) {
        links_.prompts->warnYes(this, gifDelayWarning());
        return false;
    }
    if (!globalSizeUsable())
        return false;
    // The delay checked is the one shown.
    const QSignalBlocker blocker(Edit2);
    // Edit2's signals are blocked, so writing the value back does not run its change handlers.
    Edit2->setText(QString::number(project_.FrameDelay));
    return true;
}

void GifAnimatorPage::btGIFpreviewClick()
{
    // The button is checkable; unchecked here means this press switched the preview off.
    if (!btGIFpreview->isChecked()) {
        StopPreview();
        return;
    }
    // While a loop runs, the press is undone at once so the button does not stay down over a
    // preview that never started.
    if (projectLocked()) {
        btGIFpreview->setChecked(false);
        return;
    }
    // Refused: the button stays down and the next press switches it off.
    if (!gifSettingsUsable())
        return;
    PageControl3->setCurrentWidget(GIFpreviewTab);
    const int n = project_.count();
    // The bar runs 0..n-1 because the loop reports the index k; for example, 5 entries give 0..4,
    // and max keeps an empty project at 0..0.
    links_.progress->setRange(0, std::max(0, n - 1));
    links_.progress->setValue(0);
    GIFpreview->clear();
    // The preview takes the global canvas size; the x offset below is (tab width - canvas width) /
    // 2, so an 800-wide tab and a 1000-wide canvas give -100.
    GIFpreview->resize(project_.globalSize());
    // Centred on the page; negative when the preview is wider than the page.
    GIFpreview->move((GIFframeViewTab->width() - GIFpreview->width()) / 2, 0);
    // Set only when the stop flag ends the loop before every entry was composed.
    bool stopped = false;
    {
        CursorScope wait(Qt::WaitCursor);
        runLoop(
            [&](const LoopHooks& hooks) {
                for (int k = 0; k < n; ++k) {
                    if (hooks.stepAndCheck()) {
                        stopped = true;
                        return;
                    }
                    // Entries that do not compose are skipped, so the player can hold fewer than n
                    // images; each image plays for the project's frame delay.
                    if (const std::optional<QImage> composed = composeProjectImage(project_, project_.playPosition(k)))
                        GIFpreview->appendImage(*composed, project_.FrameDelay);
                    hooks.report(k);
                }
            },
            false);
    }
    // Jumping to the maximum and then to 0 shows completion and leaves the bar empty for the next
    // command.
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
    // Either a stop or a button no longer checked ends in StopPreview, which empties the images
    // appended so far.
    if (stopped || !btGIFpreview->isChecked()) {
        StopPreview();
        return;
    }
    GIFpreview->show();
    GIFpreview->setLooping(true);
    GIFpreview->play();
}

void GifAnimatorPage::SaveGIF()
{
    // An empty project or a running loop makes the menu command do nothing, without a message.
    if (projectLocked() || project_.isEmpty())
        return;
    if (!gifSettingsUsable())
        return;
    // The frames stream into the file, so the dialog comes first.
    const fw::ui::FileChoice choice =
        links_.prompts->saveGif(this, QStringLiteral("Save GIF"), proposedGifName(project_.GifFileName),
                                gifSaveDialogFilters(), QString::fromLatin1(kGifDefaultSuffix), smallerFile_);
    if (!choice.accepted())
        return;
    // The existence check and the replace question use the path after withGifExtension, the one
    // actually written.
    const QString path = withGifExtension(choice.path);
    if (QFileInfo::exists(path)
        && !links_.prompts->confirm(this, store::replaceQuestion(QDir::toNativeSeparators(path))))
        return;
    links_.progress->setRange(0, std::max(0, project_.count() - 1));
    links_.progress->setValue(0);
    CommandResult result;
    {
        CursorScope wait(Qt::WaitCursor);
        runLoop([&](const LoopHooks& hooks) { result = writeProjectGif(project_, path, smallerFile_, hooks); }, false);
    }
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
    // Shown after the wait cursor is gone: warnings first, then errors.
    report(result);
}

void GifAnimatorPage::ImportGIF(const QString& path)
{
    if (projectLocked())
        return;
    CommandResult result;
    {
        CursorScope busy(Qt::BusyCursor);
        // The number of frames is known only at the end of the file.
        links_.progress->setRange(0, 0);
        // The project stays locked while the file is read; the results are applied only after the
        // loop.
        runLoop([&](const LoopHooks& hooks) { result = importGifFile(project_, path, hooks); }, false);
        // A range of 0..1 at value 0 ends the busy indicator that 0..0 showed.
        links_.progress->setRange(0, 1);
        links_.progress->setValue(0);
        // The controls, then selection 0, then the list and the frame view follow the project even
        // when the import failed part way.
        syncFromProject();
        project_.setSelected(0);
        syncList();
        ShowCurrentImage();
    }
    report(result);
}

void GifAnimatorPage::SplitGIFClick()
{
    if (projectLocked() || project_.isEmpty())
        return;
    const int n = project_.count();
    links_.progress->setRange(0, std::max(0, n - 1));
    links_.progress->setValue(0);
    // Without a resolution link the files get 100 dots per inch.
    const int dpi = links_.resolution ? links_.resolution() : 100;
    // Set before the dialog so its options start from the program's resolution.
    splitOptions_.dpi = {double(dpi), double(dpi)};
    QStringList filters;
    for (const store::SaveType& type : store::saveTypes())
        filters << type.nameFilter();
    const QStringList captions = links_.frameCaptions ? links_.frameCaptions() : QStringList();
    const fw::ui::FileChoice choice =
        links_.prompts->saveImage(this, QStringLiteral("Save images"), proposedSplitName(captions), filters, 0,
                                  loadProjectImage(project_, 0), splitOptions_);
    // Stays empty after Cancel, so report shows nothing; the bar is still reset below.
    CommandResult result;
    if (choice.accepted()) {
        CursorScope wait(Qt::WaitCursor);
        // Set again after the dialog, so the written files carry the program's resolution even if
        // the dialog changed the options.
        splitOptions_.dpi = {double(dpi), double(dpi)};
        const SplitPlan plan = planSplit(choice.path, choice.filterIndex);
        // Asked once for each target file that exists; the answer decides whether splitProject
        // replaces it.
        auto mayReplace = [this](const QString& target) {
            return links_.prompts->confirm(this, store::replaceQuestion(QDir::toNativeSeparators(target)));
        };
        runLoop([&](const LoopHooks& hooks) { result = splitProject(project_, plan, splitOptions_, mayReplace, hooks); },
                false);
    }
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
    report(result);
}

void GifAnimatorPage::SpeedButton24Click()
{
    // Needs two entries, the same rule as the `two` flag that enables the button.
    if (projectLocked() || project_.count() < 2)
        return;
    // The AVI delay rule is separate from the GIF one and is shown as an information message, not
    // a warning.
    if (!aviDelayValid(project_.FrameDelay)) {
        links_.prompts->info(this, aviDelayMessage());
        return;
    }
    if (!globalSizeUsable())
        return;
    const fw::ui::FileChoice choice =
        links_.prompts->saveFile(this, QStringLiteral("Export AVI"), QString(), aviExportDialogFilters(), 0);
    if (!choice.accepted())
        return;
    const QString path = choice.path;
    // The earlier file goes to NAME.bak; when that name is taken, the user decides.
    ExportBackup backup(path);
    if (backup.needsReplaceQuestion()
        && !links_.prompts->confirm(this, store::replaceQuestion(QDir::toNativeSeparators(path))))
        return;
    links_.progress->setRange(0, std::max(0, project_.count() - 1));
    links_.progress->setValue(0);
    CommandResult result;
    {
        CursorScope wait(Qt::WaitCursor);
        // No user input while the file is written; the progress bar still repaints.
        runLoop([&](const LoopHooks& hooks) { result = exportProjectAvi(project_, path, hooks); }, false);
    }
    // When the export left no file and the earlier file had been moved aside, it is moved back; if
    // that fails, the message says where the earlier file now is.
    if (!QFileInfo::exists(path) && backup.moved() && !backup.restore())
        result.errors << QStringLiteral("The earlier file was kept as %1.").arg(QDir::toNativeSeparators(backup.backupPath()));
    links_.progress->setValue(links_.progress->maximum());
    links_.progress->setValue(0);
    report(result);
}

} // namespace fw::gif
