#pragma once

#include <QImage>
#include <QSize>

namespace fw::camera {

/// The level graph of the motion detector: one column per frame, scrolling left. For a view
/// of V pixels the graph is (V.width - 6) x (V.height - 6) = gw x gh, 24-bit, black. Each
/// similarity s adds a white bar in the right-hand column from row y0 down to the bottom row,
/// the bottom row itself not drawn:
///
///     y0 = trunc((gh - 1) x (s - 0.95) / 0.04)
///
///     s <= 0.95   |#|  full column (bottom row black)
///     s = 0.97    |:|  the lower half
///     s >= 0.99   | |  nothing
///
/// PlotSimilarity makes `graph` the right size (all black) when it is not, shifts it one pixel
/// left, blackens the freed column and draws the bar. A similarity that is not a number
/// draws no bar.
void PlotSimilarity(QImage& graph, QSize viewSize, double s);

/// The bar's first row for a graph `gh` pixels high (may lie outside 0..gh-1).
long long graphBarTop(int gh, double s);

} // namespace fw::camera
