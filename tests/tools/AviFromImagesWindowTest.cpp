// The AVI-from-images window on real files, its saves decoded by the ffmpeg program. With
// FW_SCREENSHOT_DIR set, pictures of it are saved there too.
#include "tools/AviFromImagesWindow.h"

#include "platform/imaging/ImageFile.h"
#include "platform/ui/PipetteCursor.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/UpDown.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"
#include "support/VideoProbe.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

using namespace fw::test;

namespace {

QImage flat(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(c);
    return image;
}

void saveShot(QWidget& widget, const char* name)
{
    // A screenshot is written only when FW_SCREENSHOT_DIR is set and non-empty, so the tests run
    // the same either way.
    if (const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR"); !dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Each test gets a fresh temporary folder, a ScriptedPrompts that answers the window's dialogs
// from queues and records what it showed, and a window built on those prompts.
struct Fixture {
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<AviFromImagesWindow> form;

    Fixture() { form = std::make_unique<AviFromImagesWindow>(&prompts); }
    void image(const QString& name, const QImage& picture) { fw::imaging::writeImageFile(dir.path(name), picture); }
    void show()
    {
        // The folder is set before the window is shown, and the short wait lets pending events run
        // before the test reads the controls.
        form->setFolder(dir.root());
        form->show();
        QTest::qWait(20);
    }
    void select(const QString& name)
    {
        // Requiring exactly one exact match makes a test fail at once if listing or filtering
        // changed; making the item current is what brings up its preview.
        const auto items = form->FileListBox1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        form->FileListBox1->setCurrentItem(items.first());
    }
    /// Saves to `target` (answering the dialog) and returns the texts shown.
    void save(const QString& target)
    {
        // The answer must be queued before Save is pressed, since the click runs the whole save,
        // dialog included, before returning.
        prompts.fileAnswers.enqueue({target, 0});
        form->SpeedButton36Click();
    }
};

} // namespace

TEST(AviFromImagesWindow, ShowsItsControlsAsDesigned)
{
    Fixture f;
    AviFromImagesWindow& w = *f.form;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create AVI file from a series of image files"));
    ASSERT_EQ(w.FilterComboBox1->count(), 11);
    EXPECT_EQ(w.FilterComboBox1->currentText(), QStringLiteral("All graphics"));
    EXPECT_EQ(w.FilterComboBox1->itemText(3), QStringLiteral("JPG, JPEG, JPE"));
    // Both spin boxes share the range 0 to 10000 and start at 100, the frame size a save uses when
    // nothing was previewed.
    for (QSpinBox* s : {w.SpinEdit6, w.SpinEdit7}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 10000);
        EXPECT_EQ(s->value(), 100);
    }
    EXPECT_EQ(w.SpinEdit6->toolTip(), QStringLiteral("Frame width"));
    EXPECT_EQ(w.SpinEdit7->toolTip(), QStringLiteral("Frame height"));
    EXPECT_EQ(w.Panel6->toolTip(), QStringLiteral("Background color - Double Click to Edit"));
    EXPECT_EQ(w.background(), QColor(Qt::white));
    EXPECT_FALSE(w.SpeedButton28->isChecked());
    EXPECT_TRUE(w.Edit2->isReadOnly());
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("10"));
    EXPECT_EQ(w.UpDown1->minimum(), 1);
    EXPECT_EQ(w.UpDown1->maximum(), 30);
    EXPECT_EQ(w.SpeedButton36->text(), QStringLiteral("Save"));
    EXPECT_TRUE(w.Label6->text().isEmpty());
    EXPECT_TRUE(w.Label1->text().isEmpty());
    EXPECT_EQ(w.CodecBox->currentText(), QStringLiteral("Microsoft Video 1 (msvc)"));
    EXPECT_EQ(w.ImageDisplay->background(), QColor(128, 128, 128));
    EXPECT_EQ(w.minimumSize(), QSize(580, 400));
    f.show();
    // A size below the 580x400 minimum is refused, so the window keeps its minimum.
    w.resize(300, 200); // held at the minimum
    QTest::qWait(20);
    EXPECT_EQ(w.size(), QSize(580, 400));
    w.resize(800, 600);
    QTest::qWait(20);
    EXPECT_EQ(w.FileListBox1->height(), 400);
    EXPECT_EQ(w.ImageDisplay->height(), 400);
}

