#pragma once

#include "platform/media/player/MediaTime.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace fw::media {

/// Reads one title of a DVD from its first picture onwards, for sampling it at given times
/// without playing it: the navigator goes straight to the title (no menus), and the pictures
/// are decoded as fast as they can be read. Title time 0 is the title's first picture.
/// Forward only. Not thread-safe: one thread makes every call.
class DvdTitleReader {
public:
    DvdTitleReader();
    ~DvdTitleReader();
    DvdTitleReader(const DvdTitleReader&) = delete;
    DvdTitleReader& operator=(const DvdTitleReader&) = delete;

    /// Opens the disc (folder, VIDEO_TS folder or IFO, or image file) at title `title` (1-based)
    /// and decodes its first picture. False with lastError() naming the disc and the reason.
    bool open(const QString& disc, int title);
    QString lastError() const { return error_; }

    /// Length of the title, from the disc's program chain.
    MediaTime duration() const { return duration_; }
    /// Number of pictures the title holds at its picture rate (duration / picture duration).
    std::int64_t frameCount() const;

    /// Makes current the picture whose display interval holds t (not before the current one);
    /// past the title's last picture, the last one stays current. False when reading failed.
    bool seekForward(MediaTime t);
    /// The time last sought (0 after opening).
    MediaTime position() const { return position_; }
    /// Number of the current picture in the title, the first being 0.
    std::int64_t pictureNumber() const;
    /// The current picture at the display aspect.
    QImage currentImage();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString error_;
    MediaTime duration_ = 0;
    MediaTime position_ = 0;
};

} // namespace fw::media
