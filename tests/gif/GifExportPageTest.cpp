// The page's preview, Save GIF, import, split and AVI export handlers: checks, dialogs,
// questions and what they leave on the page.
#include "GifExportSupport.h"

#include "gif/CaptionListBox.h"
#include "gif/FrameDelayRules.h"
#include "gif/GifAnimatorPage.h"
#include "gif/ProjectCommands.h"
#include "gif/ProjectGifSave.h"
#include "gif/RandomGenerator.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "store/FrameStore.h"
#include "support/ScriptedPrompts.h"
#include "support/VideoProbe.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace fw::gif;
using namespace fw::test;

namespace {

// Builds a real GifAnimatorPage on a FrameStore in a temporary work folder, with scripted prompts
// standing in for every dialog and question. Members are built in declaration order, so dir must
// precede work. They are destroyed in reverse, so window (and the page and progress bar it owns
// through its layout) goes before store, random and prompts, which the page points at.
struct Page {
    TempDir dir;
    // Derived from dir, so dir has to be declared above it.
    QString work = dir.path(QStringLiteral("work/"));
    ScriptedPrompts prompts;
    RandomGenerator random;
    std::unique_ptr<fw::store::FrameStore> store;
    QWidget window;
    // Created without a parent; it becomes a child of window once the layout takes it.
    QProgressBar* progress = new QProgressBar;
    // Set in the constructor; after that, window owns the page through the layout.
    GifAnimatorPage* page = nullptr;

    Page()
    {
        // The work folder is created before the FrameStore is constructed on it.
        QDir().mkpath(work);
        store = std::make_unique<fw::store::FrameStore>(work);
        GifAnimatorPage::Links links;
        links.store = store.get();
        links.progress = progress;
        links.prompts = &prompts;
        links.random = &random;
        // Reads the store's FrameCaptions at each call rather than once, so the page sees the list
        // as it is when a handler runs.
        links.frameCaptions = [this] { return store->FrameCaptions; };
        // Fixed output resolution; the split test expects 120 dpi in the written JPEGs.
        links.resolution = [] { return 120; };
        page = new GifAnimatorPage(std::move(links));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        layout->addWidget(progress);
        window.resize(900, 600);
        // Shown so that isVisible() on the page's buttons can be true, since Qt counts a widget
        // visible only when its ancestors are shown too.
        window.show();
    }

    GifProject& project() { return page->project(); }

    /// Three flat entries of 40 x 30 on a 40 x 30 canvas.
    void threeEntries()
    {
        project().setGlobalSize(40, 30);
        for (QRgb c : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}) {
            // Writes the image into the project folder and returns its index; appendEntry then
            // adds an entry referring to that image.
            const std::optional<int> n = writeNewProjectImage(project(), flatImage(40, 30, c), nullptr);
            ASSERT_TRUE(n);
            project().appendEntry(*n);
        }
        // Pushes the project into the page's widgets, then sets the command enable state every
        // test starts from.
        page->syncFromProject();
        page->enableCommands({false, true, true, false, false, false});
    }

    // Edit2 holds the frame delay as text in milliseconds, and the handlers read it from there.
    void setDelay(int ms) { page->Edit2->setText(QString::number(ms)); }
};

} // namespace

