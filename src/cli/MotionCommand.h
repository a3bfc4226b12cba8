#pragma once

#include <QStringList>
#include <QTextStream>

namespace fw::media {
class CameraSource;
}

namespace fw::cli {

/// `motion INPUT --out FILE.avi [--fps N] [--width W --height H] [--csv FILE]`, or with
/// `--camera DEVICE [--seconds S]` instead of INPUT: runs the motion detector of the Motion
/// Detector window and its writer (Microsoft Video 1, frames back to back) headlessly.
///
/// On a video file every frame is handed to the detector in order (none dropped) and the
/// detector's five-second timers run on the file's media time (0 at the first picture), so
/// a run faster than real time decides exactly as a run in real time would. With --width and
/// --height the pictures are scaled to that size first. Prints one line per recording; with
/// --csv writes "frame,time,similarity,threshold" and a row per frame. A camera runs until
/// --seconds have passed, the device is lost or the process is interrupted (the file is
/// finalised in every case). Exit code 0 on success, 1 when the work fails, 2 for a wrong
/// command line.
int runMotion(const QStringList& args, QTextStream& out, QTextStream& err);

/// The camera part with a given camera (the V4L2 camera, or a pattern camera in tests):
/// `device` is the device's id; `args` are the command's arguments.
int runMotionOnCamera(media::CameraSource& camera, const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace fw::cli
