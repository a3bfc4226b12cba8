#include "gif/CaptionListBox.h"
#include "gif/GifAnimatorPage.h"
#include "gif/ProjectImages.h"
#include "gif/RandomGenerator.h"
#include "gif/TransitionEffects.h"
#include "gif/TransitionEffectsWindow.h"
#include "platform/imaging/ImageFile.h"
#include "platform/ui/PipetteCursor.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "platform/widgets/UpDown.h"
#include "store/FrameStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fw::gif;
using namespace fw::test;

namespace {

/// The page in a window of its own, on a temporary working folder, with scripted prompts.
struct PageFixture {
    TempDir dir;
    QString work = dir.path(QStringLiteral("work/"));
    ScriptedPrompts prompts;
    RandomGenerator random;
    std::unique_ptr<fw::store::FrameStore> store;
    QWidget window;
    QProgressBar* progress = nullptr;
    GifAnimatorPage* page = nullptr;
    QList<QStringList> seriesAnswers;
    int seriesShown = 0;

    PageFixture()
    {
        QDir().mkpath(work);
        store = std::make_unique<fw::store::FrameStore>(work);
        auto* layout = new QVBoxLayout(&window);
        progress = new QProgressBar;
        GifAnimatorPage::Links links;
        links.store = store.get();
        links.progress = progress;
        links.prompts = &prompts;
        links.random = &random;
        links.appendFrame = [this](const QImage& picture, const QString& caption) {
            return store->AppendFrame(picture, caption);
        };
        links.chooseSeries = [this] {
            ++seriesShown;
            return seriesAnswers.isEmpty() ? QStringList() : seriesAnswers.takeFirst();
        };
        page = new GifAnimatorPage(std::move(links));
        layout->addWidget(page);
        layout->addWidget(progress);
        window.resize(800, 500);
        window.show();
    }

    GifProject& project() { return page->project(); }

    QString picture(const QString& name, QSize size, unsigned seed = 1)
    {
        const QString path = dir.path(name);
        fw::imaging::writeImageFile(path, makeTestImage(size.width(), size.height(), seed));
        return path;
    }

    /// "Adds an image" with the file chosen in the dialog.
    void addImage(const QString& path)
    {
        prompts.fileAnswers.enqueue({path, 0});
        page->SpeedButton19Click();
    }

    /// Three images appended as a series: 40 x 30, 40 x 30, 20 x 10.
    void threeImages()
    {
        seriesAnswers << QStringList{picture("a.png", {40, 30}, 1), picture("b.png", {40, 30}, 2),
                                     picture("c.png", {20, 10}, 3)};
        page->SpeedButton26Click();
    }

    void refreshCommands()
    {
        const GifProject& p = project();
        const int s = p.selected();
        const bool sel = p.hasSelection();
        page->enableCommands({store->count() > 0, p.count() > 0, p.count() > 1, sel, sel && s > 0, sel && s < p.count() - 1});
    }
};

} // namespace