TEST(GifExportPage, PreviewPlaysTheComposedImagesInALoopUntilSwitchedOff)
{
    Page f;
    f.threeEntries();
    GifAnimatorPage& p = *f.page;
    ASSERT_TRUE(p.btGIFpreview->isVisible());
    ASSERT_TRUE(p.btGIFpreview->isEnabled());

    // Refused checks: the warning, and the button stays down.
    struct Case {
        int delay;
        QSize size;
        QString warning;
    };
    // Delays of 39 and 90001 fall just outside what the preview accepts (90000 is accepted below),
    // and a zero width brings the empty-size warning instead.
    for (const Case& c : {Case{39, {40, 30}, gifDelayWarning()}, Case{90001, {40, 30}, gifDelayWarning()},
                          Case{500, {0, 30}, emptyGlobalSizeWarning()}}) {
        f.setDelay(c.delay);
        f.project().setGlobalSize(c.size.width(), c.size.height());
        // Cleared so the texts() check sees only what this press showed.
        f.prompts.shown.clear();
        // The press checks the button; a refused check leaves it checked with no images loaded,
        // and the next press unchecks it.
        p.btGIFpreview->click();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("warnYes")), QStringList{c.warning}) << c.delay;
        EXPECT_TRUE(p.btGIFpreview->isChecked());
        EXPECT_EQ(p.GIFpreview->count(), 0);
        p.btGIFpreview->click(); // the next press switches it off
        EXPECT_FALSE(p.btGIFpreview->isChecked());
    }

    f.project().setGlobalSize(40, 30);
    // Backward order makes the last entry (blue) play first, which the pixel check below relies
    // on.
    f.project().order = ImagesOrder::Backward;
    // 90000 ms is the largest delay accepted, and it reaches the player unchanged as entry 0's
    // display time.
    f.setDelay(90000);
    f.prompts.shown.clear();
    p.btGIFpreview->click();
    EXPECT_TRUE(f.prompts.shown.isEmpty());
    EXPECT_EQ(p.PageControl3->currentWidget(), p.GIFpreviewTab);
    ASSERT_EQ(p.GIFpreview->count(), 3);
    EXPECT_EQ(p.GIFpreview->displayTime(0), 90000);
    EXPECT_EQ(p.GIFpreview->image(0).pixel(1, 1), qRgb(0, 0, 255)) << "play order";
    EXPECT_TRUE(p.GIFpreview->isPlaying());
    EXPECT_TRUE(p.GIFpreview->looping());
    EXPECT_EQ(p.GIFpreview->size(), QSize(40, 30));
    // The player is centred horizontally in the frame view tab: for a tab 600 wide, x = (600 - 40)
    // / 2 = 280.
    EXPECT_EQ(p.GIFpreview->x(), (p.GIFframeViewTab->width() - 40) / 2);
    EXPECT_EQ(p.Edit2->text(), QStringLiteral("90000"));

    // Showing an entry switches it off.
    f.project().setSelected(1);
    // Selecting entry 1 and running the list's click handler ends the preview and returns to the
    // frame view tab.
    p.ListBox3Click();
    EXPECT_FALSE(p.btGIFpreview->isChecked());
    EXPECT_EQ(p.GIFpreview->count(), 0);
    EXPECT_EQ(p.PageControl3->currentWidget(), p.GIFframeViewTab);
}

TEST(GifExportPage, SaveGifAsksForTheNameAndBeforeReplacing)
{
    Page f;
    f.threeEntries();
    GifAnimatorPage& p = *f.page;
    // A delay of 39 is refused before any file dialog opens, so only the warning appears.
    f.setDelay(39);
    p.SaveGIF();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warnYes")), QStringList{gifDelayWarning()});
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("saveGif")).isEmpty()) << "checked before the dialog";

    f.setDelay(100);
    f.prompts.shown.clear();
    // With no file answer queued, the scripted dialog returns nothing, which the handler takes as
    // a cancel.
    p.SaveGIF(); // cancelled
    ASSERT_EQ(f.prompts.shown.size(), 1);
    const ScriptedPrompts::Shown& dialog = f.prompts.shown.first();
    EXPECT_EQ(dialog.kind, QStringLiteral("saveGif"));
    EXPECT_EQ(dialog.filters, QStringList{QStringLiteral("GIF Image (*.gif)")});
    EXPECT_EQ(dialog.proposed, QStringLiteral(".gif")) << "nothing imported yet";
    EXPECT_EQ(f.prompts.lastDefaultSuffix, QStringLiteral("gif"));
    EXPECT_FALSE(f.prompts.smallerFileShown) << "\"Smaller file\" starts off";

    const QString target = f.dir.path(QStringLiteral("anim.gif"));
    ASSERT_TRUE(writeAll(target, "earlier"));
    // The answer has no extension; once ".gif" is added it names the existing target, so the
    // replace question comes next.
    f.prompts.fileAnswers.enqueue({f.dir.path(QStringLiteral("anim")), 0}); // ".gif" is added
    // Declining the replacement must leave the earlier contents on disk.
    f.prompts.confirmAnswers.enqueue(false);
    p.SaveGIF();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")),
              QStringList{target + QStringLiteral(" already exists.\r\nDo you want to replace it?")});
    EXPECT_EQ(readAll(target), QByteArray("earlier"));

    f.prompts.fileAnswers.enqueue({target, 0});
    f.prompts.confirmAnswers.enqueue(true);
    // Ticks "Smaller file" in this save's dialog.
    f.prompts.smallerFileAnswer = true;
    p.SaveGIF();
    // gifsicle reports the GIF's frames and delays; 100 ms is stored as 10 hundredths, shown as
    // 0.10s.
    const ToolResult info = runTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), target});
    EXPECT_TRUE(info.out.contains(QStringLiteral("3 images"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("delay 0.10s")));
    // An empty answer cancels this dialog, which is opened only to read the box's state.
    f.prompts.fileAnswers.enqueue({});
    p.SaveGIF();
    EXPECT_TRUE(f.prompts.smallerFileShown) << "the box keeps its state for the next save";
}