TEST(AviFromImagesWindow, ListsTheFolderByFilterAndPreviewsGrowingTheFrameSize)
{
    Fixture f;
    f.image(QStringLiteral("img2.png"), flat(320, 240, Qt::red));
    f.image(QStringLiteral("img10.png"), flat(640, 480, Qt::blue));
    f.image(QStringLiteral("Shot.JPG"), flat(90, 400, Qt::green));
    // notes.txt matches no graphics pattern, so only the three pictures are listed, sorted without
    // regard to case with img10 before img2.
    ASSERT_TRUE(writeAll(f.dir.path(QStringLiteral("notes.txt")), "x"));
    f.show();
    QStringList listed;
    for (int i = 0; i < f.form->FileListBox1->count(); ++i)
        listed << f.form->FileListBox1->item(i)->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("img10.png"), QStringLiteral("img2.png"), QStringLiteral("Shot.JPG")}));
    // Index 3 is the JPG filter, and Shot.JPG still matches despite its upper-case extension.
    f.form->FilterComboBox1->setCurrentIndex(3); // JPG, JPEG, JPE
    EXPECT_EQ(f.form->FileListBox1->count(), 1);
    f.form->FilterComboBox1->setCurrentIndex(0);

    f.select(QStringLiteral("img2.png"));
    const qint64 bytes = QFileInfo(f.dir.path(QStringLiteral("img2.png"))).size();
    // The expected text is rebuilt from the real file size, since the written PNG's length is not
    // fixed here: under 1024 in bytes, otherwise whole kilobytes.
    EXPECT_EQ(f.form->Label6->text(), QStringLiteral("img2.png (320x240 pixels; %1)").arg(bytes < 1024 ? QStringLiteral("%1 bytes").arg(bytes)
                                                                                                       : QStringLiteral("%1 Kb").arg(bytes / 1024)));
    EXPECT_EQ(f.form->SpinEdit6->value(), 320);
    EXPECT_EQ(f.form->SpinEdit7->value(), 240);
    // Shot.JPG is 90x400, so the width stays 320 from the earlier preview and the height grows to
    // 400.
    f.select(QStringLiteral("Shot.JPG"));
    EXPECT_EQ(f.form->SpinEdit6->value(), 320); // only ever grows
    EXPECT_EQ(f.form->SpinEdit7->value(), 400);
    // A picture larger than the preview is shrunk to fit; the label gives the zoom.
    f.select(QStringLiteral("img10.png"));
    const double zoom = f.form->ImageDisplay->zoom();
    EXPECT_LT(zoom, 100);
    // int() truncates the zoom the same way the label does.
    EXPECT_EQ(f.form->Label1->text(), QString::number(int(zoom)) + QLatin1Char('%'));
    EXPECT_EQ(f.form->SpinEdit6->value(), 640);
    EXPECT_EQ(f.form->SpinEdit7->value(), 480);
    saveShot(*f.form, "avi-export.png");
}