TEST(GifAnimatorPage, StartsWithItsControlsHintsAndValues)
{
    PageFixture f;
    GifAnimatorPage& p = *f.page;
    EXPECT_EQ(p.ListBox3->size(), QSize(83, 148));
    EXPECT_EQ(p.ListBox3->count(), 0);
    EXPECT_EQ(p.ComboBox8->count(), 24);
    EXPECT_EQ(p.ComboBox8->currentText(), QStringLiteral("CrossDissolve"));
    EXPECT_EQ(p.ComboBox8->maxVisibleItems(), 20);
    EXPECT_EQ(p.SpeedButton2->text(), QStringLiteral("Add"));
    EXPECT_EQ(p.SpeedButton27->text(), QStringLiteral("Demo"));
    EXPECT_EQ(p.GSizeW->text(), QStringLiteral("0"));
    EXPECT_EQ(p.GSizeH->text(), QStringLiteral("0"));
    EXPECT_EQ(p.Edit2->text(), QStringLiteral("500"));
    EXPECT_TRUE(p.orderForward->isChecked());
    EXPECT_EQ(p.Label77->text(), QStringLiteral("0x0"));
    EXPECT_FALSE(p.GIFview->isVisible());
    EXPECT_EQ(p.PageControl3->currentWidget(), p.GIFframeViewTab);
    EXPECT_EQ(p.Panel2->toolTip(), QStringLiteral("Background color - Double Click to Edit"));
    const struct {
        QWidget* control;
        const char* hint;
    } hints[] = {
        {p.SpeedButton23, "Loads a captured frames into GIF project"},
        {p.SpeedButton3, "Captures an images"},
        {p.SpeedButton17, "Moves image up"},
        {p.SpeedButton18, "Moves image down"},
        {p.SpeedButton22, "Removes all images"},
        {p.SpeedButton15, "Copies an image and places it on the Clipboard"},
        {p.SpeedButton16, "Pastes the image data from the Clipboard"},
        {p.SpeedButton19, "Adds an image"},
        {p.SpeedButton26, "Adds an images series"},
        {p.SpeedButton20, "Adds the empty image"},
        {p.SpeedButton21, "Removes the current image"},
        {p.SplitGIF, "Saves an images to disk separately"},
        {p.SpeedButton24, "Export To AVI"},
        {p.Edit3, "Left"},
        {p.Edit5, "Top"},
        {p.SpeedButton2, "Adds the selected transition effect \nbetween the current image and the next image"},
        {p.Edit2, "frame delay:\n40...90000 msec (for GIF),\n40...1000 msec (for AVI)"},
    };
    for (const auto& h : hints)
        EXPECT_EQ(h.control->toolTip(), QString::fromLatin1(h.hint));
}

TEST(GifAnimatorPage, AddingAnImageOffersElevenTypesAndShowsTheLastPosition)
{
    PageFixture f;
    f.addImage(f.picture("first.png", {40, 30}, 1));
    const auto& shown = f.prompts.shown.last();
    ASSERT_EQ(shown.filters.size(), 11);
    EXPECT_EQ(shown.filters.first(),
              QStringLiteral("All graphics (*.jpg *.jpeg *.gif *.tif *.tiff *.pcx *.png *.bmp *.wmf *.emf *.ico *.cur)"));
    EXPECT_EQ(shown.filters.at(1), QStringLiteral("JPEG files (*.jpg *.jpeg)"));
    EXPECT_EQ(f.page->ListBox3->count(), 1);
    EXPECT_EQ(f.page->ListBox3->currentRow(), 0);
    EXPECT_EQ(f.page->GSizeW->text(), QStringLiteral("40"));
    EXPECT_EQ(f.page->Label77->text(), QStringLiteral("40x30"));
    EXPECT_TRUE(f.page->GIFview->isVisible());
    EXPECT_EQ(f.page->GIFview->size(), QSize(40, 30));

    // The second image goes in front of the first; the last position stays shown.
    f.addImage(f.picture("second.png", {20, 10}, 2));
    EXPECT_EQ(f.page->ListBox3->currentRow(), 1);
    EXPECT_EQ(f.page->Label77->text(), QStringLiteral("40x30"));
    EXPECT_TRUE(samePixels(f.page->GIFview->image(), *composeProjectImage(f.project(), 1)));

    // A cancelled dialog adds nothing and still shows the current image.
    f.page->SpeedButton19Click();
    EXPECT_EQ(f.project().count(), 2);

    // An unreadable file: a message naming it, nothing added.
    const QString broken = f.dir.path(QStringLiteral("broken.jpg"));
    writeAll(broken, "no picture here");
    f.addImage(broken);
    EXPECT_EQ(f.project().count(), 2);
    ASSERT_EQ(f.prompts.texts("error").size(), 1);
    EXPECT_TRUE(f.prompts.texts("error").first().contains(broken));
}

