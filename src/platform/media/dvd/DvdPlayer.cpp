/*
 * Plays a disc on a worker thread. The worker pulls navigator blocks through the stream decoder,
 * paces each frame against a clock anchored to media time and nudged toward the audio clock, and
 * composes frame, subpicture and highlight into the picture the UI reads. navMutex_ guards the
 * navigator and the highlight, menu and aspect snapshot. wakeMutex_ guards the flags the condition
 * variable waits on, and pictureMutex_ guards the finished picture and the error text. UI commands
 * act on the navigator directly, then set redraw_ or navigated_ to wake the worker. Signals to the
 * UI are queued to the owner's thread.
 */
#include "DvdPlayer.h"

#include "DvdPicture.h"
#include "platform/media/audio/AudioOutput.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace fw::media {

namespace {

/// Longest single wait of the worker, so pause, commands and quit are seen promptly.
constexpr auto kMaxWait = std::chrono::milliseconds(20);
/// How long open() waits for the first picture before calling the disc unplayable.
constexpr auto kFirstPictureTimeout = std::chrono::seconds(10);
/// A picture further than this from the clock re-anchors it (after stills, jumps, pauses).
constexpr MediaTime kMaxClockGap = kUnitsPerSecond;
/// Sound and pictures further apart than this pull the picture clock to the sound.
constexpr MediaTime kMaxDrift = kUnitsPerSecond / 25;

// Converts a steady-clock span to media units, truncating.
MediaTime toMedia(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::duration<MediaTime, std::ratio<1, kUnitsPerSecond>>>(d).count();
}

} // namespace

DvdPlayer::DvdPlayer(QObject* parent) : QObject(parent) {}

DvdPlayer::~DvdPlayer()
{
    // The worker is joined before the scaler is freed, since compose on the worker uses scaler_.
    shutDown();
    sws_freeContext(scaler_);
}

QString DvdPlayer::lastError() const
{
    std::lock_guard lock(pictureMutex_);
    return error_;
}

bool DvdPlayer::open(const QString& path)
{
    // Any disc already open is stopped and its picture cleared before the new path is tried.
    disconnectDisc();
    {
        std::lock_guard lock(pictureMutex_);
        error_.clear();
    }
    path_ = path;
    if (!startDisc()) {
        // startDisc may already have started the worker and audio; shutDown stops them so nothing
        // stays open.
        shutDown();
        return false;
    }
    open_ = true;
    return true;
}

bool DvdPlayer::startDisc()
{
    shutDown();
    // Each start gets a new generation, so a queued failure notice from an earlier run is ignored.
    ++generation_;
    nav_ = std::make_unique<DvdNavigator>();
    if (!nav_->open(path_)) {
        std::lock_guard lock(pictureMutex_);
        error_ = nav_->lastError();
        return false;
    }
    // The decoder pulls its blocks on the worker thread through readBlock.
    decoder_ = std::make_unique<DvdStreamDecoder>([this](std::uint8_t* block) { return readBlock(block); });
    if (renderAudio_) {
        audio_ = AudioOutput::create(AudioFormat{DvdStreamDecoder::kAudioRate, DvdStreamDecoder::kAudioChannels});
        // Audio stream 0 is decoded until readBlock sees the navigator choose another.
        if (audio_)
            decoder_->setAudio(0, [this](const AudioChunk& c) { audio_->push(c); });
    }
    {
        std::lock_guard lock(wakeMutex_);
        // These flags are reset under the lock before the worker exists, because the worker and
        // the wait below read them.
        quit_ = redraw_ = navigated_ = firstPicture_ = ended_ = failed_ = false;
        anchored_ = false;
    }
    // With -1 here, the first block that reports a real audio stream makes readBlock call setAudio
    // again.
    audioStream_ = -1;
    state_ = Running;
    if (audio_)
        audio_->start();
    worker_ = std::thread([this] { workerLoop(); });

    // Wait for the first picture, so that a disc that cannot play fails here, with its reason.
    std::unique_lock lock(wakeMutex_);
    // Waits until the worker has shown a picture, failed or reached the disc's end, or 10 seconds
    // pass. A disc that ends without a picture also counts as unplayable.
    const bool settled = wake_.wait_for(lock, kFirstPictureTimeout, [this] { return firstPicture_ || failed_ || ended_; });
    // fail() has already stored the reason in error_.
    if (failed_)
        return false;
    if (!settled || !firstPicture_) {
        std::lock_guard pictureLock(pictureMutex_);
        error_ = QStringLiteral("Cannot play the DVD \"%1\": it shows no picture.").arg(nav_->discName());
        return false;
    }
    emit stateChanged(state_);
    return true;
}

