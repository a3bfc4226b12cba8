#include "SimilarityGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fw::camera {

long long graphBarTop(int gh, double s)
{
    const double y = double(gh - 1) * (s - 0.95) / 0.04;
    // Far beyond the graph either way draws the same; clamping keeps the conversion defined.
    return static_cast<long long>(std::trunc(std::clamp(y, -1e9, 1e9)));
}

void PlotSimilarity(QImage& graph, QSize viewSize, double s)
{
    const int gw = viewSize.width() - 6;
    const int gh = viewSize.height() - 6;
    if (gw <= 0 || gh <= 0) {
        graph = QImage();
        return;
    }
    if (graph.size() != QSize(gw, gh) || graph.format() != QImage::Format_BGR888) {
        graph = QImage(gw, gh, QImage::Format_BGR888);
        graph.fill(Qt::black);
    }
    for (int y = 0; y < gh; ++y) {
        std::uint8_t* row = graph.scanLine(y);
        std::memmove(row, row + 3, std::size_t(3 * (gw - 1)));
        std::memset(row + 3 * (gw - 1), 0, 3);
    }
    if (std::isnan(s))
        return;
    // From row y0 toward the bottom row gh - 1, which is not drawn.
    const long long y0 = graphBarTop(gh, s);
    const long long from = std::max<long long>(0, std::min<long long>(y0, gh - 1));
    const long long to = std::min<long long>(gh - 1, std::max<long long>(y0, gh - 1)); // exclusive
    for (long long y = from; y < to && y < gh; ++y)
        std::memset(graph.scanLine(int(y)) + 3 * (gw - 1), 255, 3);
}

} // namespace fw::camera
