/*
 * Tests PlotSimilarity, which keeps a black graph 6 pixels smaller than the view in each direction
 * and adds one column a call at the right, with older columns shifted left; a white bar runs from
 * graphBarTop down to, but not including, the bottom row.
 */
#include "camera/SimilarityGraph.h"

#include <gtest/gtest.h>

using namespace fw::camera;

namespace {

/// Rows that are white in column x.
std::vector<int> whiteRows(const QImage& g, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < g.height(); ++y)
        if (g.pixel(x, y) == qRgb(255, 255, 255))
            rows.push_back(y);
        else
            EXPECT_EQ(g.pixel(x, y), qRgb(0, 0, 0));
    return rows;
}

} // namespace

TEST(SimilarityGraph, ColumnsForTypicalSimilarities)
{
    // The graph view starts at 145 x 76: the graph is 139 x 70 and y0 = 69 (s - 0.95) / 0.04.
    const QSize view(145, 76);
    struct Case {
        double s;
        int firstRow; ///< -1: no bar
    };
    // With y0 = 69 (s - 0.95) / 0.04: 0.5 is negative and 0.95 is zero, both giving a full bar
    // from row 0; 0.97 gives 34; 0.99 gives 69, the undrawn bottom row, so no bar.
    const Case cases[] = {{0.5, 0}, {0.95, 0}, {0.97, 34}, {0.99, -1}, {1.0, -1}};
    QImage graph;
    for (const Case& c : cases)
        PlotSimilarity(graph, view, c.s);
    ASSERT_EQ(graph.size(), QSize(139, 70));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].s);
        // The five calls fill the last five columns, 134 to 138.
        const std::vector<int> rows = whiteRows(graph, 139 - 5 + i);
        if (cases[i].firstRow < 0) {
            EXPECT_TRUE(rows.empty());
        } else {
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.front(), cases[i].firstRow);
            EXPECT_EQ(rows.back(), 68) << "the bottom row is never drawn";
            EXPECT_EQ(int(rows.size()), 69 - cases[i].firstRow);
        }
    }
    EXPECT_TRUE(whiteRows(graph, 0).empty()) << "older columns are black";
    EXPECT_EQ(graphBarTop(70, 0.97), 34) << "34.5 in exact arithmetic, just below in double: truncated";

    // A new size starts a black graph; not-a-number draws nothing.
    PlotSimilarity(graph, QSize(100, 40), std::nan(""));
    // 100 - 6 = 94 by 40 - 6 = 34, all black.
    ASSERT_EQ(graph.size(), QSize(94, 34));
    for (int x = 0; x < 94; ++x)
        EXPECT_TRUE(whiteRows(graph, x).empty());
    PlotSimilarity(graph, QSize(5, 5), 0.5);
    EXPECT_TRUE(graph.isNull()) << "a view too small for a graph";
}
