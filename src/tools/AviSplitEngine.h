#pragma once

#include "SplitEngine.h"

#include <memory>

namespace fw::tools {

/// The split on libavformat, without a general media graph: the source is demuxed without
/// parsers, so packets are the file's chunks. The first video stream is copied packet by
/// packet into libavformat's AVI muxer (source time base, the source's codec tag when AVI
/// accepts it, keyframe flags from the source's index; OpenDML past 1 GB); the first sound
/// stream's bytes go to WavWriter, whose "fmt " chunk is the source's own format block
/// as the AVI header holds it. Memory stays flat whatever the file's size: one packet at a time.
///
/// Threads as SplitEngine says: the owner calls everything; one worker thread streams.
class AviSplitEngine : public SplitEngine {
public:
    AviSplitEngine();
    ~AviSplitEngine() override;

    SplitBuild build(const SplitPaths& paths) override;
    void run() override;
    void pause() override;
    void stop() override;
    bool takeEvent(SplitEvent& event) override;
    void setNotify(std::function<void()> notify) override;
    media::MediaTime position() const override;
    media::MediaTime duration() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fw::tools