TEST(GifAnimatorPage, TheFrameViewFollowsOffsetsGlobalSizeAndGrowsTheWindow)
{
    PageFixture f;
    f.project().background = QColor(0, 128, 0);
    f.addImage(f.picture("a.png", {40, 30}, 4));
    GifAnimatorPage& p = *f.page;

    p.UpDown18->step(1); // arrow click: both offsets are stored
    EXPECT_EQ(f.project().OffX().first(), QStringLiteral("1"));
    EXPECT_EQ(f.project().OffY().first(), QStringLiteral("0"));
    QTest::keyClicks(p.Edit5, QStringLiteral("7")); // "07" typed in the box
    EXPECT_EQ(f.project().offsetY(0), 7);
    const QImage view = p.GIFview->image();
    EXPECT_EQ(view.pixelColor(0, 0), QColor(0, 128, 0));
    EXPECT_EQ(view.pixelColor(1, 7), makeTestImage(40, 30, 4).pixelColor(0, 0));

    // A typed global size shows at once; a height of 166 grows the window to 501.
    p.GSizeH->selectAll();
    QTest::keyClicks(p.GSizeH, QStringLiteral("166"));
    EXPECT_EQ(f.project().globalHeight(), 166);
    EXPECT_EQ(p.GIFview->size(), QSize(40, 166));
    EXPECT_EQ(f.window.height(), 501);
    p.GSizeWUp->step(1);
    EXPECT_EQ(f.project().globalWidth(), 41);
    // GIFview is centred when the page is wider.
    EXPECT_EQ(p.GIFview->x(), (p.GIFframeViewTab->width() - 41) / 2);
}

