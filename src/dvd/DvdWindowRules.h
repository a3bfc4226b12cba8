#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace fw::dvd {

/// Which of the DVD window's buttons are enabled, from whether a disc is open and its state
/// (0 stopped, 1 paused, 2 running). "Open" is always enabled.
struct DvdButtonStates {
    bool capture = false;
    bool menu = false;
    bool play = false;
    bool pause = false;
    bool stop = false;
};
DvdButtonStates dvdButtonStates(bool discOpen, int state);

/// The point of the disc's coded picture under a point of the shown picture: the shown picture
/// is the coded one scaled to the display aspect (853 x 480 for a 720 x 480 disc at 16:9).
///
///     view --(zoom, centring)--> shown picture (853 x 480) --(aspect)--> coded (720 x 480)
QPoint discPoint(QPoint shownPoint, QSize shown, QSize coded);

/// "Zoom (150%)".
QString zoomCaption(int percent);
/// "DVD_" + n.
QString dvdCaptureCaption(int n);

/// The open dialog's types: the disc's VIDEO_TS.IFO (in any letter case), any IFO file, and
/// disc image files.
QStringList dvdOpenFilters();

} // namespace fw::dvd
