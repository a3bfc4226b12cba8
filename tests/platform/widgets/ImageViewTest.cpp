/*
 * Checks how ImageView maps between picture and viewport, how its rubber-band selection behaves
 * and how display adjustments are drawn. Each test builds a view, shows it so the viewport has a
 * size, sets a one-colour picture and drives the viewport with QTest mouse events. Selections are
 * then read back as rectangles in picture pixels. SelectionView fixes the zoom at 200% with scroll
 * bars off, so each picture pixel maps to a known two-by-two square.
 */
#include "platform/widgets/ImageView.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using fw::widgets::ImageView;

// Lets GoogleTest print a failing QRect as position and size; it sits in Qt's namespace so
// argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}
QT_END_NAMESPACE

namespace {
// One colour throughout, so any pixel read back can be compared with (10, 20, 30).
QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(10, 20, 30));
    return img;
}
} // namespace

// In a 400 x 300 viewport, 100 x 50 fits at 400%, the smaller of 4 and 6. An 800 x 300 picture
// fits at 50%, drawn 400 x 150 and centred at y = 75, so viewport (200, 75) is picture (400, 0).
TEST(ImageView, FitZoomAndCentring)
{
    ImageView view;
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(400, 300);
    view.show();
    EXPECT_DOUBLE_EQ(view.fitZoom(), 100.0) << "no picture";
    view.setImage(picture(100, 50));
    EXPECT_DOUBLE_EQ(view.fitZoom(), 400.0);
    view.setImage(picture(800, 300));
    EXPECT_DOUBLE_EQ(view.zoomFit(), 50.0);
    EXPECT_EQ(view.imageRectInView(), QRect(0, 75, 400, 150));
    EXPECT_EQ(view.viewToImage(QPoint(200, 75)), QPoint(400, 0));
}

TEST(ImageView, DragDrawsASelectionOnlyInSelectionModeAndKeepsItInThePicture)
{
    ImageView view;
    view.resize(300, 300);
    view.show();
    view.setImage(picture(100, 80)); // centred at (100, 110)
    QSignalSpy changed(&view, &ImageView::selectionChanged);

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(110, 120));
    QTest::mouseMove(view.viewport(), QPoint(150, 150));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_FALSE(view.hasSelection());

    view.setSelectionMode(true);
    // The press at viewport (110, 120) is picture pixel (10, 10). The release beyond the right
    // edge is clamped to the last column, 99, while y 150 maps to 40.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(110, 120));
    QTest::mouseMove(view.viewport(), QPoint(290, 150)); // beyond the right edge
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(290, 150));
    EXPECT_EQ(view.selection(), QRect(QPoint(10, 10), QPoint(99, 40)));
    EXPECT_GT(changed.count(), 0);

    // A selection is clipped to the picture, so 90..139 x 70..119 becomes 90..99 x 70..79.
    view.setSelection(QRect(90, 70, 50, 50));
    EXPECT_EQ(view.selection(), QRect(90, 70, 10, 10)) << "limited to the picture";
    view.setSelection(QRect(200, 200, 5, 5));
    EXPECT_FALSE(view.hasSelection()) << "wholly outside means none";
}

namespace {

/// A view in selection mode at 200% on a 100 x 80 picture, so one picture pixel is two
/// screen pixels and grips can be hit exactly.
struct SelectionView {
    ImageView view;
    SelectionView()
    {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(300, 300);
        view.show();
        view.setImage(picture(100, 80));
        view.setZoom(200); // drawn at (50, 70), 200 x 160
        view.setSelectionMode(true);
    }
    /// The viewport point over the middle of a picture pixel.
    QPoint at(int x, int y) const
    {
        const QRect r = view.imageRectInView();
        // The +1 aims at the centre of the 2 x 2 screen square, so the press cannot land on a
        // neighbouring pixel.
        return {r.x() + 2 * x + 1, r.y() + 2 * y + 1};
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        // A move to the midpoint lets the view see motion between press and release, not a single
        // jump.
        QTest::mouseMove(view.viewport(), (from + to) / 2);
        QTest::mouseMove(view.viewport(), to);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    }
    void click(QPoint at)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(view.viewport(), at + QPoint(1, 0)); // a hand is never quite still
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at + QPoint(1, 0));
    }
};

} // namespace

