#pragma once

#include "tools/SplitEngine.h"

#include <QString>

namespace fw::test {

/// One split by the real engine, run to its end.
struct SplitRun {
    tools::SplitBuild build;
    bool gotEvent = false; ///< the split queued an event (its end)
    tools::SplitEvent event;
    media::MediaTime position = 0;
    media::MediaTime duration = 0;
};
SplitRun runSplit(const tools::SplitPaths& paths);

/// Expects `copy` to hold the first video stream of `source` unchanged and nothing else: the
/// same packets as ffmpeg's stream copy gives (framemd5), the same keyframe flags, codec,
/// codec tag, size, rate and time base, and the header frame count of the source (when
/// `wholeSource`; of a cut source, at least the packets copied).
void expectSameVideo(const QString& source, const QString& copy, bool wholeSource = true);

/// ffprobe opens the file without an error and finds a stream in it.
bool probeReads(const QString& path);

/// Expects `wav` to be a RIFF WAVE file of two chunks whose "fmt " is the format block of
/// stream `streamIndex` of `source` (read by the tests' own RIFF reader) and whose data are
/// the bytes of ffmpeg's stream copy of the first sound stream; ffprobe reads it as
/// `codec`, and for PCM soxi counts the samples the source holds.
void expectWavHoldsFirstAudio(const QString& source, const QString& wav, int streamIndex, const QString& codec);

} // namespace fw::test
