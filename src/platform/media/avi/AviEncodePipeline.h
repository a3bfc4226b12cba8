#pragma once

#include "AviMuxer.h"
#include "AviVideoEncoder.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::media {

/// The AVI writer's worker side: frames queued by the owner are encoded on worker threads and
/// their packets written through the muxer by one muxing thread, in frame order.
///
///   owner --push--> [segment 0: frames 0..L-1] --worker A--> packets --+
///                   [segment 1: frames L..2L-1] --worker B--> packets --+--> muxing thread --> file
///                   ...                                  (in segment order)
///
/// With a segment length L each segment is a stretch of L appended frames encoded by a fresh
/// encoder, which starts it with a key frame; several segments encode at once and their
/// packets are muxed in order. Without one (L = 0) a single encoder takes every frame.
///
/// Threading: push(), pushAudio(), finish() and abort() come from one owner thread; the muxer
/// belongs to the muxing thread between start() and the end of finish() or abort(). The
/// queue holds at most `capacity` frames not yet encoded; push() waits for room.
class AviEncodePipeline {
public:
    struct Config {
        AviCodec codec = AviCodec::Msvc;
        QSize size;
        int framesPerSecond = 1;
        int workers = 1;
        int segmentLength = 0; ///< 0: one encoder for the whole stream
        int capacity = 8;      ///< frames waiting to be encoded
        int encoderThreads = 1; ///< each encoder's own thread count
    };

    /// `first` is the encoder opened to describe the stream; it encodes the first segment.
    AviEncodePipeline(AviMuxer& muxer, const Config& config, std::unique_ptr<AviVideoEncoder> first);
    ~AviEncodePipeline();
    AviEncodePipeline(const AviEncodePipeline&) = delete;
    AviEncodePipeline& operator=(const AviEncodePipeline&) = delete;

    void start();
    /// Queues a frame shown for `count` periods from frame number `pts`; waits while the queue
    /// is full. False once the pipeline has failed.
    bool push(const QImage& frame, std::int64_t pts, int count);
    /// Queues a sound packet (pts in sample frames).
    bool pushAudio(AviPacket packet);
    bool wouldBlock() const;
    /// Frames queued and not yet encoded.
    int pending() const;

    /// Encodes and writes everything queued, then stops the threads. False when anything failed.
    bool finish();
    /// Stops the threads at once, dropping what is queued.
    void abort();

    /// The first failure: a lower-case reason without the file name.
    QString failure() const;
    bool failed() const;
    std::int64_t framesWritten() const { return m_framesWritten.load(); }

private:
    struct Job {
        QImage frame;
        std::int64_t pts = 0;
        int count = 1;
    };
    struct Segment {
        std::deque<Job> jobs;
        int appended = 0;
        bool sealed = false;   ///< no more frames will come
        bool taken = false;    ///< a worker encodes it
        bool finished = false; ///< encoder drained; every packet is in `packets`
        std::deque<AviPacket> packets;
    };

    Segment* nextSegment() const; ///< with the lock held
    void workerLoop();
    void encodeSegment(Segment& segment, std::unique_ptr<AviVideoEncoder> encoder, std::unique_lock<std::mutex>& lock);
    void muxLoop();
    void fail(const QString& reason); ///< with the lock held
    void stopThreads();

    AviMuxer& m_muxer;
    const Config m_config;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;  ///< workers: a segment or a frame is ready, or stop
    std::condition_variable m_room;  ///< owner: the queue has room
    std::condition_variable m_ready; ///< muxing thread: packets are ready, or stop
    std::deque<std::unique_ptr<Segment>> m_segments; ///< oldest not fully written first
    std::deque<AviPacket> m_audio;
    std::unique_ptr<AviVideoEncoder> m_firstEncoder;
    int m_pending = 0;        ///< frames queued, not yet encoded
    int m_workersRunning = 0;
    bool m_closing = false;
    bool m_aborted = false;
    QString m_failure;

    std::atomic<std::int64_t> m_framesWritten{0};
    std::vector<std::thread> m_workers;
    std::thread m_muxThread;
};

} // namespace fw::media
