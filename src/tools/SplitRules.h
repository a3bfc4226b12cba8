#pragma once

#include "SplitEngine.h"

#include <QString>

namespace fw::tools {

/// What the splitter reads of a source before it opens anything.
struct SplitSource {
    bool exists = false;
    bool isAvi = false;
    /// The first sound stream has a usable format block, so there is a sound file to write.
    bool hasAudio = false;
};
SplitSource inspectSplitSource(const QString& path);

/// The first reason a split of `paths` cannot start, as a message for the user; empty when it
/// can. Checked without writing anything: the source exists and is an AVI file; the video
/// path is given, and the audio path too when the source has sound; no output is the source
/// and the two outputs are not one file (by file identity, so links and other spellings of a
/// path count); each output's folder exists and takes new files, and an existing output can
/// be written. With `soundWanted` false the sound is left out: the audio path is not checked.
QString checkSplitPaths(const SplitPaths& paths, bool soundWanted = true);

/// True when both paths name the same file (existing: same device and inode; otherwise the
/// same name in the same folder).
bool sameFile(const QString& a, const QString& b);

/// Round(t ÷ 10,000,000): whole seconds, halves to the even neighbour.
int roundedSeconds(media::MediaTime t);

} // namespace fw::tools
