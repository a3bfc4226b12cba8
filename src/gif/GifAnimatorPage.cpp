// The "GIF animator" page: its controls and their wiring. The handlers live in
// GifAnimatorPageImages.cpp (the list commands), GifAnimatorPageView.cpp (the frame view and
// the settings) and GifAnimatorPageTransition.cpp ("Add", "Demo" and the loops).
#include "GifAnimatorPage.h"

#include "CaptionListBox.h"
#include "GifPageIcons.h"
#include "TransitionEffects.h"

#include "platform/widgets/ImageView.h"
#include "platform/widgets/MultiImagePlayer.h"
#include "platform/widgets/UpDown.h"
#include "store/FrameStore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw::gif {

namespace {

QToolButton* toolButton(GifGlyph glyph, const char* hint)
{
    auto* b = new QToolButton;
    b->setIcon(gifGlyph(glyph));
    b->setIconSize({20, 20});
    b->setAutoRaise(true);
    b->setToolTip(QString::fromLatin1(hint));
    return b;
}

/// A number box with its up-down pair, as one widget.
QWidget* numberBox(QLineEdit*& edit, fw::widgets::UpDown*& upDown, int minimum, int maximum, int start, int width)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit = new QLineEdit(QString::number(start));
    edit->setFixedWidth(width);
    edit->setValidator(new QIntValidator(minimum, maximum, edit));
    upDown = new fw::widgets::UpDown(edit, minimum, maximum);
    layout->addWidget(edit);
    layout->addWidget(upDown);
    return box;
}

QLabel* hintLabel(const QString& text, const char* hint)
{
    auto* label = new QLabel(text);
    label->setToolTip(QString::fromLatin1(hint));
    return label;
}

} // namespace

GifAnimatorPage::GifAnimatorPage(Links links, QWidget* parent)
    : QWidget(parent), links_(std::move(links)), project_(links_.store ? links_.store->workDir() : QString())
{
    buildControls();
    connectControls();
    syncFromProject();
}

GifAnimatorPage::~GifAnimatorPage() = default;

void GifAnimatorPage::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    outer->addWidget(buildToolRow());

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(buildToolColumn(), 0, Qt::AlignTop);
    ListBox3 = new CaptionListBox;
    ListBox3->setFixedSize(83, 148);
    ListBox3->setSelectionMode(QAbstractItemView::SingleSelection);
    top->addWidget(ListBox3, 0, Qt::AlignTop);
    top->addWidget(buildGlobalGroup(), 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(buildCurrentGroup());
    right->addWidget(buildTransitionGroup());
    right->addStretch();
    top->addLayout(right);
    top->addStretch();
    outer->addLayout(top);

    // The frame view and the preview share one place; their tabs are never shown, pages are
    // switched by the program. GIFview is placed by hand (centred when narrower), never scrolled.
    PageControl3 = new QStackedWidget;
    GIFframeViewTab = new QWidget;
    GIFframeViewTab->installEventFilter(this); // keeps the frame view centred as the page resizes
    GIFview = new fw::widgets::ImageView(GIFframeViewTab);
    GIFview->setFrameShape(QFrame::NoFrame);
    GIFview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GIFview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GIFview->setBackground(QColor(128, 128, 128));
    GIFview->setZoom(100);
    GIFview->setMinimumSize(0, 0); // exactly the global size, however small
    GIFview->hide();
    GIFview->viewport()->installEventFilter(this);
    GIFpreviewTab = new QWidget;
    GIFpreview = new fw::widgets::MultiImagePlayer(GIFpreviewTab);
    GIFpreview->setBackground(QColor(128, 128, 128));
    GIFpreview->hide();
    PageControl3->addWidget(GIFframeViewTab);
    PageControl3->addWidget(GIFpreviewTab);
    PageControl3->setCurrentWidget(GIFframeViewTab);
    outer->addWidget(PageControl3, 1);
}

QWidget* GifAnimatorPage::buildToolRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    SpeedButton19 = toolButton(GifGlyph::AddImage, "Adds an image");
    SpeedButton26 = toolButton(GifGlyph::AddSeries, "Adds an images series");
    SpeedButton20 = toolButton(GifGlyph::AddEmpty, "Adds the empty image");
    SpeedButton15 = toolButton(GifGlyph::Copy, "Copies an image and places it on the Clipboard");
    SpeedButton16 = toolButton(GifGlyph::Paste, "Pastes the image data from the Clipboard");
    SpeedButton21 = toolButton(GifGlyph::Remove, "Removes the current image");
    SplitGIF = toolButton(GifGlyph::Split, "Saves an images to disk separately");
    SpeedButton24 = toolButton(GifGlyph::ExportAvi, "Export To AVI");
    auto separator = [layout] {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addSpacing(3);
        layout->addWidget(line);
        layout->addSpacing(3);
    };
    layout->addWidget(SpeedButton19);
    layout->addWidget(SpeedButton26);
    layout->addWidget(SpeedButton20);
    separator();
    layout->addWidget(SpeedButton15);
    layout->addWidget(SpeedButton16);
    separator();
    layout->addWidget(SpeedButton21);
    separator();
    layout->addWidget(SplitGIF);
    layout->addWidget(SpeedButton24);
    layout->addStretch();
    btGIFpreview = new QPushButton(QStringLiteral("Preview"));
    btGIFpreview->setCheckable(true);
    layout->addWidget(btGIFpreview);
    // Split, AVI export and the preview's on branch are the GIF saving and export commands;
    // their buttons show when those commands are connected.
    SplitGIF->hide();
    SpeedButton24->hide();
    btGIFpreview->hide();
    return row;
}

