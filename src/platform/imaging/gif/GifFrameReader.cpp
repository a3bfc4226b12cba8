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

/// What an image shows on the logical screen, known from its descriptor.
enum class Shows { Something, Empty, Outside };

/// One image of the file as a GIF of its own, with what is known of it before decoding.
struct RawImage {
    QByteArray gif;       ///< empty when the image shows nothing
    QRect rect;
    int number = 0;       ///< among the file's images, from 1
    int delay = 0;
    bool complete = true; ///< false when the file ends inside its data
    Shows shows = Shows::Something;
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
    int images = 0;     ///< images scanned so far
    int heldDelay = 0;  ///< of images that showed nothing before the first frame
    GifAdjustments adjustments;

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
        raw = RawImage{};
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
            raw.number = ++images;
            raw.complete = subBlocks(&image);
            raw.delay = control.size() >= 6 && std::uint8_t(control[2]) >= 4 ? le16(control.constData() + 4) : 0;
            if (raw.rect.isEmpty()) {
                raw.shows = Shows::Empty;
                control.clear();
                return Scan::Image;
            }
            const bool past = raw.rect.right() >= screen.width() || raw.rect.bottom() >= screen.height();
            const bool starts = raw.rect.left() < screen.width() && raw.rect.top() < screen.height();
            const qint64 right = std::max<qint64>(screen.width(), qint64(raw.rect.right()) + 1);
            const qint64 bottom = std::max<qint64>(screen.height(), qint64(raw.rect.bottom()) + 1);
            if (screen.width() <= 0 || screen.height() <= 0) {
                // The first frame defines a screen left at 0 (as the frame decoder does).
                setScreen(QSize(int(std::min<qint64>(right, kMaxDimension)),
                                int(std::min<qint64>(bottom, kMaxDimension))));
            } else if (growScreen && past && starts) {
                // When growing, a frame that starts on the screen and reaches past it widens
                // it, unless that would make a picture too large to hold: then the frame is
                // clipped as a viewer does. One wholly outside is passed over as viewers do.
                try {
                    checkDimensions(right, bottom);
                    setScreen(QSize(int(right), int(bottom)));
                } catch (const ImageError&) {
                }
            }
            if (raw.rect.left() >= screen.width() || raw.rect.top() >= screen.height()) {
                raw.shows = Shows::Outside;
                control.clear();
                return Scan::Image;
            }
            raw.gif = head + control + image;
            if (raw.complete)
                raw.gif.append(char(0x3b));
            control.clear();
            return Scan::Image;
        }
    }

    void setScreen(QSize size)
    {
        screen = size;
        head[6] = char(screen.width() & 0xff);
        head[7] = char(screen.width() >> 8);
        head[8] = char(screen.height() & 0xff);
        head[9] = char(screen.height() >> 8);
    }

    /// Notes an image that shows nothing.
    void skip(const RawImage& raw)
    {
        (raw.shows == Shows::Empty ? adjustments.empty : adjustments.outside).push_back(raw.number);
    }

    /// The next image that shows something; images before it that show nothing are noted and
    /// their time held for the frame before them (or the first frame).
    Scan nextShown(RawImage& raw)
    {
        while (true) {
            if (ahead) {
                raw = std::move(*ahead);
                ahead.reset();
            } else if (const Scan s = scan(raw); s != Scan::Image) {
                return s;
            }
            if (raw.shows == Shows::Something)
                return Scan::Image;
            skip(raw);
            heldDelay += raw.delay;
            if (!raw.complete) {
                brokenReason = QStringLiteral("the file ends inside the image data of frame %1").arg(raw.number);
                return Scan::Broken;
            }
        }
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
    if (const Scan s = d->nextShown(current); s != Scan::Image) {
        if (d->framesRead == 0) {
            if (s == Scan::Broken)
                return d->fail(d->brokenReason);
            if (!d->adjustments.empty.empty() || !d->adjustments.outside.empty())
                return d->fail(QStringLiteral("nothing to show: ")
                               + QString::fromStdString(d->adjustments.skippedReasons()));
            return d->fail(QStringLiteral("the file contains no image"));
        }
        d->truncated = s == Scan::Broken;
        d->ended = true;
        return false;
    }
    try {
        const QByteArray& bytes = current.gif;
        GifAnimation one = readGifAnimation(
            ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), 1);
        frame = std::move(one.frames.front());
        frame.number = current.number;
        if (frame.clipped)
            d->adjustments.clipped.push_back(current.number);
        // Time of images before the first frame that showed nothing.
        frame.delayCentiseconds += d->heldDelay;
        d->heldDelay = 0;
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
        if (following.shows != Shows::Something) {
            d->skip(following);
            frame.delayCentiseconds += following.delay;
            if (!following.complete) {
                d->truncated = true;
                d->ended = true;
                break;
            }
            continue;
        }
        d->ahead = std::move(following);
        break;
    }
    return true;
}

const GifAdjustments& GifFrameReader::adjustments() const { return d->adjustments; }

QString GifFrameReader::error() const { return d->error; }

bool GifFrameReader::truncated() const { return d->truncated; }

int GifFrameReader::framesRead() const { return d->framesRead; }

GifCompositor::GifCompositor(QSize screen, const QColor& background)
    : screen_(allocateImage(std::max(1, screen.width()), std::max(1, screen.height()), QImage::Format_BGR888)),
      background_(background.rgb())
{
    // A colour, not a raw value: fill(uint) lays a 24-bit value out red first, the reverse of
    // this format's byte order.
    screen_.fill(QColor::fromRgb(background_));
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
        grown.fill(QColor::fromRgb(background_));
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