TEST(AviFromImagesWindow, SavesEachFileAsAFrameOfTheSizeChosen)
{
    Fixture f;
    // Every channel value is a multiple of 8, so it fits 5 bits a channel exactly and the rgb555
    // comparisons are exact.
    const QColor background(16, 32, 48);
    f.image(QStringLiteral("a.png"), flat(320, 240, QColor(248, 0, 0)));
    f.image(QStringLiteral("b.png"), flat(640, 480, QColor(0, 248, 96)));
    f.show();
    f.form->setBackground(background);
    // Neither previewed: 100 x 100, the top left corner of each.
    const QString target = f.dir.path(QStringLiteral("clip.avi"));
    f.save(target);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).isEmpty()) << f.prompts.texts(QStringLiteral("error")).value(0).toStdString();
    // A successful save shows exactly one dialog, the file dialog, offering only the AVI filter
    // and no default suffix.
    ASSERT_EQ(f.prompts.shown.size(), 1);
    EXPECT_EQ(f.prompts.shown[0].text, QStringLiteral("Export AVI"));
    EXPECT_EQ(f.prompts.shown[0].filters, QStringList{QStringLiteral("AVI files (*.avi)")});
    EXPECT_TRUE(f.prompts.shown[0].defaultSuffix.isEmpty());
    StreamProbe probe = probeStream(target);
    EXPECT_EQ(probe.width, 100);
    EXPECT_EQ(probe.height, 100);
    // 10/1 comes from the starting rate of 10 shown in Edit2.
    EXPECT_EQ(probe.frameRate, QStringLiteral("10/1"));
    QString error;
    auto frames = decodeVideoFrames555(target, &error);
    ASSERT_EQ(frames.size(), 2u) << error.toStdString();
    EXPECT_EQ(frames[0][0], rgb555(248, 0, 0));
    // Index 99 * 100 + 99 is the bottom-right pixel of a 100-wide frame, still inside b.png.
    EXPECT_EQ(frames[1][99 * 100 + 99], rgb555(0, 248, 96));
    // With two files the gauge runs from 0 to count - 1 and ends at 1.
    EXPECT_EQ(f.form->Gauge1->maximum(), 1);
    EXPECT_EQ(f.form->Gauge1->value(), 1);

    // After previewing the larger one, at 30 frames a second: the first frame shows its
    // picture in the top left quarter on the background.
    f.select(QStringLiteral("b.png"));
    // 30 is UpDown1's maximum rate.
    f.form->UpDown1->setPosition(30);
    f.save(target);
    // The second save into clip.avi moves the first one aside, so the .bak file still starts with
    // the RIFF tag.
    EXPECT_EQ(readAll(f.dir.path(QStringLiteral("clip.bak"))).left(4), "RIFF"); // the earlier file
    probe = probeStream(target);
    EXPECT_EQ(probe.width, 640);
    EXPECT_EQ(probe.frameRate, QStringLiteral("30/1"));
    frames = decodeVideoFrames555(target, &error);
    ASSERT_EQ(frames.size(), 2u) << error.toStdString();
    // Frame pixels are indexed as row * 640 + column: (319, 239) is a.png's last red pixel, while
    // one row below or one column right lies outside it.
    EXPECT_EQ(frames[0][239 * 640 + 319], rgb555(248, 0, 0));
    EXPECT_EQ(frames[0][240 * 640 + 319], rgb555(16, 32, 48));
    EXPECT_EQ(frames[0][239 * 640 + 320], rgb555(16, 32, 48));
    saveShot(*f.form, "avi-export-done.png");
}

TEST(AviFromImagesWindow, RefusesTooFewFilesAnEmptyFrameAndAsksBeforeReplacingTheBakFile)
{
    Fixture f;
    f.image(QStringLiteral("only.png"), flat(16, 16, Qt::red));
    f.show();
    f.save(f.dir.path(QStringLiteral("x.avi")));
    // With a single picture the save stops at a warning before any file is written.
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")), QStringList{QStringLiteral("The images quantity must be more, than 1")});
    EXPECT_FALSE(QFileInfo::exists(f.dir.path(QStringLiteral("x.avi"))));

    f.image(QStringLiteral("two.png"), flat(16, 16, Qt::blue));
    f.form->setFolder(f.dir.root());
    // Two files now pass the count check, so the warning must come from the zero height.
    f.form->SpinEdit7->setValue(0);
    // Clearing drops any file answer a refused save may have left unused, so the queue holds only
    // the next one.
    f.prompts.fileAnswers.clear();
    f.save(f.dir.path(QStringLiteral("x.avi")));
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")).last(), QStringLiteral("The frame width and height must be more than 0."));
    EXPECT_FALSE(QFileInfo::exists(f.dir.path(QStringLiteral("x.avi"))));
    f.form->SpinEdit7->setValue(16);

    // clip.avi and clip.bak both there: No keeps both as they are.
    f.prompts.fileAnswers.clear();
    ASSERT_TRUE(writeAll(f.dir.path(QStringLiteral("clip.avi")), "current"));
    ASSERT_TRUE(writeAll(f.dir.path(QStringLiteral("clip.bak")), "older"));
    // The answer is queued before Save because the question about clip.bak is asked during the
    // save.
    f.prompts.confirmAnswers.enqueue(false);
    f.save(f.dir.path(QStringLiteral("clip.avi")));
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")),
              QStringList{f.dir.path(QStringLiteral("clip.bak")) + QStringLiteral(" already exists.\r\nDo you want to replace it?")});
    EXPECT_EQ(readAll(f.dir.path(QStringLiteral("clip.avi"))), "current");
    EXPECT_EQ(readAll(f.dir.path(QStringLiteral("clip.bak"))), "older");
    // Yes: the current file becomes the .bak file, the new one takes its place.
    f.prompts.confirmAnswers.enqueue(true);
    f.save(f.dir.path(QStringLiteral("clip.avi")));
    EXPECT_EQ(readAll(f.dir.path(QStringLiteral("clip.bak"))), "current");
    EXPECT_EQ(probeStream(f.dir.path(QStringLiteral("clip.avi"))).codecTag, QStringLiteral("msvc"));

    // An error names the file and leaves the folder as it was.
    const QStringList before = QDir(f.dir.root()).entryList(QDir::Files | QDir::Hidden);
    // two.png now holds text and can no longer be read as a picture; after the failed save the
    // folder must list the same file names as before.
    ASSERT_TRUE(writeAll(f.dir.path(QStringLiteral("two.png")), "damaged"));
    f.prompts.confirmAnswers.enqueue(true);
    f.save(f.dir.path(QStringLiteral("clip.avi")));
    ASSERT_EQ(f.prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).first().contains(QStringLiteral("two.png")));
    EXPECT_EQ(QDir(f.dir.root()).entryList(QDir::Files | QDir::Hidden), before);
}