QWidget* GifAnimatorPage::buildToolColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    SpeedButton23 = toolButton(GifGlyph::LoadFrames, "Loads a captured frames into GIF project");
    SpeedButton3 = toolButton(GifGlyph::SendToStrip, "Captures an images");
    SpeedButton17 = toolButton(GifGlyph::MoveUp, "Moves image up");
    SpeedButton18 = toolButton(GifGlyph::MoveDown, "Moves image down");
    SpeedButton22 = toolButton(GifGlyph::RemoveAll, "Removes all images");
    for (QToolButton* b : {SpeedButton23, SpeedButton3, SpeedButton17, SpeedButton18, SpeedButton22})
        layout->addWidget(b);
    return column;
}

QGroupBox* GifAnimatorPage::buildGlobalGroup()
{
    globalGroup = new QGroupBox(QStringLiteral("Global parameters"));
    auto* grid = new QGridLayout(globalGroup);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    auto* size = new QHBoxLayout;
    size->setSpacing(3);
    size->addWidget(hintLabel(QStringLiteral("\u2194"), "Global width"));
    size->addWidget(numberBox(GSizeW, GSizeWUp, 0, GifProject::kMaxGlobalSize, 0, 44));
    size->addSpacing(6);
    size->addWidget(hintLabel(QStringLiteral("\u2195"), "Global height"));
    size->addWidget(numberBox(GSizeH, GSizeHUp, 0, GifProject::kMaxGlobalSize, 0, 44));
    size->addStretch();
    grid->addLayout(size, 0, 0, 1, 2);

    auto* background = new QGroupBox(QStringLiteral("background"));
    auto* bgLayout = new QHBoxLayout(background);
    bgLayout->setContentsMargins(6, 2, 6, 4);
    Panel2 = new QFrame;
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    Panel2->setFixedSize(30, 22);
    Panel2->setAutoFillBackground(true);
    Panel2->setToolTip(QStringLiteral("Background color - Double Click to Edit"));
    Panel2->installEventFilter(this);
    SpeedButton4 = toolButton(GifGlyph::Pipette, "");
    SpeedButton4->setCheckable(true);
    bgLayout->addWidget(Panel2);
    bgLayout->addWidget(SpeedButton4);
    grid->addWidget(background, 1, 0);

    auto* delay = new QGroupBox(QStringLiteral(" frame delay "));
    auto* delayLayout = new QHBoxLayout(delay);
    delayLayout->setContentsMargins(6, 2, 6, 4);
    Edit2 = new QLineEdit(QStringLiteral("500"));
    Edit2->setFixedWidth(50);
    Edit2->setToolTip(QStringLiteral("frame delay:\n40...90000 msec (for GIF),\n40...1000 msec (for AVI)"));
    delayLayout->addWidget(Edit2);
    delayLayout->addWidget(new QLabel(QStringLiteral("msec")));
    grid->addWidget(delay, 1, 1);

    RadioGroup1 = new QGroupBox(QStringLiteral(" Images order  "));
    auto* orderLayout = new QHBoxLayout(RadioGroup1);
    orderLayout->setContentsMargins(6, 2, 6, 4);
    orderForward = new QRadioButton(QStringLiteral("forward"));
    orderBackward = new QRadioButton(QStringLiteral("backward"));
    orderForward->setChecked(true);
    auto* order = new QButtonGroup(RadioGroup1);
    order->addButton(orderForward, 0);
    order->addButton(orderBackward, 1);
    orderLayout->addWidget(orderForward);
    orderLayout->addWidget(orderBackward);
    grid->addWidget(RadioGroup1, 2, 0, 1, 2);
    return globalGroup;
}

