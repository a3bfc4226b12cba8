#include "DvdTitleReader.h"

#include "DvdNavigator.h"
#include "DvdPicture.h"
#include "DvdStreamDecoder.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <deque>

namespace fw::media {

namespace {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

constexpr MediaTime kStartTolerance = 100; ///< 10 microseconds

struct Picture {
    FramePtr frame;
    MediaTime t = 0; ///< title time
    std::int64_t number = 0;
};

} // namespace

struct DvdTitleReader::Impl {
    DvdNavigator nav;
    std::unique_ptr<DvdStreamDecoder> decoder;
    int title = 0;
    DvdEvent reason = DvdEvent::Data;
    bool titleEnded = false; ///< the navigator left the title (its end, a menu, another title)
    bool failed = false;
    bool segmentOpen = false;
    bool haveOrigin = false;
    MediaTime origin = 0;
    std::int64_t decoded = 0;
    std::deque<Picture> ahead;
    Picture current;
    SwsContext* scaler = nullptr;

    ~Impl() { sws_freeContext(scaler); }

    DvdBlock read(std::uint8_t* block)
    {
        DvdBlock b;
        if (titleEnded)
            return b;
        reason = nav.next(block);
        decoder->setColourTable(nav.colourTable());
        decoder->setSubpictureStream(nav.subpictureStream());
        if (reason == DvdEvent::Error) {
            b.bytes = -1;
            return b;
        }
        // Anything but this title's pictures (its end, the menu its last command calls, the
        // next title) ends the reading.
        if (reason == DvdEvent::Stop || nav.inMenu() || (nav.currentTitle() != 0 && nav.currentTitle() != title)) {
            titleEnded = true;
            return b;
        }
        if (reason == DvdEvent::Data) {
            b.bytes = kDvdBlockSize;
            b.navPack = nav.navTimes(b.unitStart, b.unitEnd);
        }
        return b;
    }

    void keep(const AVFrame* f, MediaTime t)
    {
        if (!haveOrigin) {
            origin = t;
            haveOrigin = true;
        }
        ahead.push_back({FramePtr(av_frame_clone(f)), t - origin, decoded++});
    }

    /// Decodes until at least one more picture waits, or the title has ended. False on a failure.
    bool fill(QString& error)
    {
        while (ahead.empty() && !(titleEnded && !segmentOpen)) {
            if (!segmentOpen) {
                if (titleEnded)
                    return true;
                if (!decoder->beginSegment(error))
                    return false;
                segmentOpen = true;
            }
            const DvdStreamDecoder::Result r = decoder->next();
            if (r == DvdStreamDecoder::Result::Frame) {
                keep(decoder->frame(), decoder->frameTime());
                continue;
            }
            if (r == DvdStreamDecoder::Result::Error || reason == DvdEvent::Error) {
                error = nav.lastError();
                failed = true;
                return false;
            }
            segmentOpen = false;
            if (reason == DvdEvent::Hop && !titleEnded) {
                decoder->drop();
                continue;
            }
            while (decoder->drain())
                keep(decoder->frame(), decoder->frameTime());
            // Stills and waits inside a title are passed at once: nothing is played here.
            if (reason == DvdEvent::Still)
                nav.skipStill();
            else if (reason == DvdEvent::Wait)
                nav.skipWait();
        }
        return true;
    }

    bool advance(QString& error)
    {
        if (!fill(error))
            return false;
        if (ahead.empty())
            return true;
        current = std::move(ahead.front());
        ahead.pop_front();
        return true;
    }
};

DvdTitleReader::DvdTitleReader() : d(std::make_unique<Impl>()) {}
DvdTitleReader::~DvdTitleReader() = default;

bool DvdTitleReader::open(const QString& disc, int title)
{
    if (!d->nav.open(disc)) {
        error_ = d->nav.lastError();
        return false;
    }
    const int titles = d->nav.titleCount();
    if (title < 1 || title > titles) {
        error_ = QStringLiteral("Cannot play the DVD \"%1\": it has no title %2 (titles 1 to %3).").arg(d->nav.discName()).arg(title).arg(titles);
        return false;
    }
    d->title = title;
    d->decoder = std::make_unique<DvdStreamDecoder>([this](std::uint8_t* block) { return d->read(block); });
    if (!d->nav.playTitle(title)) {
        error_ = QStringLiteral("Cannot play the DVD \"%1\": title %2 cannot be played.").arg(d->nav.discName()).arg(title);
        return false;
    }
    duration_ = d->nav.titleDuration(title);
    QString why;
    if (!d->advance(why) || !d->current.frame) {
        error_ = why.isEmpty() ? QStringLiteral("Cannot play the DVD \"%1\": title %2 shows no picture.").arg(d->nav.discName()).arg(title)
                               : why;
        return false;
    }
    // The program chain's time is rounded to its own frame counts; the title's length is taken
    // as its number of pictures at the stream's rate, so picture n sits at n x length / count.
    const MediaTime step = d->decoder->frameDuration();
    if (step > 0 && duration_ > 0)
        duration_ = ((duration_ + step / 2) / step) * step;
    position_ = 0;
    return true;
}

std::int64_t DvdTitleReader::frameCount() const
{
    const MediaTime step = d->decoder ? d->decoder->frameDuration() : 0;
    return step > 0 ? (duration_ + step / 2) / step : 0;
}

bool DvdTitleReader::seekForward(MediaTime t)
{
    if (!d->current.frame)
        return false;
    QString why;
    while (true) {
        if (!d->fill(why)) {
            error_ = why;
            return false;
        }
        // Picture n starts at n x 1001/30000 s, which media time cannot hold exactly: a target a
        // hair before a picture's start (n x duration / count, truncated) means that picture.
        if (d->ahead.empty() || d->ahead.front().t > t + kStartTolerance)
            break;
        d->current = std::move(d->ahead.front());
        d->ahead.pop_front();
    }
    position_ = t;
    return true;
}

std::int64_t DvdTitleReader::pictureNumber() const { return d->current.number; }

QImage DvdTitleReader::currentImage()
{
    const AVFrame* f = d->current.frame.get();
    if (!f)
        return {};
    return convertDvdFrame(f, dvdDisplaySize(f, d->nav.aspect()), d->scaler);
}

} // namespace fw::media
