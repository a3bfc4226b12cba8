#pragma once

#include <QStringList>
#include <QTextStream>

namespace fw::cli {

/// `split IN --video OUT.avi [--audio OUT.wav]`: copies the first video stream of the AVI
/// file IN, unchanged, into a video-only AVI file and its first sound stream, unchanged, into
/// a RIFF WAVE file (left out without --audio). Prints each file written. Refuses, before
/// writing anything, an output that is the source, one file for both outputs, and a folder
/// that takes no files.
int runSplit(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace fw::cli
