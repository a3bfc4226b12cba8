#include "GifFrameReader.h"

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageLimits.h"

#include <QColor>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>

namespace fw::imaging {

namespace {

/// One image of the file as a GIF of its own, with what is known of it before decoding.
struct RawImage {
    QByteArray gif;
    QRect rect;
    int delay = 0;
    bool complete = true; ///< false when the file ends inside its data
};

enum class Scan { Image, End, Broken };

int le16(const char* p) { return std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8; }

} // namespace

struct GifFrameReader::Impl {
    std::unique_ptr<QFile> ownFile;
    QIODevice* in = nullptr;
    QString name;
    QByteArray head; ///< "GIF89a", the screen descriptor and the global colour table
    QSize screen;
    QByteArray control; ///< the graphic control extension for the next image
    std::optional<RawImage> ahead;
    QString error;
    QString brokenReason;
    bool truncated = false;
    bool ended = false;
    bool growScreen = false;
    QSize returned; ///< the screen as of the frame last returned (the look-ahead may grow it)
    int framesRead = 0;

    bool fail(const QString& reason)
    {
        error = QStringLiteral("%1: %2").arg(name, reason);
        ended = true;
        return false;
    }

    int byte()
    {
        char c;
        return in->getChar(&c) ? int(std::uint8_t(c)) : -1;
    }

    bool bytes(QByteArray& out, int n)
    {
        const qsizetype at = out.size();
        out.resize(at + n);
        return in->read(out.data() + at, n) == n;
    }

    bool openDevice()
    {
        char start[13];
        if (in->read(start, 13) != 13
            || !(std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0))
            return fail(QStringLiteral("not a GIF file"));
        head = QByteArray("GIF89a") + QByteArray(start + 6, 7);
        const int flags = std::uint8_t(start[10]);
        if ((flags & 0x80) && !bytes(head, 3 * (2 << (flags & 7))))
            return fail(QStringLiteral("the file ends inside the global colour table"));
        screen = QSize(le16(start + 6), le16(start + 8));
        return screen.isEmpty() || screenFits();
    }

    /// The screen must be a picture this program can hold (the compositor allocates it).
    bool screenFits()
    {
        try {
            checkDimensions(screen.width(), screen.height());
        } catch (const ImageError& e) {
            return fail(QStringLiteral("logical screen: %1").arg(QString::fromStdString(e.what())));
        }
        return true;
    }

    /// Appends data sub-blocks up to the terminator; false when the file ends first.
    bool subBlocks(QByteArray* out)
    {
        char block[256];
        while (true) {
            const int n = byte();
            if (n < 0)
                return false;
            if (out)
                out->append(char(n));
            if (n == 0)
                return true;
            if (in->read(block, n) != n)
                return false;
            if (out)
                out->append(block, n);
        }
    }

    /// Walks the blocks up to the next image.
    Scan scan(RawImage& raw)
    {
        while (true) {
            const int introducer = byte();
            if (introducer < 0 || introducer == 0x3b)
                return Scan::End; // the trailer, or a file without one
            if (introducer == 0x21) {
                const int label = byte();
                if (label < 0) {
                    brokenReason = QStringLiteral("the file ends inside an extension");
                    return Scan::Broken;
                }
                QByteArray extension;
                extension.append(char(0x21)).append(char(label));
                if (!subBlocks(label == 0xf9 ? &extension : nullptr)) {
                    brokenReason = QStringLiteral("the file ends inside an extension");
                    return Scan::Broken;
                }
                if (label == 0xf9)
                    control = extension;
                continue;
            }
            if (introducer != 0x2c) {
                brokenReason = QStringLiteral("unknown block type 0x%1").arg(introducer, 2, 16, QLatin1Char('0'));
                return Scan::Broken;
            }
            QByteArray image(1, char(0x2c));
            if (!bytes(image, 9)) {
                brokenReason = QStringLiteral("the file ends inside an image descriptor");
                return Scan::Broken;
            }
            const char* desc = image.constData() + 1;
            raw.rect = QRect(le16(desc), le16(desc + 2), le16(desc + 4), le16(desc + 6));
            const int flags = std::uint8_t(desc[8]);
            if (((flags & 0x80) && !bytes(image, 3 * (2 << (flags & 7)))) || !bytes(image, 1)) {
                brokenReason = QStringLiteral("the file ends inside an image");
                return Scan::Broken;
            }
            raw.complete = subBlocks(&image);
            raw.delay = control.size() >= 6 && std::uint8_t(control[2]) >= 4 ? le16(control.constData() + 4) : 0;
            const bool past = raw.rect.right() >= screen.width() || raw.rect.bottom() >= screen.height();
            if (screen.width() <= 0 || screen.height() <= 0 || (growScreen && past && !raw.rect.isEmpty())) {
                // The first frame defines a screen left at 0 (as the frame decoder does); when
                // growing, any frame past the screen widens it.
                const QSize before = screen;
                screen = QSize(int(std::min<qint64>(std::max(screen.width(), raw.rect.right() + 1), kMaxDimension)),
                               int(std::min<qint64>(std::max(screen.height(), raw.rect.bottom() + 1), kMaxDimension)));
                if (!before.isEmpty()) {
                    try {
                        checkDimensions(screen.width(), screen.height());
                    } catch (const ImageError& e) {
                        brokenReason = QStringLiteral("an image makes the screen too large: %1").arg(QString::fromStdString(e.what()));
                        return Scan::Broken;
                    }
                }
                head[6] = char(screen.width() & 0xff);
                head[7] = char(screen.width() >> 8);
                head[8] = char(screen.height() & 0xff);
                head[9] = char(screen.height() >> 8);
            }
            raw.gif = head + control + image;
            if (raw.complete)
                raw.gif.append(char(0x3b));
            control.clear();
            return Scan::Image;
        }
    }