TEST(AviFromImagesWindow, ThePipetteTakesAPixelOfThePictureAndTheSwatchItsDialog)
{
    Fixture f;
    QImage picture = flat(40, 30, QColor(10, 20, 30));
    picture.setPixelColor(5, 6, QColor(200, 100, 50));
    f.image(QStringLiteral("p.png"), picture);
    f.image(QStringLiteral("q.png"), picture);
    f.show();
    f.select(QStringLiteral("p.png"));
    f.form->SpeedButton28->setChecked(true);
    EXPECT_EQ(f.form->ImageDisplay->viewport()->cursor().pixmap().toImage(), fw::ui::pipetteCursor().pixmap().toImage());
    // Outside the picture: nothing taken, the pipette stays down.
    const QRect shown = f.form->ImageDisplay->imageRectInView();
    // A point 5 pixels past the shown picture's bottom-right corner lies outside the picture.
    QTest::mouseClick(f.form->ImageDisplay->viewport(), Qt::LeftButton, {}, shown.bottomRight() + QPoint(5, 5));
    EXPECT_EQ(f.form->background(), QColor(Qt::white));
    EXPECT_TRUE(f.form->SpeedButton28->isChecked());
    // On pixel (5, 6): its colour, the pipette released, the cursor back.
    QTest::mouseClick(f.form->ImageDisplay->viewport(), Qt::LeftButton, {}, shown.topLeft() + QPoint(5, 6));
    EXPECT_EQ(f.form->background(), QColor(200, 100, 50));
    EXPECT_FALSE(f.form->SpeedButton28->isChecked());
    EXPECT_EQ(f.form->ImageDisplay->viewport()->cursor().shape(), Qt::ArrowCursor);

    // Double-clicking the swatch asks the prompts for a colour; an invalid QColor means the dialog
    // was cancelled and leaves the background as it was.
    f.prompts.colorAnswers.enqueue(QColor(1, 2, 3));
    QTest::mouseDClick(f.form->Panel6, Qt::LeftButton);
    EXPECT_EQ(f.form->background(), QColor(1, 2, 3));
    f.prompts.colorAnswers.enqueue(QColor()); // cancelled
    f.form->Panel6DblClick();
    EXPECT_EQ(f.form->background(), QColor(1, 2, 3));
}

TEST(AviFromImagesWindow, TheGaugeMovesWhileTheWindowWaits)
{
    Fixture f;
    for (int i = 0; i < 40; ++i)
        f.image(QStringLiteral("f%1.png").arg(i, 2, 10, QLatin1Char('0')), makeTestImage(320, 240, unsigned(i)));
    f.show();
    f.select(QStringLiteral("f00.png")); // previewed: the frame size becomes 320 x 240
    std::set<int> seen;
    bool shot = false;
    // Every value the gauge takes during the save is recorded, and one screenshot is taken at the
    // first value of 15 or more.
    QObject::connect(f.form->Gauge1, &QProgressBar::valueChanged, [&](int v) {
        seen.insert(v);
        if (v >= 15 && !shot) {
            shot = true;
            saveShot(*f.form, "avi-export-saving.png");
        }
    });
    f.save(f.dir.path(QStringLiteral("series.avi")));
    EXPECT_TRUE(f.prompts.texts(QStringLiteral("error")).isEmpty());
    // The last position is 39, the file count minus one.
    EXPECT_EQ(f.form->Gauge1->value(), 39);
    QStringList values;
    for (int v : seen)
        values << QString::number(v);
    // At least three distinct values means positions between the first and the last were reported
    // during the save, not only its two ends.
    EXPECT_GE(seen.size(), 3u) << values.join(QLatin1Char(' ')).toStdString(); // positions between the first and the last were shown
    // 40 video packets, one for each file.
    EXPECT_EQ(probeStream(f.dir.path(QStringLiteral("series.avi")), QStringLiteral("v"), true).packets, 40);
}