TEST(GifAnimatorPage, ThePipettePicksAPixelOfThePictureAndIgnoresPressesOutside)
{
    PageFixture f;
    f.addImage(f.picture("a.png", {40, 30}, 5));
    GifAnimatorPage& p = *f.page;
    p.SpeedButton4->click();
    EXPECT_TRUE(p.SpeedButton4->isChecked());
    EXPECT_EQ(p.GIFview->viewport()->cursor().pixmap().cacheKey(), fw::ui::pipetteCursor().pixmap().cacheKey());
    p.GIFviewMouseDown({45, 10}); // outside the 40 x 30 picture
    EXPECT_TRUE(p.SpeedButton4->isChecked());
    EXPECT_EQ(f.project().background, QColor(Qt::white));
    QTest::mouseClick(p.GIFview->viewport(), Qt::LeftButton, {}, QPoint(12, 9));
    EXPECT_EQ(f.project().background, makeTestImage(40, 30, 5).pixelColor(12, 9));
    EXPECT_FALSE(p.SpeedButton4->isChecked());
    EXPECT_EQ(p.Panel2->palette().color(QPalette::Window), f.project().background);
    // Without the pipette a press picks nothing.
    QTest::mouseClick(p.GIFview->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(f.project().background, makeTestImage(40, 30, 5).pixelColor(12, 9));

    f.prompts.colorAnswers << QColor(1, 2, 3);
    QTest::mouseDClick(p.Panel2, Qt::LeftButton);
    EXPECT_EQ(f.project().background, QColor(1, 2, 3));
    p.Panel2DblClick(); // cancelled
    EXPECT_EQ(f.project().background, QColor(1, 2, 3));
}

TEST(GifAnimatorPage, FrameDelayAndImagesOrderFollowTheirControls)
{
    PageFixture f;
    f.page->Edit2->setText(QStringLiteral("250"));
    EXPECT_EQ(f.project().FrameDelay, 250);
    f.page->Edit2->setText(QStringLiteral("fast"));
    EXPECT_EQ(f.project().FrameDelay, 500);
    f.page->orderBackward->click();
    EXPECT_EQ(f.project().order, ImagesOrder::Backward);
}

TEST(GifAnimatorPage, CopyAndPasteGoThroughTheClipboard)
{
    PageFixture f;
    f.threeImages();
    GifAnimatorPage& p = *f.page;
    f.project().setSelected(2);
    f.project().setOffsets(2, 3, 2);
    p.ShowCurrentImage();
    p.SpeedButton15Click();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_TRUE(samePixels(copied, *composeProjectImage(f.project(), 2))); // the composed image

    QApplication::clipboard()->clear();
    p.SpeedButton16Click();
    EXPECT_EQ(f.prompts.texts("warnYes"), QStringList{QStringLiteral("Clipboard does not contain graphic objects")});

    const QImage pasted = makeTestImage(9, 9, 42);
    QApplication::clipboard()->setImage(pasted);
    p.SpeedButton16Click();
    EXPECT_TRUE(samePixels(loadProjectImage(f.project(), 2), pasted));
    EXPECT_EQ(f.project().offsetX(2), 0);
    EXPECT_EQ(p.Label77->text(), QStringLiteral("9x9"));
}

TEST(GifAnimatorPage, MovesRemovalsAndRemoveAll)
{
    PageFixture f;
    f.threeImages();
    GifAnimatorPage& p = *f.page;
    const QStringList numbers = f.project().NumGif();
    QTest::mouseClick(p.ListBox3->viewport(), Qt::LeftButton, {}, p.ListBox3->visualItemRect(p.ListBox3->item(1)).center());
    EXPECT_EQ(f.project().selected(), 1);
    p.SpeedButton17Click();
    EXPECT_EQ(f.project().NumGif(), (QStringList{numbers[1], numbers[0], numbers[2]}));
    EXPECT_EQ(p.ListBox3->currentRow(), 0);
    EXPECT_EQ(p.ListBox3->item(0)->text(), QStringLiteral("Image 1"));
    p.SpeedButton18Click();
    p.SpeedButton18Click();
    EXPECT_EQ(f.project().NumGif(), (QStringList{numbers[0], numbers[2], numbers[1]}));
    EXPECT_EQ(f.project().selected(), 2);

    f.prompts.confirmAnswers << false;
    p.SpeedButton21Click();
    EXPECT_EQ(f.project().count(), 3);
    f.prompts.confirmAnswers << true;
    p.SpeedButton21Click();
    EXPECT_EQ(f.project().count(), 2);
    EXPECT_EQ(p.ListBox3->count(), 2);
    EXPECT_EQ(p.ListBox3->currentRow(), 1);
    EXPECT_EQ(f.prompts.texts("confirm").last(), QStringLiteral("This image will be deleted. Are you sure?"));

    // Remove all also switches the preview off.
    p.PageControl3->setCurrentWidget(p.GIFpreviewTab);
    p.GIFpreview->appendImage(makeTestImage(4, 4), 100);
    p.GIFpreview->show();
    p.GIFpreview->play();
    f.prompts.confirmAnswers << true;
    p.SpeedButton22Click();
    EXPECT_EQ(f.prompts.texts("confirm").last(), QStringLiteral("All images will be deleted. Are you sure?"));
    EXPECT_TRUE(f.project().isEmpty());
    EXPECT_EQ(p.ListBox3->count(), 0);
    EXPECT_EQ(p.GSizeW->text(), QStringLiteral("0"));
    EXPECT_EQ(p.Label77->text(), QStringLiteral("0x0"));
    EXPECT_FALSE(p.GIFpreview->isPlaying());
    EXPECT_EQ(p.GIFpreview->count(), 0);
    EXPECT_EQ(p.PageControl3->currentWidget(), p.GIFframeViewTab);
    EXPECT_TRUE(p.GIFview->image().isNull());
    EXPECT_EQ(f.project().GifCounter, 3);
}

TEST(GifAnimatorPage, FramesComeFromTheStripAndGoBackToIt)
{
    PageFixture f;
    ASSERT_TRUE(f.store->AppendFrame(makeTestImage(64, 48, 1), QStringLiteral("clip.avi[0.00.10,00]")));
    ASSERT_TRUE(f.store->AppendFrame(makeTestImage(64, 48, 2), QStringLiteral("clip.avi[0.00.20,00]")));
    f.page->SpeedButton23Click();
    EXPECT_EQ(f.project().count(), 2);
    EXPECT_EQ(f.page->ListBox3->count(), 2);
    EXPECT_EQ(f.page->GSizeW->text(), QStringLiteral("64"));
    EXPECT_EQ(f.progress->value(), 0);
    f.project().GifSourceName = QStringLiteral("anim.gif");
    f.page->SpeedButton3Click();
    EXPECT_EQ(f.store->FrameCaptions.mid(2), (QStringList{"anim.gif[000001]", "anim.gif[000002]"}));
    EXPECT_TRUE(samePixels(f.store->loadFrame(3), makeTestImage(64, 48, 2)));
}

TEST(GifAnimatorPage, ASeriesGoesToTheEndAndNamesTheFilesItSkipped)
{
    PageFixture f;
    f.threeImages();
    EXPECT_EQ(f.project().count(), 3);
    EXPECT_EQ(f.project().selected(), -1);
    EXPECT_EQ(f.page->GSizeW->text(), QStringLiteral("40"));
    const QString broken = f.dir.path(QStringLiteral("x.png"));
    writeAll(broken, "junk");
    f.seriesAnswers << QStringList{broken, f.picture("d.png", {5, 5})};
    f.page->SpeedButton26Click();
    EXPECT_EQ(f.project().count(), 4);
    ASSERT_EQ(f.prompts.texts("error").size(), 1);
    EXPECT_TRUE(f.prompts.texts("error").first().startsWith(QStringLiteral("One file was not added:")));
    EXPECT_TRUE(f.prompts.texts("error").first().contains(broken));
    f.page->SpeedButton26Click(); // cancelled picker: nothing
    EXPECT_EQ(f.project().count(), 4);
    EXPECT_EQ(f.seriesShown, 3);
}

TEST(GifAnimatorPage, AddGeneratesNineFramesWithTheChosenEffect)
{
    PageFixture f;
    f.threeImages();
    GifAnimatorPage& p = *f.page;
    f.project().setSelected(0);
    f.refreshCommands();
    EXPECT_TRUE(p.SpeedButton2->isEnabled());
    p.ComboBox8->setCurrentIndex(int(TransitionEffect::LeftRight));
    p.SpeedButton2Click();
    ASSERT_EQ(f.project().count(), 12);
    EXPECT_EQ(p.ListBox3->count(), 12);
    EXPECT_EQ(f.project().selected(), 0);
    EXPECT_EQ(f.progress->value(), 0);
    // Step 5 of "LeftRight" at W = 40: B in columns 0 ... 19.
    const QImage A = *composeProjectImage(f.project(), 0), B = *composeProjectImage(f.project(), 10);
    const QImage fifth = loadProjectImage(f.project(), 5);
    EXPECT_EQ(fifth.pixelColor(19, 3), B.pixelColor(19, 3));
    EXPECT_EQ(fifth.pixelColor(20, 3), A.pixelColor(20, 3));

    // With the last entry selected "Add" changes nothing.
    f.project().setSelected(11);
    p.SpeedButton2Click();
    EXPECT_EQ(f.project().count(), 12);
}

TEST(GifAnimatorPage, WhileAddRunsTheProjectCommandsAreDisabledAndReturnAtOnce)
{
    PageFixture f;
    f.threeImages();
    GifAnimatorPage& p = *f.page;
    f.project().setSelected(0);
    f.refreshCommands();
    f.prompts.confirmAnswers << true << true << true;
    bool checked = false;
    // Inside the generation's first event step the user presses "Removes all images", adds
    // an image, pastes, moves and starts another "Add"; then changes the effect.
    QTimer::singleShot(0, &p, [&] {
        EXPECT_TRUE(p.loopRunning());
        f.refreshCommands();
        EXPECT_FALSE(p.SpeedButton22->isEnabled());
        EXPECT_FALSE(p.SpeedButton19->isEnabled());
        EXPECT_FALSE(p.SpeedButton2->isEnabled());
        EXPECT_FALSE(p.SpeedButton18->isEnabled());
        EXPECT_TRUE(p.ComboBox8->isEnabled());
        EXPECT_TRUE(p.SpeedButton27->isEnabled());
        p.SpeedButton22Click();
        f.prompts.fileAnswers.enqueue({f.picture("late.png", {5, 5}), 0});
        p.SpeedButton19Click();
        QApplication::clipboard()->setImage(makeTestImage(3, 3));
        p.SpeedButton16Click();
        p.SpeedButton18Click();
        p.SpeedButton2Click();
        p.ComboBox8->setCurrentIndex(int(TransitionEffect::FadeOutIn));
        checked = true;
    });
    p.ComboBox8->setCurrentIndex(int(TransitionEffect::CrossDissolve));
    p.SpeedButton2Click();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(f.prompts.texts("confirm").isEmpty()); // "Removes all images" asked nothing
    EXPECT_EQ(f.prompts.fileAnswers.size(), 1);        // the open dialog never showed
    ASSERT_EQ(f.project().count(), 12);                // nine frames, nothing else
    EXPECT_FALSE(p.loopRunning());
    f.refreshCommands();
    EXPECT_TRUE(p.SpeedButton22->isEnabled());
    // Steps 2 ... 9 used "FadeOutIn": step 5 is the background everywhere.
    QImage white(40, 30, QImage::Format_BGR888);
    white.fill(Qt::white);
    EXPECT_TRUE(samePixels(loadProjectImage(f.project(), 5), white));
    // Step 1 was "CrossDissolve".
    EXPECT_FALSE(samePixels(loadProjectImage(f.project(), 1), *composeProjectImage(f.project(), 0)));
}

TEST(GifAnimatorPage, AStopFromTheMainWindowEndsAddAtItsNextStep)
{
    PageFixture f;
    f.threeImages();
    f.project().setSelected(1);
    QTimer::singleShot(0, f.page, [&] { f.page->stopLoops(); });
    f.page->SpeedButton2Click();
    EXPECT_EQ(f.project().count(), 3); // stopped before the first file was written
    EXPECT_TRUE(f.prompts.shown.isEmpty());
    EXPECT_FALSE(f.page->loopRunning());
}

TEST(GifAnimatorPage, AGlobalSizeWithoutAreaIsRefused)
{
    PageFixture f;
    f.threeImages();
    f.project().setSelected(0);
    f.page->GSizeW->setText(QStringLiteral("0"));
    f.page->GSizeWChange();
    f.page->SpeedButton2Click();
    f.page->SpeedButton20Click();
    EXPECT_EQ(f.prompts.texts("warnYes"),
              (QStringList{"The global size must be at least 1 x 1 pixels.", "The global size must be at least 1 x 1 pixels."}));
    EXPECT_EQ(f.project().count(), 3);
    EXPECT_EQ(f.project().GifCounter, 3);
}

TEST(GifAnimatorPage, TheEmptyImageTakesTheSelectedPosition)
{
    PageFixture f;
    f.page->SpeedButton20Click();
    EXPECT_EQ(f.project().globalSize(), QSize(100, 100));
    EXPECT_EQ(f.page->GSizeH->text(), QStringLiteral("100"));
    f.project().setSelected(0);
    f.page->SpeedButton20Click();
    EXPECT_EQ(f.project().NumGif(), (QStringList{"1", "0"}));
    EXPECT_EQ(f.page->ListBox3->currentRow(), 0);
    EXPECT_EQ(f.page->Label77->text(), QStringLiteral("100x100"));
}

TEST(GifAnimatorPage, DemoShowsTheEffectsWindowModallyAndDestroysIt)
{
    PageFixture f;
    QString shown;
    bool modal = false;
    QTimer::singleShot(50, f.page, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (auto* form = qobject_cast<fw::gif::TransitionEffectsWindow*>(window)) {
            shown = form->windowTitle();
            modal = form->isModal();
            form->reject();
        }
    });
    f.page->SpeedButton27Click();
    EXPECT_EQ(shown, QStringLiteral("Transition effects"));
    EXPECT_TRUE(modal);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.page->findChildren<fw::gif::TransitionEffectsWindow*>().isEmpty());
    EXPECT_TRUE(f.project().isEmpty());
}

TEST(GifAnimatorPage, TheFrameViewStaysCentredWhenThePageResizes)
{
    PageFixture f;
    f.addImage(f.picture("a.png", {40, 30}, 4));
    f.window.resize(900, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.page->GIFview->x(), (f.page->GIFframeViewTab->width() - 40) / 2);
}
