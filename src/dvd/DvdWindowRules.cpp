#include "DvdWindowRules.h"

#include <cstdint>

namespace fw::dvd {

DvdButtonStates dvdButtonStates(bool discOpen, int state)
{
    DvdButtonStates s;
    s.capture = s.menu = discOpen;
    if (!discOpen)
        return s;
    s.play = state != 2;
    s.pause = state == 2;
    s.stop = state != 0;
    return s;
}

QPoint discPoint(QPoint shownPoint, QSize shown, QSize coded)
{
    if (shown.isEmpty() || coded.isEmpty())
        return shownPoint;
    // Pixel centres map to pixel centres, so the edges of a button stay where they are drawn.
    auto map = [](int v, int from, int to) {
        return int((2 * std::int64_t(v) + 1) * to / (2 * std::int64_t(from)) - (v < 0 ? 1 : 0));
    };
    return {map(shownPoint.x(), shown.width(), coded.width()), map(shownPoint.y(), shown.height(), coded.height())};
}

QString zoomCaption(int percent) { return QStringLiteral("Zoom (%1%)").arg(percent); }

QString dvdCaptureCaption(int n) { return QStringLiteral("DVD_") + QString::number(n); }

QStringList dvdOpenFilters()
{
    return {QStringLiteral("VIDEO_TS.IFO ([Vv][Ii][Dd][Ee][Oo]_[Tt][Ss].[Ii][Ff][Oo])"),
            QStringLiteral("IFO Files (*.[Ii][Ff][Oo])"), QStringLiteral("DVD images (*.[Ii][Ss][Oo])")};
}

} // namespace fw::dvd