TEST(GifExportPage, ImportShowsTheFirstImageAndSaveProposesTheImportedName)
{
    Page f;
    // The double extension checks that the proposed save name keeps the full imported name.
    const QString gif = f.dir.path(QStringLiteral("clip.anim.gif"));
    // Two 30 x 20 frames with a delay of 25 hundredths, which the page shows as 250 ms.
    const ToolResult made = runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("30x20"),
                                                               QStringLiteral("-delay"), QStringLiteral("25"),
                                                               QStringLiteral("xc:red"), QStringLiteral("xc:blue"), gif});
    ASSERT_TRUE(made.ok()) << made.err.toStdString();
    f.page->ImportGIF(gif);
    EXPECT_TRUE(f.prompts.shown.isEmpty());
    EXPECT_EQ(f.project().count(), 2);
    EXPECT_EQ(f.project().selected(), 0);
    EXPECT_EQ(f.page->Edit2->text(), QStringLiteral("250"));
    EXPECT_EQ(f.page->GSizeW->text(), QStringLiteral("30"));
    EXPECT_FALSE(f.page->loopRunning());

    f.prompts.shown.clear();
    f.page->SaveGIF();
    ASSERT_EQ(f.prompts.shown.size(), 1);
    EXPECT_EQ(f.prompts.shown.first().proposed, f.dir.path(QStringLiteral("clip.anim.gif")));

    // A text file with a .gif name: the import adds nothing and shows one error naming the file.
    const QString text = f.dir.path(QStringLiteral("broken.gif"));
    ASSERT_TRUE(writeAll(text, "not a picture"));
    f.prompts.shown.clear();
    f.page->ImportGIF(text);
    EXPECT_EQ(f.project().count(), 2);
    ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).first().contains(QStringLiteral("broken.gif")));
}

TEST(GifExportPage, SplitProposesTheFirstCaptionAndWritesNumberedFiles)
{
    Page f;
    f.threeEntries();
    // Uppercase extension in the answer; the written files below are found under lowercase ".jpg"
    // names.
    f.prompts.fileAnswers.enqueue({f.dir.path(QStringLiteral("clip.JPG")), 0});
    f.page->SplitGIF->click();
    ASSERT_EQ(f.prompts.texts(QStringLiteral("saveImage")).size(), 1);
    // The store's caption list is empty here, so the proposed name is "image.jpg".
    EXPECT_EQ(f.prompts.shown.first().proposed, QStringLiteral("image.jpg")) << "empty strip";
    EXPECT_EQ(f.prompts.shown.first().filters.size(), 13);
    for (int i = 1; i <= 3; ++i) {
        // One file per entry, numbered from 1: clip000001.jpg to clip000003.jpg.
        const IdentifyResult id = identify(f.dir.path(QStringLiteral("clip00000%1.jpg").arg(i)));
        ASSERT_TRUE(id.ok) << i;
        // The tolerance of 1 allows for rounding of the stored resolution.
        EXPECT_NEAR(id.dpiX(), 120, 1) << "the output resolution";
    }
}