    bool outsideScreen(const QRect& r) const
    {
        return r.width() > 0 && r.height() > 0 && (r.left() >= screen.width() || r.top() >= screen.height());
    }
};

GifFrameReader::GifFrameReader() : d(std::make_unique<Impl>()) {}

GifFrameReader::~GifFrameReader() = default;

bool GifFrameReader::open(const QString& path)
{
    d = std::make_unique<Impl>();
    d->name = QDir::toNativeSeparators(path);
    d->ownFile = std::make_unique<QFile>(path);
    if (!d->ownFile->open(QIODevice::ReadOnly))
        return d->fail(d->ownFile->errorString());
    d->in = d->ownFile.get();
    d->growScreen = growScreen_;
    return d->openDevice();
}

bool GifFrameReader::open(QIODevice* device, const QString& name)
{
    d = std::make_unique<Impl>();
    d->name = name;
    d->in = device;
    d->growScreen = growScreen_;
    return d->openDevice();
}

QSize GifFrameReader::screenSize() const { return d->framesRead > 0 ? d->returned : d->screen; }

bool GifFrameReader::next(GifFrame& frame)
{
    if (d->ended || !d->in)
        return false;
    RawImage current;
    if (d->ahead) {
        current = std::move(*d->ahead);
        d->ahead.reset();
    } else {
        const Scan s = d->scan(current);
        if (s != Scan::Image) {
            if (d->framesRead == 0)
                return d->fail(s == Scan::End ? QStringLiteral("the file contains no image") : d->brokenReason);
            d->truncated = s == Scan::Broken;
            d->ended = true;
            return false;
        }
    }
    try {
        const QByteArray& bytes = current.gif;
        GifAnimation one = readGifAnimation(
            ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), 1);
        frame = std::move(one.frames.front());
    } catch (const ImageError& e) {
        if (d->framesRead == 0)
            return d->fail(QString::fromStdString(e.what()));
        d->truncated = true;
        d->ended = true;
        return false;
    }
    if (d->framesRead == 0 && !d->screenFits())
        return false;
    ++d->framesRead;
    d->returned = d->screen;
    if (!current.complete) {
        d->truncated = true;
        d->ended = true;
        return true;
    }
    // Images after this one that show nothing add their time to it.
    while (true) {
        RawImage following;
        const Scan s = d->scan(following);
        if (s == Scan::End) {
            d->ended = true;
            break;
        }
        if (s == Scan::Broken) {
            d->truncated = true;
            d->ended = true;
            break;
        }
        if (d->outsideScreen(following.rect)) {
            frame.delayCentiseconds += following.delay;
            continue;
        }
        d->ahead = std::move(following);
        break;
    }
    return true;
}

QString GifFrameReader::error() const { return d->error; }

bool GifFrameReader::truncated() const { return d->truncated; }

int GifFrameReader::framesRead() const { return d->framesRead; }

GifCompositor::GifCompositor(QSize screen, const QColor& background)
    : screen_(allocateImage(std::max(1, screen.width()), std::max(1, screen.height()), QImage::Format_BGR888)),
      background_(background.rgb())
{
    screen_.fill(background_);
}

const QImage& GifCompositor::draw(const GifFrame& frame)
{
    // What the frame before asked for once it has been seen.
    if (lastDisposal_ == 2) {
        for (int y = lastRect_.top(); y <= lastRect_.bottom(); ++y) {
            uchar* row = screen_.scanLine(y) + 3 * lastRect_.left();
            for (int x = 0; x < lastRect_.width(); ++x, row += 3) {
                row[0] = uchar(qBlue(background_));
                row[1] = uchar(qGreen(background_));
                row[2] = uchar(qRed(background_));
            }
        }
    } else if (lastDisposal_ == 3 && !saved_.isNull()) {
        for (int y = 0; y < saved_.height(); ++y)
            std::memcpy(screen_.scanLine(lastRect_.top() + y) + 3 * lastRect_.left(), saved_.constScanLine(y),
                        std::size_t(3 * saved_.width()));
    }
    saved_ = QImage();

    const QRect whole(frame.left, frame.top, frame.image.width(), frame.image.height());
    if (!whole.isEmpty() && !screen_.rect().contains(whole)) {
        QImage grown = allocateImage(std::max(screen_.width(), whole.right() + 1),
                                     std::max(screen_.height(), whole.bottom() + 1), QImage::Format_BGR888);
        grown.fill(background_);
        for (int y = 0; y < screen_.height(); ++y)
            std::memcpy(grown.scanLine(y), screen_.constScanLine(y), std::size_t(3 * screen_.width()));
        screen_ = std::move(grown);
    }
    const QRect rect = whole & screen_.rect();
    if (frame.disposal == 3 && !rect.isEmpty())
        saved_ = screen_.copy(rect);
    const QList<QRgb> table = frame.image.colorTable();
    for (int y = 0; y < rect.height(); ++y) {
        const uchar* src = frame.image.constScanLine(rect.top() - frame.top + y) + (rect.left() - frame.left);
        uchar* dst = screen_.scanLine(rect.top() + y) + 3 * rect.left();
        for (int x = 0; x < rect.width(); ++x, dst += 3) {
            const int i = src[x];
            if (i == frame.transparentIndex || i >= table.size())
                continue;
            const QRgb c = table[i];
            dst[0] = uchar(qBlue(c));
            dst[1] = uchar(qGreen(c));
            dst[2] = uchar(qRed(c));
        }
    }
    lastRect_ = rect;
    lastDisposal_ = frame.disposal;
    return screen_;
}

} // namespace fw::imaging
