#pragma once

#include "GifAnimation.h"

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>

#include <memory>

namespace fw::imaging {

/// Reads the frames of a GIF file one at a time, so that a long animation never sits whole in
/// memory: only the compressed data of the frame being read and of the one after it are held.
///
/// The file's blocks are walked here (header, extensions, image descriptors, data sub-blocks);
/// each image, with the screen description, the global colour table and its graphic control
/// extension, is decoded by readGifAnimation() as a GIF of its own, so frames come out exactly
/// as that reader gives them: clipped to the logical screen, an image with no pixels or wholly
/// outside the screen passed over with its delay added to the frame before (before the first
/// frame, to the first), a screen size of 0 taken from the first frame. adjustments() says
/// which images were clipped or passed over.
///
/// A file that breaks off (or turns to garbage) after complete frames ends after them:
/// next() returns false with no error() and truncated() is true. Bad input before the first
/// frame is an error naming the file. One thread at a time.
class GifFrameReader {
public:
    GifFrameReader();
    ~GifFrameReader();
    GifFrameReader(const GifFrameReader&) = delete;
    GifFrameReader& operator=(const GifFrameReader&) = delete;

    /// Opens a file and reads its screen description; false with error() otherwise.
    bool open(const QString& path);
    /// Reads from a device the caller keeps open; `name` is used in messages.
    bool open(QIODevice* device, const QString& name);

    /// Off (the default): frames are clipped to the logical screen. On: a frame that starts on
    /// the screen and reaches past it grows the screen right and down to take the frame in
    /// whole (as files that forget to size their screen need), and screenSize() follows; one
    /// that would make the screen larger than a picture may be is clipped instead, and one
    /// wholly outside the screen is passed over either way. Set before open().
    void setGrowScreen(bool grow) { growScreen_ = grow; }

    /// The logical screen (known once open() succeeded; a size of 0 becomes the first
    /// frame's extent when that frame is read); when growing, the screen as of the frame
    /// next() returned last.
    QSize screenSize() const;

    /// The next frame; false at the end of the frames or on an error.
    bool next(GifFrame& frame);

    /// "NAME: reason" after a failure, else empty.
    QString error() const;
    /// True when the file ended early or damaged after at least one complete frame.
    bool truncated() const;
    int framesRead() const;
    /// The images clipped or passed over so far (for the frames read and the images after the
    /// last of them that show nothing).
    const GifAdjustments& adjustments() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    bool growScreen_ = false;
};

/// Lays GIF frames on the logical screen as a viewer shows them: each frame is drawn at its
/// position over what the frames before left, its transparent pixels letting the picture
/// below show; before the next frame its disposal applies (2: its area goes back to the
/// background colour; 3: the screen goes back to what it was before the frame). The screen
/// starts in the background colour, which also fills what no frame covers; a frame reaching
/// past it grows it right and down (see GifFrameReader::setGrowScreen).
class GifCompositor {
public:
    GifCompositor(QSize screen, const QColor& background);

    /// Draws `frame` and returns the screen as shown now (Format_BGR888), valid until the
    /// next call.
    const QImage& draw(const GifFrame& frame);

private:
    QImage screen_;
    QImage saved_; ///< the screen before the last frame, when its disposal is 3
    QRect lastRect_;
    int lastDisposal_ = 0;
    QRgb background_;
};

} // namespace fw::imaging
