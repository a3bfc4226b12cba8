/*
 * Runs the AVI encode as an owner, several workers and one muxing thread sharing one mutex and
 * three condition variables. push() appends frames to the last open segment, workers claim
 * segments through nextSegment() and encode them outside the lock into the segment's packet queue,
 * and muxLoop() drains packets from the head segment only, popping it once finished. finish()
 * seals and drains; abort() or any failure stops every thread at its next wait. Segments are held
 * by unique_ptr, so a worker's Segment& stays valid while others are added or popped.
 */
#include "AviEncodePipeline.h"

namespace fw::media {

AviEncodePipeline::AviEncodePipeline(AviMuxer& muxer, const Config& config, std::unique_ptr<AviVideoEncoder> first)
    : m_muxer(muxer)
    , m_config(config)
    , m_firstEncoder(std::move(first))
{
}

AviEncodePipeline::~AviEncodePipeline()
{
    // Joins any threads still running before the members they use go; after finish() there is
    // nothing left to join.
    abort();
}

void AviEncodePipeline::start()
{
    // Set before any thread starts, so muxLoop never sees zero workers before they have run.
    m_workersRunning = std::max(1, m_config.workers);
    for (int i = 0; i < m_workersRunning; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
    m_muxThread = std::thread([this] { muxLoop(); });
}

bool AviEncodePipeline::failed() const
{
    std::lock_guard lock(m_mutex);
    return !m_failure.isEmpty();
}

QString AviEncodePipeline::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void AviEncodePipeline::fail(const QString& reason)
{
    // Only the first reason is kept; waking all three waits lets each thread see the failure and
    // leave.
    if (m_failure.isEmpty())
        m_failure = reason;
    m_work.notify_all();
    m_room.notify_all();
    m_ready.notify_all();
}

bool AviEncodePipeline::push(const QImage& frame, std::int64_t pts, int count)
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return m_pending < m_config.capacity || !m_failure.isEmpty() || m_aborted; });
    if (!m_failure.isEmpty() || m_aborted)
        return false;
    // A new segment starts when there is none or the last is sealed; with segmentLength 0 nothing
    // is sealed until finish(), so one segment takes every frame.
    if (m_segments.empty() || m_segments.back()->sealed)
        m_segments.push_back(std::make_unique<Segment>());
    Segment& segment = *m_segments.back();
    segment.jobs.push_back(Job{frame, pts, count});
    ++segment.appended;
    ++m_pending;
    if (m_config.segmentLength > 0 && segment.appended >= m_config.segmentLength)
        segment.sealed = true;
    m_work.notify_all();
    return true;
}

bool AviEncodePipeline::pushAudio(AviPacket packet)
{
    std::lock_guard lock(m_mutex);
    if (!m_failure.isEmpty() || m_aborted)
        return false;
    // Sound does not count against capacity.
    m_audio.push_back(std::move(packet));
    m_ready.notify_one();
    return true;
}

bool AviEncodePipeline::wouldBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_pending >= m_config.capacity;
}

int AviEncodePipeline::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void AviEncodePipeline::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        Segment* next = nullptr;
        // The predicate only looks for an untaken segment in the window; a worker exits on abort
        // or failure, or when closing with no segments left.
        m_work.wait(lock, [&] {
            next = nextSegment();
            return next || m_aborted || !m_failure.isEmpty() || (m_closing && m_segments.empty());
        });
        if (m_aborted || !m_failure.isEmpty() || !next)
            break;
        next->taken = true;
        // Only the first segment taken gets the stream's first encoder; m_firstEncoder is null
        // after that, so later segments open their own.
        encodeSegment(*next, std::move(m_firstEncoder), lock);
    }
    --m_workersRunning;
    // Wakes the muxer, whose allDone() needs the worker count to reach zero.
    m_ready.notify_all();
}

AviEncodePipeline::Segment* AviEncodePipeline::nextSegment() const
{
    // Only segments within `workers` of the oldest unwritten one are started, so encoded
    // packets waiting for an earlier segment never pile up without bound.
    const std::size_t window = std::min(m_segments.size(), std::size_t(std::max(1, m_config.workers)));
    for (std::size_t i = 0; i < window; ++i)
        if (!m_segments[i]->taken)
            return m_segments[i].get();
    return nullptr;
}