QGroupBox* GifAnimatorPage::buildCurrentGroup()
{
    auto* group = new QGroupBox(QStringLiteral(" Current image "));
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 6);
    layout->setSpacing(2);
    auto* size = new QGroupBox(QStringLiteral(" size "));
    auto* sizeLayout = new QHBoxLayout(size);
    sizeLayout->setContentsMargins(4, 2, 4, 4);
    Label77 = new QLabel(QStringLiteral("0x0"));
    Label77->setMinimumWidth(Label77->fontMetrics().horizontalAdvance(QStringLiteral("9999x9999")));
    sizeLayout->addWidget(Label77);
    layout->addWidget(size);
    auto* offset = new QGroupBox(QStringLiteral(" offset "));
    auto* offsetLayout = new QHBoxLayout(offset);
    offsetLayout->setContentsMargins(4, 2, 4, 4);
    offsetLayout->setSpacing(2);
    offsetLayout->addWidget(hintLabel(QStringLiteral("X"), "Left"));
    offsetLayout->addWidget(numberBox(Edit3, UpDown18, -GifProject::kMaxOffset, GifProject::kMaxOffset, 0, 36));
    offsetLayout->addSpacing(2);
    offsetLayout->addWidget(hintLabel(QStringLiteral("Y"), "Top"));
    offsetLayout->addWidget(numberBox(Edit5, UpDown19, -GifProject::kMaxOffset, GifProject::kMaxOffset, 0, 36));
    for (QWidget* w : {static_cast<QWidget*>(Edit3), static_cast<QWidget*>(UpDown18)})
        w->setToolTip(QStringLiteral("Left"));
    for (QWidget* w : {static_cast<QWidget*>(Edit5), static_cast<QWidget*>(UpDown19)})
        w->setToolTip(QStringLiteral("Top"));
    layout->addWidget(offset);
    return group;
}

QGroupBox* GifAnimatorPage::buildTransitionGroup()
{
    auto* group = new QGroupBox(QStringLiteral(" Transition effect "));
    auto* layout = new QGridLayout(group);
    layout->setContentsMargins(6, 2, 6, 6);
    ComboBox8 = new QComboBox;
    ComboBox8->addItems(transitionEffectNames());
    ComboBox8->setMaxVisibleItems(20);
    ComboBox8->setCurrentIndex(0);
    ComboBox8->setMinimumWidth(150);
    SpeedButton2 = new QPushButton(QStringLiteral("Add"));
    SpeedButton2->setToolTip(QStringLiteral("Adds the selected transition effect \nbetween the current image and the next image"));
    SpeedButton27 = new QPushButton(QStringLiteral("Demo"));
    layout->addWidget(ComboBox8, 0, 0, 1, 2);
    layout->addWidget(SpeedButton2, 1, 0);
    layout->addWidget(SpeedButton27, 1, 1);
    return group;
}

void GifAnimatorPage::connectControls()
{
    connect(SpeedButton23, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton23Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton3Click);
    connect(SpeedButton17, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton17Click);
    connect(SpeedButton18, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton18Click);
    connect(SpeedButton22, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton22Click);
    ListBox3->userSelected = [this](int row) {
        project_.setSelected(row);
        ListBox3Click();
    };
    connect(SpeedButton15, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton15Click);
    connect(SpeedButton16, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton16Click);
    connect(SpeedButton19, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton19Click);
    connect(SpeedButton26, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton26Click);
    connect(SpeedButton20, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton20Click);
    connect(SpeedButton21, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton21Click);
    connect(GSizeWUp, &fw::widgets::UpDown::clicked, this, &GifAnimatorPage::GSizeWUpClick);
    connect(GSizeHUp, &fw::widgets::UpDown::clicked, this, &GifAnimatorPage::GSizeWUpClick);
    connect(GSizeW, &QLineEdit::textEdited, this, &GifAnimatorPage::GSizeWChange);
    connect(GSizeH, &QLineEdit::textEdited, this, &GifAnimatorPage::GSizeWChange);
    connect(UpDown18, &fw::widgets::UpDown::clicked, this, &GifAnimatorPage::ChangeOffset);
    connect(UpDown19, &fw::widgets::UpDown::clicked, this, &GifAnimatorPage::ChangeOffset);
    connect(Edit3, &QLineEdit::textEdited, this, [this] { Edit3Change(Edit3); });
    connect(Edit5, &QLineEdit::textEdited, this, [this] { Edit3Change(Edit5); });
    connect(SpeedButton4, &QToolButton::clicked, this, &GifAnimatorPage::SpeedButton4Click);
    connect(Edit2, &QLineEdit::textChanged, this, &GifAnimatorPage::Edit2Change);
    connect(orderForward, &QRadioButton::clicked, this, &GifAnimatorPage::RadioGroup1Click);
    connect(orderBackward, &QRadioButton::clicked, this, &GifAnimatorPage::RadioGroup1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &GifAnimatorPage::SpeedButton2Click);
    connect(SpeedButton27, &QPushButton::clicked, this, &GifAnimatorPage::SpeedButton27Click);
}

bool GifAnimatorPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel2 && event->type() == QEvent::MouseButtonDblClick) {
        Panel2DblClick();
        return true;
    }
    if (watched == GIFframeViewTab && event->type() == QEvent::Resize && GIFview) {
        centreFrameView();
        return false;
    }
    if (GIFview && watched == GIFview->viewport() && event->type() == QEvent::MouseButtonPress) {
        GIFviewMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace fw::gif
