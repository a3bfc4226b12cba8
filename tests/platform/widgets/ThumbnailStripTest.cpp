/*
 * Checks which selections ThumbnailStrip reports through imageSelected. A strip over a three-row
 * model of coloured thumbnails is driven with QTest. The signal must fire for every user click or
 * arrow-key move that lands on a thumbnail, repeated clicks included. It must not fire for
 * selectIndex from code, for a click on empty space, or for a key that cannot move.
 */
#include "platform/widgets/ThumbnailStrip.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using fw::widgets::ThumbnailStrip;

TEST(ThumbnailStrip, EveryClickOnAThumbnailIsReportedButNeverAProgramSelection)
{
    QStandardItemModel model;
    for (int i = 0; i < 3; ++i) {
        QImage thumb(40, 30, QImage::Format_RGB32);
        thumb.fill(QColor(60 * i, 90, 200));
        auto* item = new QStandardItem(QStringLiteral("frame %1").arg(i));
        item->setData(thumb, Qt::DecorationRole);
        model.appendRow(item);
    }
    ThumbnailStrip strip(QSize(40, 30));
    strip.setModel(&model);
    strip.resize(120, 400);
    strip.show();
    QSignalSpy selected(&strip, &ThumbnailStrip::imageSelected);
    auto click = [&](int row) {
        // Clicks the centre of the row's visual rectangle, so the point follows the strip's
        // layout.
        QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.visualRect(model.index(row, 0)).center());
    };

    strip.selectIndex(2);
    EXPECT_EQ(strip.selectedIndex(), 2);
    EXPECT_EQ(selected.count(), 0) << "the program selects silently";
    click(2); // the highlighted thumbnail: the user takes it up
    ASSERT_EQ(selected.count(), 1);
    // takeFirst removes the first report, so the next count starts again from one.
    EXPECT_EQ(selected.takeFirst().first().toInt(), 2);
    click(0);
    click(0);
    ASSERT_EQ(selected.count(), 2) << "a second click on the same thumbnail counts too";
    EXPECT_EQ(selected[1].first().toInt(), 0);
    selected.clear();
    // Below the last thumbnail nothing is selected and nothing reported.
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, QPoint(10, strip.viewport()->height() - 2));
    EXPECT_EQ(selected.count(), 0);
    // The keyboard reports a move, not a key that leaves the selection where it is.
    strip.selectIndex(0);
    strip.setFocus();
    QTest::keyClick(&strip, Qt::Key_Down);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().toInt(), 1);
    strip.selectIndex(2);
    // At the last row Down cannot move, so the count stays at one.
    QTest::keyClick(&strip, Qt::Key_Down);
    EXPECT_EQ(selected.count(), 1);
}
