// The "GIF animator" page: the frame view, the global size, the offsets, the background colour
// with its pipette, the frame delay and the images order.
#include "GifAnimatorPage.h"

#include "CaptionListBox.h"

#include "ProjectImages.h"

#include "platform/ui/PipetteCursor.h"
#include "platform/ui/Prompts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "platform/widgets/UpDown.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>

namespace fw::gif {

void GifAnimatorPage::syncFromProject()
{
    syncList();
    // Blocking these three editors keeps them from emitting signals while the project's values are
    // written into them.
    const QSignalBlocker w(GSizeW), h(GSizeH), delay(Edit2);
    GSizeWUp->setPosition(project_.globalWidth());
    GSizeHUp->setPosition(project_.globalHeight());
    const int s = project_.selected();
    UpDown18->setPosition(project_.hasSelection() ? project_.offsetX(s) : 0);
    UpDown19->setPosition(project_.hasSelection() ? project_.offsetY(s) : 0);
    // The text is replaced only when it does not already read as `FrameDelay`: "0500" with a delay
    // of 500 stays as typed, and an empty text stays empty while the delay is 500.
    if (GifProject::frameDelayFromText(Edit2->text()) != project_.FrameDelay)
        Edit2->setText(QString::number(project_.FrameDelay));
    (project_.order == ImagesOrder::Forward ? orderForward : orderBackward)->setChecked(true);
    showBackground();
}

// Captions depend only on position ("Image 1" ... "Image n"), so matching the item count is
// enough: extra items are deleted from the end and missing ones are appended.
void GifAnimatorPage::syncList()
{
    const QSignalBlocker blocker(ListBox3);
    const QStringList& captions = project_.captions();
    while (ListBox3->count() > captions.size())
        delete ListBox3->takeItem(ListBox3->count() - 1);
    for (int i = ListBox3->count(); i < captions.size(); ++i)
        ListBox3->addItem(captions.at(i));
    ListBox3->setCurrentRow(project_.selected());
    if (project_.selected() < 0)
        ListBox3->clearSelection();
}

void GifAnimatorPage::showBackground()
{
    QPalette palette = Panel2->palette();
    palette.setColor(QPalette::Window, project_.background);
    Panel2->setPalette(palette);
}

void GifAnimatorPage::StopPreview()
{
    btGIFpreview->setChecked(false);
    PageControl3->setCurrentWidget(GIFframeViewTab);
    GIFpreview->hide();
    GIFpreview->clear();
}

void GifAnimatorPage::clearFrameView()
{
    GIFview->clear();
    GIFview->resize(0, 0);
}

void GifAnimatorPage::ListBox3Click() { ShowCurrentImage(); }

// Shows the selected entry composed at the global size, after stopping any preview. Without a
// selection, or when the entry's image file is missing, it returns early and the frame view keeps
// what it showed.
void GifAnimatorPage::ShowCurrentImage()
{
    if (!project_.hasSelection())
        return;
    StopPreview();
    const int s = project_.selected();
    if (ListBox3->currentRow() != s) {
        // Blocked so that moving the list's row here emits no signals from the list.
        const QSignalBlocker blocker(ListBox3);
        ListBox3->setCurrentRow(s);
    }
    if (!QFile::exists(project_.entryImagePath(s)))
        return;
    const QImage image = loadProjectImage(project_, s);
    Label77->setText(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
    UpDown18->setPosition(project_.offsetX(s));
    UpDown19->setPosition(project_.offsetY(s));

    // The picture is laid on the global size at the entry's offsets, and the view takes the global
    // size, not the picture's.
    const QImage composed = composeImage(project_, image, project_.offsetX(s), project_.offsetY(s));
    GIFview->resize(project_.globalSize());
    GIFview->setImage(composed);

    // Grow the main window so the whole picture fits (it never shrinks here).
    if (QWidget* top = window(); top && top != this) {
        const QSize screen = top->screen() ? top->screen()->geometry().size() : QSize();
        // Example: a global size of 600 x 400 with an 800 x 600 window on a 1920 x 1080 screen
        // gives 860 x 735; a 300 x 150 picture leaves the window as it is.
        const QSize grown = grownWindowSize(top->size(), project_.globalSize(), screen);
        if (grown != top->size())
            top->resize(grown);
    }
    centreFrameView();
    GIFview->show();
}

void GifAnimatorPage::centreFrameView()
{
    // Centres horizontally only; when the tab is not wider than the view, the view keeps its
    // position.
    if (GIFframeViewTab->width() > GIFview->width())
        GIFview->move((GIFframeViewTab->width() - GIFview->width()) / 2, 0);
}

void GifAnimatorPage::GSizeWUpClick() { GSizeWChange(); }

void GifAnimatorPage::GSizeWChange()
{
    // Reads both up-downs, so the same handler serves a change of either side.
    project_.setGlobalSize(GSizeWUp->position(), GSizeHUp->position());
    ShowCurrentImage();
}

void GifAnimatorPage::ChangeOffset()
{
    if (!project_.hasSelection())
        return;
    project_.setOffsets(project_.selected(), UpDown18->position(), UpDown19->position());
    ShowCurrentImage();
}

void GifAnimatorPage::Edit3Change(QLineEdit* edit)
{
    if (!project_.hasSelection())
        return;
    // Edit3 sets X; any other edit passed in sets Y.
    if (edit == Edit3)
        project_.setOffsetX(project_.selected(), UpDown18->position());
    else
        project_.setOffsetY(project_.selected(), UpDown19->position());
    ShowCurrentImage();
}

void GifAnimatorPage::Panel2DblClick()
{
    const QColor chosen = links_.prompts->chooseColor(this, project_.background);
    // An invalid colour from the prompt leaves the background as it was.
    if (!chosen.isValid())
        return;
    project_.background = chosen;
    showBackground();
}

void GifAnimatorPage::SpeedButton4Click()
{
    if (SpeedButton4->isChecked())
        GIFview->viewport()->setCursor(fw::ui::pipetteCursor());
    else
        GIFview->viewport()->unsetCursor();
}

void GifAnimatorPage::GIFviewMouseDown(const QPoint& viewportPoint)
{
    if (!SpeedButton4->isChecked())
        return;
    const QImage& bitmap = GIFview->image();
    // The press is mapped from viewport to image coordinates before the bounds test.
    const QPoint p = GIFview->viewToImage(viewportPoint);
    if (bitmap.isNull() || !bitmap.rect().contains(p))
        return; // a press outside the picture picks nothing
    project_.background = bitmap.pixelColor(p);
    // Forced opaque, whatever the pixel's alpha.
    project_.background.setAlpha(255);
    showBackground();
    // One pick per press of the pipette button: the cursor and the button are both reset.
    GIFview->viewport()->unsetCursor();
    SpeedButton4->setChecked(false);
}

void GifAnimatorPage::Edit2Change() { project_.setFrameDelayText(Edit2->text()); }

void GifAnimatorPage::RadioGroup1Click()
{
    // Anything other than the backward button being checked means Forward.
    project_.order = orderBackward->isChecked() ? ImagesOrder::Backward : ImagesOrder::Forward;
}

} // namespace fw::gif