void DvdPlayer::shutDown()
{
    {
        std::lock_guard lock(wakeMutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    // Released only after the join, because the worker and the decoder's callbacks use audio_,
    // decoder_ and nav_.
    audio_.reset();
    decoder_.reset();
    {
        // Taken under navMutex_ because the UI-side getters read nav_ and the snapshot.
        std::lock_guard lock(navMutex_);
        nav_.reset();
        highlight_ = {};
        menu_ = false;
    }
    av_frame_free(&shown_);
}

void DvdPlayer::disconnectDisc()
{
    const bool wasOpen = open_;
    shutDown();
    open_ = false;
    {
        std::lock_guard lock(pictureMutex_);
        picture_ = QImage();
        codedSize_ = QSize();
    }
    state_ = Stopped;
    if (wasOpen)
        emit stateChanged(Stopped);
}

void DvdPlayer::setState(State s)
{
    // exchange makes the test-and-set atomic against the worker's direct writes, and the signal
    // goes out only on a change.
    if (state_.exchange(s) != s)
        emit stateChanged(s);
}

void DvdPlayer::run()
{
    if (!open_)
        return;
    bool restart = false;
    {
        std::lock_guard lock(wakeMutex_);
        // The worker is gone when the disc ended, failed or was stopped (stop joins it), so
        // nothing is left to resume.
        restart = ended_ || failed_ || !worker_.joinable();
        // With the anchor cleared, the next frame re-anchors the clock instead of being judged
        // late.
        anchored_ = false;
    }
    if (restart || state_ == Stopped) {
        if (!startDisc()) {
            const QString message = lastError();
            shutDown();
            open_ = false;
            setState(Stopped);
            emit failed(message);
        }
        return;
    }
    setState(Running);
    if (audio_)
        audio_->start();
    // Wakes the worker from its paused polling.
    wake_.notify_all();
}

void DvdPlayer::pause()
{
    if (!open_ || state_ != Running)
        return;
    setState(Paused);
    if (audio_)
        audio_->suspend();
    wake_.notify_all();
}

void DvdPlayer::stop()
{
    if (!open_)
        return;
    {
        // This quits the worker rather than pausing it, so the next run() finds it unjoinable and
        // restarts through startDisc.
        std::lock_guard lock(wakeMutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    if (audio_)
        audio_->suspend();
    setState(Stopped);
}

void DvdPlayer::commandDone(bool navigated)
{
    {
        std::lock_guard lock(wakeMutex_);
        redraw_ = true;
        // navigated_ stays set until holdStill or a Hop consumes it, so a later select cannot
        // cancel a pending navigation.
        navigated_ = navigated_ || navigated;
    }
    wake_.notify_all();
}

bool DvdPlayer::navCommand(const std::function<bool(DvdNavigator&)>& command, bool takeHighlight, bool navigated)
{
    std::unique_lock lock(navMutex_);
    // The command runs under navMutex_, so it cannot interleave with the worker's readBlock.
    if (!nav_ || !command(*nav_))
        return false;
    if (takeHighlight)
        highlight_ = nav_->highlight();
    // navMutex_ is released before commandDone takes wakeMutex_, so this path never holds both.
    lock.unlock();
    commandDone(navigated);
    return true;
}

bool DvdPlayer::selectAt(QPoint p)
{
    // Selecting only changes the highlight: it asks for a redraw but does not end a still.
    return navCommand([p](DvdNavigator& nav) { return nav.selectAt(p); }, true, false);
}

bool DvdPlayer::activateAt(QPoint p)
{
    return navCommand([p](DvdNavigator& nav) { return nav.activateAt(p); }, true, true);
}

bool DvdPlayer::activate()
{
    return navCommand([](DvdNavigator& nav) { return nav.activate(); }, true, true);
}

bool DvdPlayer::move(int dx, int dy)
{
    return navCommand([dx, dy](DvdNavigator& nav) { return nav.move(dx, dy); }, true, false);
}

bool DvdPlayer::titleMenu()
{
    // Menu and title jumps skip the highlight snapshot; readBlock takes the new one with the next
    // block, and navigated ends any still being held.
    return navCommand([](DvdNavigator& nav) { return nav.titleMenu(); }, false, true);
}

bool DvdPlayer::rootMenu()
{
    return navCommand([](DvdNavigator& nav) { return nav.rootMenu(); }, false, true);
}

bool DvdPlayer::playTitle(int title)
{
    return navCommand([title](DvdNavigator& nav) { return nav.playTitle(title); }, false, true);
}

int DvdPlayer::buttonAt(QPoint p) const
{
    std::lock_guard lock(navMutex_);
    return nav_ ? nav_->buttonAt(p) : 0;
}

int DvdPlayer::highlightedButton() const
{
    std::lock_guard lock(navMutex_);
    return highlight_.button;
}

bool DvdPlayer::inMenu() const
{
    std::lock_guard lock(navMutex_);
    return menu_;
}

int DvdPlayer::currentTitle() const
{
    std::lock_guard lock(navMutex_);
    return nav_ ? nav_->currentTitle() : 0;
}

QSize DvdPlayer::nativeSize() const
{
    std::lock_guard lock(pictureMutex_);
    return codedSize_;
}

QSize DvdPlayer::displaySize() const
{
    std::lock_guard lock(pictureMutex_);
    return picture_.size();
}

QImage DvdPlayer::currentPicture() const
{
    std::lock_guard lock(pictureMutex_);
    return picture_;
}

// ---- worker thread ----

DvdBlock DvdPlayer::readBlock(std::uint8_t* block)
{
    // The decoder's block source on the worker. Under navMutex_ it reads one block and copies the
    // navigator's state into the decoder and into the snapshot that compose and the UI read.
    std::lock_guard lock(navMutex_);
    const DvdEvent event = nav_->next(block);
    decoder_->setColourTable(nav_->colourTable());
    decoder_->setSubpictureStream(nav_->subpictureStream());
    if (audio_ && nav_->audioStream() != audioStream_) {
        audioStream_ = nav_->audioStream();
        // When the navigator reports -1, stream 0 is still decoded.
        decoder_->setAudio(std::max(audioStream_, 0), [this](const AudioChunk& c) { audio_->push(c); });
    }
    highlight_ = nav_->highlight();
    menu_ = nav_->inMenu();
    aspect_ = nav_->aspect();
    // Records the event so workerLoop can tell why the decoder's segment ended.
    reason_ = event;
    DvdBlock b;
    if (event == DvdEvent::Data) {
        b.bytes = kDvdBlockSize;
        b.navPack = nav_->navTimes(b.unitStart, b.unitEnd);
    } else if (event == DvdEvent::Error) {
        // Error is passed to the decoder as -1 bytes; events other than Data and Error leave the
        // block at its defaults.
        b.bytes = -1;
    }
    return b;
}

void DvdPlayer::fail(const QString& message)
{
    {
        std::lock_guard lock(pictureMutex_);
        error_ = message;
    }
    {
        std::lock_guard lock(wakeMutex_);
        failed_ = true;
    }
    wake_.notify_all();
    state_ = Stopped;
    // Cleanup is queued to the owner's thread, because shutDown joins the worker and cannot run on
    // it.
    QMetaObject::invokeMethod(
        this,
        [this, message, generation = generation_] {
            if (!open_ || generation != generation_)
                return; // open() reports it itself, or the run has been replaced
            shutDown();
            open_ = false;
            emit stateChanged(Stopped);
            emit failed(message);
        },
        Qt::QueuedConnection);
}

void DvdPlayer::anchor(MediaTime t)
{
    anchorMedia_ = t;
    anchorWall_ = Clock::now();
    anchored_ = true;
}

MediaTime DvdPlayer::clockNow()
{
    // The anchor's media time plus the wall time since the anchor: anchored at 10 s and read 0.5 s
    // later, it gives 10.5 s.
    MediaTime t = anchorMedia_ + toMedia(Clock::now() - anchorWall_);
    MediaTime heard = 0;
    // Sound re-anchors the clock only when it is off by more than 1/25 s but less than one second.
    // Larger gaps are left to waitForTime, which re-anchors to the picture.
    if (audio_ && audio_->clock(heard) && std::abs(heard - t) > kMaxDrift && std::abs(heard - t) < kMaxClockGap) {
        anchor(heard);
        t = heard;
    }
    return t;
}

bool DvdPlayer::waitForTime(MediaTime t)
{
    std::unique_lock lock(wakeMutex_);
    while (!quit_) {
        // While paused or stopped, this polls, keeps the clock unanchored so resuming starts from
        // the frame's time, and redraws highlight changes.
        if (state_ != Running) {
            wake_.wait_for(lock, kMaxWait);
            anchored_ = false;
            if (redraw_) {
                redraw_ = false;
                lock.unlock();
                compose();
                lock.lock();
            }
            continue;
        }
        // Re-anchors at the frame's time when first used or when the clock is more than a second
        // away, and drops queued sound from the old timeline.
        if (!anchored_ || std::abs(t - clockNow()) > kMaxClockGap) {
            anchor(t);
            if (audio_)
                audio_->clear();
        }
        const MediaTime now = clockNow();
        if (now >= t)
            return true;
        const auto wait = std::chrono::microseconds((t - now) / 10);
        // Each wait lasts at most 20 ms, so pause, commands and quit are noticed.
        wake_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(wait, kMaxWait));
    }
    // Returns false only on quit; present then skips the frame.
    return false;
}

void DvdPlayer::compose()
{
    // Nothing can be redrawn before the first frame has been kept.
    if (!shown_ || shown_->width <= 0)
        return;
    DvdHighlight lit;
    int aspect = 0;
    {
        std::lock_guard lock(navMutex_);
        lit = highlight_;
        aspect = aspect_;
    }
    const QSize coded(shown_->width, shown_->height);
    // Converted outside every lock. scaler_ is reused across calls and belongs to the worker.
    QImage image = convertDvdFrame(shown_, dvdDisplaySize(shown_, aspect), scaler_);
    if (image.isNull())
        return;
    if (const DvdSubpicture* sub = decoder_->subpictureAt(shownTime_)) {
        std::array<std::uint32_t, 16> clut;
        bool menu = false;
        int stream = 0;
        {
            std::lock_guard lock(navMutex_);
            clut = nav_->colourTable();
            menu = menu_;
            stream = nav_->subpictureStream();
        }
        // In menus the buttons' subpicture always shows; in titles the navigator's choice (or a
        // forced subpicture) decides.
        const bool shown = menu || sub->forced || !(stream & 0x80);
        if (shown)
            drawDvdOverlay(image, coded, *sub, menu ? &lit : nullptr, clut);
    }
    {
        std::lock_guard lock(pictureMutex_);
        picture_ = std::move(image);
        codedSize_ = coded;
    }
    notifyPicture();
}

void DvdPlayer::notifyPicture()
{
    {
        std::lock_guard lock(wakeMutex_);
        firstPicture_ = true;
    }
    wake_.notify_all();
    // At most one newPicture is queued at a time. The flag clears when the queued call runs, so
    // pictures composed before then share one signal.
    if (!noticePending_.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                noticePending_ = false;
                emit newPicture();
            },
            Qt::QueuedConnection);
}

void DvdPlayer::present(bool paced)
{
    const AVFrame* f = decoder_->frame();
    const MediaTime t = decoder_->frameTime();
    // When pacing ends on quit, the frame is dropped.
    if (paced && !waitForTime(t))
        return;
    if (!shown_)
        shown_ = av_frame_alloc();
    av_frame_unref(shown_);
    // A reference keeps the frame for redraws after the decoder moves on.
    if (av_frame_ref(shown_, f) < 0)
        return;
    shownTime_ = t;
    compose();
}

void DvdPlayer::holdStill(int seconds)
{
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    std::unique_lock lock(wakeMutex_);
    while (!quit_) {
        // A jump commanded from the UI ends the still early.
        if (navigated_) {
            navigated_ = false;
            return; // the navigator moved on: read what it has now
        }
        if (redraw_) {
            redraw_ = false;
            lock.unlock();
            compose();
            lock.lock();
            continue;
        }
        // Timed stills run out only while playing, so a pause holds the still past its time. 255
        // never runs out.
        if (seconds != 255 && state_ == Running && Clock::now() >= until) {
            // wakeMutex_ is dropped before navMutex_ is taken, keeping the two unnested.
            lock.unlock();
            std::lock_guard navLock(navMutex_);
            nav_->skipStill();
            return;
        }
        wake_.wait_for(lock, kMaxWait);
    }
}

void DvdPlayer::workerLoop()
{
    QString error;
    bool segmentOpen = false;
    while (true) {
        {
            std::unique_lock lock(wakeMutex_);
            if (quit_)
                return;
            if (redraw_) {
                redraw_ = false;
                lock.unlock();
                compose();
            }
        }
        // A new segment begins after each navigation event ends the previous one.
        if (!segmentOpen) {
            if (!decoder_->beginSegment(error)) {
                fail(QStringLiteral("Cannot play the DVD \"%1\": %2.").arg(nav_->discName(), error));
                return;
            }
            segmentOpen = true;
        }
        const DvdStreamDecoder::Result r = decoder_->next();
        if (r == DvdStreamDecoder::Result::Frame) {
            present(true);
            continue;
        }
        // A decoder error and a navigator error both end playback with the navigator's last
        // message.
        if (r == DvdStreamDecoder::Result::Error || reason_ == DvdEvent::Error) {
            QString message;
            {
                std::lock_guard lock(navMutex_);
                message = nav_->lastError();
            }
            fail(message);
            return;
        }
        // Any other result ends the segment; reason_ says why.
        segmentOpen = false;
        switch (reason_) {
        case DvdEvent::Hop:
            decoder_->drop();
            if (audio_)
                audio_->clear();
            {
                std::lock_guard lock(wakeMutex_);
                // The jump a command caused has happened, so it must not also cut short the next
                // still.
                navigated_ = false;
            }
            break;
        case DvdEvent::Still: {
            // The decoder is drained first, so the last pictures before the still are shown.
            while (decoder_->drain())
                present(true);
            int seconds = 0;
            {
                std::lock_guard lock(navMutex_);
                seconds = nav_->stillSeconds();
            }
            holdStill(seconds);
            break;
        }
        case DvdEvent::Wait:
            while (decoder_->drain())
                present(true);
            {
                std::lock_guard lock(navMutex_);
                // Called only once the decoders are drained, as the Wait event requires.
                nav_->skipWait();
            }
            break;
        case DvdEvent::Stop:
            while (decoder_->drain())
                present(true);
            {
                std::lock_guard lock(wakeMutex_);
                ended_ = true;
            }
            wake_.notify_all();
            state_ = Stopped;
            // Emitted from the owner's thread because this runs on the worker.
            QMetaObject::invokeMethod(this, [this] { emit stateChanged(Stopped); }, Qt::QueuedConnection);
            return;
        default: // a new title set, or the demuxer gave up on a damaged stretch: go on reading
            while (decoder_->drain())
                present(true);
            break;
        }
    }
}

} // namespace fw::media