TEST(ImageView, AClickWithoutADragChangesNoSelection)
{
    SelectionView s;
    QSignalSpy changed(&s.view, &ImageView::selectionChanged);
    s.click(s.at(30, 30));
    EXPECT_FALSE(s.view.hasSelection()) << "no one-pixel selection";
    EXPECT_FALSE(s.view.isDraggingSelection());

    s.view.setSelection(QRect(20, 10, 40, 30));
    changed.clear();
    for (const QPoint p : {s.at(5, 5), s.at(40, 25), s.at(20, 10), s.at(59, 39)}) // outside, inside, two grips
        s.click(p);
    // A press and release one screen pixel apart, half a picture pixel at 200%, must neither draw,
    // move nor resize.
    EXPECT_EQ(s.view.selection(), QRect(20, 10, 40, 30));
    EXPECT_EQ(changed.count(), 0);
}

TEST(ImageView, GripsResizeInsideMovesOutsideStartsANewSelection)
{
    const QRect start(20, 10, 40, 30); // pixels 20..59 x 10..39
    // Expected rectangles are built from corner pixels, both inclusive. Turning over, the right
    // side dragged from 59 to 10 gives 10..20, with the old left side at 20. Moved to (95, 5), a
    // 40 x 30 box is held at x 60, y 0.
    const struct {
        const char* what;
        QPoint from; // picture pixel pressed
        QPoint to;   // picture pixel released over
        QRect expected;
    } cases[] = {
        {"bottom-right grip", {59, 39}, {79, 49}, QRect(QPoint(20, 10), QPoint(79, 49))},
        {"top-left grip", {20, 10}, {5, 2}, QRect(QPoint(5, 2), QPoint(59, 39))},
        {"right-middle grip moves one side", {59, 25}, {69, 70}, QRect(QPoint(20, 10), QPoint(69, 39))},
        {"top-middle grip moves one side", {40, 10}, {0, 0}, QRect(QPoint(20, 0), QPoint(59, 39))},
        {"a side dragged past the other turns over", {59, 25}, {10, 25}, QRect(QPoint(10, 10), QPoint(20, 39))},
        {"a grip dragged out of the picture stops at its edge", {59, 39}, {140, 95}, QRect(QPoint(20, 10), QPoint(99, 79))},
        {"inside moves it", {30, 20}, {40, 30}, QRect(30, 20, 40, 30)},
        {"moved against an edge it keeps its size", {30, 20}, {95, 5}, QRect(60, 0, 40, 30)},
        {"outside starts a new one", {70, 50}, {90, 60}, QRect(QPoint(70, 50), QPoint(90, 60))},
        {"drawn up and to the left it holds both pixels", {90, 60}, {70, 50}, QRect(QPoint(70, 50), QPoint(90, 60))},
    };
    // Each case starts from a fresh view, so no drag leaves state for the next one.
    for (const auto& c : cases) {
        SelectionView s;
        s.view.setSelection(start);
        s.drag(s.at(c.from.x(), c.from.y()), s.at(c.to.x(), c.to.y()));
        EXPECT_EQ(s.view.selection(), c.expected) << c.what;
        EXPECT_FALSE(s.view.isDraggingSelection()) << c.what;
    }
}

TEST(ImageView, AdjustmentsChangeTheDrawingNotThePicture)
{
    ImageView view;
    view.resize(50, 50);
    view.setImage(picture(10, 10));
    // image() keeps the stored pixels, while displayedImage() and the painted viewport show the
    // adjustment; here red goes from 10 to 110.
    view.setDisplayAdjustments({100, 0, 0, 0});
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(view.displayedImage().pixelColor(0, 0), QColor(110, 20, 30));
    const QImage shot = view.viewport()->grab().toImage();
    // The small picture covers the viewport's centre, so (25, 25) is on it and (1, 1) is on the
    // background.
    EXPECT_EQ(shot.pixelColor(25, 25), QColor(110, 20, 30));
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(128, 128, 128)) << "grey background";
}