void AviEncodePipeline::encodeSegment(Segment& segment, std::unique_ptr<AviVideoEncoder> encoder,
                                      std::unique_lock<std::mutex>& lock)
{
    QString error;
    // Opening runs without the lock, which is retaken before reporting a failure.
    if (!encoder) {
        lock.unlock();
        encoder = std::make_unique<AviVideoEncoder>();
        const bool opened = encoder->open(m_config.codec, m_config.size, m_config.framesPerSecond,
                                          m_config.encoderThreads, error);
        lock.lock();
        if (!opened) {
            fail(error);
            return;
        }
    }
    std::vector<AviPacket> out;
    for (;;) {
        // Waits for a frame or the seal; an unsealed empty segment keeps its worker waiting.
        m_work.wait(lock, [&] { return m_aborted || !m_failure.isEmpty() || !segment.jobs.empty() || segment.sealed; });
        if (m_aborted || !m_failure.isEmpty())
            return;
        if (segment.jobs.empty())
            break; // sealed and done
        Job job = std::move(segment.jobs.front());
        segment.jobs.pop_front();
        lock.unlock();
        out.clear();
        const bool ok = encoder->encode(job.frame, job.pts, job.count, out, error);
        job.frame = QImage(); // let the picture go outside the lock
        lock.lock();
        // A frame leaves the pending count only once encoded, so capacity also covers frames being
        // encoded.
        --m_pending;
        m_room.notify_all();
        if (!ok) {
            fail(error);
            return;
        }
        for (AviPacket& p : out)
            segment.packets.push_back(std::move(p));
        if (!out.empty())
            m_ready.notify_one();
    }
    // Sealed and empty: the encoder's held-back packets are flushed and the encoder released
    // before the segment is marked finished, which lets the muxer pop it.
    lock.unlock();
    out.clear();
    const bool ok = encoder->flush(out, error);
    encoder.reset();
    lock.lock();
    if (!ok) {
        fail(error);
        return;
    }
    for (AviPacket& p : out)
        segment.packets.push_back(std::move(p));
    segment.finished = true;
    m_ready.notify_one();
}

void AviEncodePipeline::muxLoop()
{
    std::unique_lock lock(m_mutex);
    std::vector<AviPacket> video;
    std::vector<AviPacket> audio;
    auto allDone = [&] { return m_closing && m_workersRunning == 0 && m_segments.empty() && m_audio.empty(); };
    for (;;) {
        m_ready.wait(lock, [&] {
            if (m_aborted || !m_failure.isEmpty() || !m_audio.empty() || allDone())
                return true;
            if (m_segments.empty())
                return false;
            const Segment& head = *m_segments.front();
            return !head.packets.empty() || head.finished;
        });
        // Abort or failure stops at once without writing what was gathered; otherwise the loop
        // ends only when closing, with every worker gone and every queue empty.
        if (m_aborted || !m_failure.isEmpty() || allDone())
            break;
        // Packets leave in segment order: the head segment's first, the next segment's only
        // once the head has given its last.
        while (!m_segments.empty()) {
            Segment& head = *m_segments.front();
            for (AviPacket& p : head.packets)
                video.push_back(std::move(p));
            head.packets.clear();
            if (!head.finished)
                break;
            m_segments.pop_front();
            m_work.notify_all(); // the window of segments to start moved on
        }
        for (AviPacket& p : m_audio)
            audio.push_back(std::move(p));
        m_audio.clear();
        // Writing happens without the lock, so workers and the owner go on meanwhile; each batch
        // writes its video before its audio.
        lock.unlock();

        QString reason;
        bool ok = true;
        for (AviPacket& p : video) {
            ok = m_muxer.writeVideo(std::move(p), reason);
            if (!ok)
                break;
            // Counts each video packet the muxer accepts.
            ++m_framesWritten;
        }
        for (AviPacket& p : audio) {
            if (!ok)
                break;
            ok = m_muxer.writeAudio(std::move(p), reason);
        }
        video.clear();
        audio.clear();
        lock.lock();
        // A write failure stops muxing; fail() wakes the workers and the owner.
        if (!ok) {
            fail(reason);
            break;
        }
    }
}

void AviEncodePipeline::stopThreads()
{
    // Workers are joined first; the muxer is then woken once more so it rechecks allDone() with no
    // workers left.
    for (std::thread& t : m_workers)
        if (t.joinable())
            t.join();
    m_workers.clear();
    {
        std::lock_guard lock(m_mutex);
        m_ready.notify_all();
    }
    if (m_muxThread.joinable())
        m_muxThread.join();
}

bool AviEncodePipeline::finish()
{
    {
        std::lock_guard lock(m_mutex);
        // Sealing the last segment lets its worker flush; closing lets idle workers and the muxer
        // end once everything is written.
        if (!m_segments.empty())
            m_segments.back()->sealed = true;
        m_closing = true;
        m_work.notify_all();
        m_ready.notify_all();
    }
    stopThreads();
    return !failed();
}

void AviEncodePipeline::abort()
{
    {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        m_work.notify_all();
        m_room.notify_all();
        m_ready.notify_all();
    }
    stopThreads();
    std::lock_guard lock(m_mutex);
    // Cleared only after every thread has been joined, so no worker still holds a Segment&.
    m_segments.clear();
    m_audio.clear();
}

} // namespace fw::media