TEST(GifExportPage, AviExportChecksTheDelayAndKeepsTheEarlierFileAsBak)
{
    Page f;
    f.threeEntries();
    GifAnimatorPage& p = *f.page;
    ASSERT_TRUE(p.SpeedButton24->isVisible());
    // Both delays lie outside what AVI export accepts (1000 is accepted below); each brings one
    // info message and no file dialog.
    for (int delay : {39, 1001}) {
        f.setDelay(delay);
        f.prompts.shown.clear();
        p.SpeedButton24->click();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("info")), QStringList{aviDelayMessage()}) << delay;
        EXPECT_EQ(f.prompts.shown.size(), 1) << "no dialog";
    }
    f.setDelay(1000);
    f.prompts.shown.clear();
    p.SpeedButton24->click(); // cancelled
    ASSERT_EQ(f.prompts.shown.size(), 1);
    EXPECT_EQ(f.prompts.shown.first().text, QStringLiteral("Export AVI"));
    EXPECT_EQ(f.prompts.shown.first().filters, QStringList{QStringLiteral("AVI files (*.avi)")});

    const QString clip = f.dir.path(QStringLiteral("clip.avi"));
    // The backup keeps the clip's base name with a .bak extension.
    const QString bak = f.dir.path(QStringLiteral("clip.bak"));
    ASSERT_TRUE(writeAll(clip, "earlier"));
    f.prompts.fileAnswers.enqueue({clip, 0});
    // Exporting over an existing clip first moves the earlier file to clip.bak.
    p.SpeedButton24->click();
    EXPECT_EQ(readAll(bak), QByteArray("earlier"));
    const StreamProbe probe = probeStream(clip, QStringLiteral("v"), true);
    // A 1000 ms delay gives one frame per second, and three entries give three video packets.
    EXPECT_EQ(probe.frameRate, QStringLiteral("1/1"));
    EXPECT_EQ(probe.packets, 3);

    // The backup name is taken: the question comes first, and No writes nothing.
    const QByteArray exported = readAll(clip);
    f.prompts.shown.clear();
    f.prompts.fileAnswers.enqueue({clip, 0});
    f.prompts.confirmAnswers.enqueue(false);
    p.SpeedButton24->click();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")).size(), 1);
    EXPECT_EQ(readAll(clip), exported);
    EXPECT_EQ(readAll(bak), QByteArray("earlier")) << "an existing backup is never replaced";

    // A failed export brings the earlier file back.
    QFile::remove(bak);
    // With every entry image deleted, the export fails on the no-readable-image check; the earlier
    // clip comes back from the backup, and the backup is gone afterwards.
    for (int i = 0; i < 3; ++i)
        QFile::remove(f.project().entryImagePath(i));
    f.prompts.shown.clear();
    f.prompts.fileAnswers.enqueue({clip, 0});
    p.SpeedButton24->click();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warnYes")), QStringList{noReadableImageWarning()});
    EXPECT_EQ(readAll(clip), exported);
    EXPECT_FALSE(QFile::exists(bak));
}

TEST(GifExportPage, WhileAnExportRunsTheProjectCommandsAreDisabled)
{
    Page f;
    f.threeEntries();
    GifAnimatorPage& p = *f.page;
    f.setDelay(100);
    // These start opposite to what is expected, so the checks fail if the timer never fires.
    bool sawLock = false, addEnabled = true, removeAllEnabled = true;
    auto watch = [&] {
        // A zero-delay timer runs at the next event processing; the expectations below require
        // that to happen while the save is still running.
        QTimer::singleShot(0, &p, [&] {
            sawLock = p.loopRunning();
            addEnabled = p.SpeedButton19->isEnabled();
            removeAllEnabled = p.SpeedButton22->isEnabled();
        });
    };
    watch();
    f.prompts.fileAnswers.enqueue({f.dir.path(QStringLiteral("a.gif")), 0});
    p.SaveGIF();
    EXPECT_TRUE(sawLock);
    EXPECT_FALSE(addEnabled);
    EXPECT_FALSE(removeAllEnabled);
    EXPECT_FALSE(p.loopRunning());
    EXPECT_TRUE(p.SpeedButton19->isEnabled()) << "enabled again afterwards";

    // Resetting sawLock makes the AVI check prove that the timer fired again during that export.
    sawLock = false;
    watch();
    f.prompts.fileAnswers.enqueue({f.dir.path(QStringLiteral("a.avi")), 0});
    p.SpeedButton24->click();
    EXPECT_TRUE(sawLock);
    EXPECT_FALSE(addEnabled);
    // a.avi did not exist before, so no backup question is asked and the export writes it.
    EXPECT_TRUE(QFile::exists(f.dir.path(QStringLiteral("a.avi"))));
}
