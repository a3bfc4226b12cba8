/*
 * Queries and configures a Video-for-Linux device node through ioctls, each sent through xioctl.
 * The device checks that the node captures video, lists its formats with frame sizes and rates,
 * its inputs and its controls (menu items included), and reads or changes the current input,
 * control values and capture mode. V4l2Device keeps one descriptor, fd_, which is -1 while closed;
 * every query returns an empty or default result in that state. describe() opens its own
 * short-lived descriptor, so it works whether the device is open or not. Free helpers list the
 * /dev nodes in numeric order, test capability bits, turn version and fourcc codes into text, and
 * snap a wanted size to one a format offers. Failure reasons are lower-case strerror texts.
 */
#include "V4l2Device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fw::media {

namespace {

/// ioctl that retries when a signal interrupts it.
int xioctl(int fd, unsigned long request, void* arg)
{
    // EINTR only means a signal arrived before the driver answered, so the same request is sent
    // again; any other failure is returned with errno left as the driver set it.
    int rc;
    do {
        rc = ::ioctl(fd, request, arg);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

QString cText(const std::uint8_t* bytes, std::size_t size)
{
    // strnlen stops at the array's end, so a driver field that fills the whole array without a
    // terminating zero is still read within bounds.
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes), int(strnlen(reinterpret_cast<const char*>(bytes), size)))
        .trimmed();
}

std::vector<double> frameRates(int fd, std::uint32_t pixelFormat, QSize size)
{
    std::vector<double> rates;
    v4l2_frmivalenum ival{};
    ival.pixel_format = pixelFormat;
    ival.width = std::uint32_t(size.width());
    ival.height = std::uint32_t(size.height());
    // Enumeration ends when the driver rejects the next index. Each interval is seconds per frame,
    // so a discrete 1/30 becomes a rate of 30.
    for (ival.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0; ++ival.index) {
        if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (ival.discrete.numerator > 0)
                rates.push_back(double(ival.discrete.denominator) / ival.discrete.numerator);
        } else {
            // Stepwise or continuous: the fastest and the slowest.
            if (ival.stepwise.min.numerator > 0)
                rates.push_back(double(ival.stepwise.min.denominator) / ival.stepwise.min.numerator);
            if (ival.stepwise.max.numerator > 0)
                rates.push_back(double(ival.stepwise.max.denominator) / ival.stepwise.max.numerator);
            // A stepwise or continuous range is reported only at index 0, so asking for further
            // indexes has no use. Zero numerators are skipped to avoid a division by zero.
            break;
        }
    }
    // Rates are sorted fastest first, and equal rates collapse to one. For example, the intervals
    // 1/30, 1/15 and 1/30 give [30, 15].
    std::sort(rates.begin(), rates.end(), std::greater<>());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

std::uint32_t fourccCode(const QString& text)
{
    // The text is padded with spaces or cut to exactly four bytes, so "Y8" becomes "Y8  " and no
    // read past b[3] can happen.
    const QByteArray b = text.toLatin1().leftJustified(4, ' ', true);
    return v4l2_fourcc(b[0], b[1], b[2], b[3]);
}

} // namespace

QStringList videoNodes(const QString& devDir)
{
    static const QRegularExpression pattern(QStringLiteral("^video(\\d+)$"));
    std::vector<std::pair<long, QString>> found;
    // QDir::System is needed because device nodes are not regular files, and QDir lists them only
    // with that flag.
    for (const QString& name : QDir(devDir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch())
            found.emplace_back(m.captured(1).toLong(), QDir(devDir).filePath(name));
    }
    // Pairs sort by node number first, so video10 comes after video2, where a plain text sort
    // would put it before.
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& [number, path] : found)
        out << path;
    return out;
}

bool capturesVideo(std::uint32_t capabilities, std::uint32_t deviceCaps)
{
    // When V4L2_CAP_DEVICE_CAPS is set, `capabilities` covers the whole physical device and
    // `deviceCaps` covers this node alone. The node needs capture and at least one I/O method,
    // streaming or read/write.
    const std::uint32_t caps = (capabilities & V4L2_CAP_DEVICE_CAPS) ? deviceCaps : capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING || caps & V4L2_CAP_READWRITE);
}

QString versionText(std::uint32_t version)
{
    // One byte per part, most significant first: 0x00060100 gives "6.1.0".
    return QStringLiteral("%1.%2.%3").arg((version >> 16) & 0xff).arg((version >> 8) & 0xff).arg(version & 0xff);
}

QString fourccText(std::uint32_t fourcc)
{
    QString out;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte is the first character; any byte that is not printable ASCII shows as
        // '?'.
        const char c = char((fourcc >> (8 * i)) & 0xff);
        out += c >= 32 && c < 127 ? QChar::fromLatin1(c) : QLatin1Char('?');
    }
    return out;
}

QSize nearestSize(const CameraFormat& format, QSize wanted)
{
    // With no discrete sizes, the format is a range: an invalid maximum means no known range, so
    // the wish passes unchanged; otherwise each side is clamped to the range.
    if (format.sizes.empty()) {
        if (!format.maximum.isValid())
            return wanted;
        return wanted.expandedTo(format.minimum).boundedTo(format.maximum);
    }
    std::optional<QSize> best;
    QSize largest;
    for (const CameraFrameSize& s : format.sizes) {
        const QSize z = s.size;
        if (qint64(z.width()) * z.height() > qint64(largest.width()) * largest.height())
            largest = z;
        // Among offered sizes that cover `wanted` on both sides, the smallest area wins. With
        // 640x480, 1280x720 and 1920x1080 offered, 1000x600 gives 1280x720, and 4000x3000, which
        // none cover, gives the largest, 1920x1080.
        if (z.width() >= wanted.width() && z.height() >= wanted.height()
            && (!best || qint64(z.width()) * z.height() < qint64(best->width()) * best->height()))
            best = z;
    }
    return best ? *best : largest;
}

V4l2Device::~V4l2Device() { close(); }

bool V4l2Device::open(const QString& node, QString& error)
{
    close();
    // O_NONBLOCK keeps open() from waiting on a busy device, and O_CLOEXEC keeps child processes
    // from inheriting the descriptor.
    fd_ = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        // The reason is lower-cased because callers put it mid-sentence, as in "...: permission
        // denied."
        error = QString::fromLocal8Bit(std::strerror(errno)).toLower();
        return false;
    }
    v4l2_capability cap{};
    if (xioctl(fd_, VIDIOC_QUERYCAP, &cap) < 0 || !capturesVideo(cap.capabilities, cap.device_caps)) {
        error = QStringLiteral("it is not a video capture device");
        // The descriptor is closed again, so a node that is not a camera leaves the device closed.
        close();
        return false;
    }
    return true;
}

void V4l2Device::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<CameraDevice> V4l2Device::describe(const QString& node) const
{
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability cap{};
    const bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && capturesVideo(cap.capabilities, cap.device_caps);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    CameraDevice d;
    d.id = node;
    d.name = cText(cap.card, sizeof cap.card);
    // When the driver reports an empty card name, the node's file name, such as "video0", stands
    // in.
    if (d.name.isEmpty())
        d.name = QFileInfo(node).fileName();
    d.version = versionText(cap.version);
    return d;
}

std::vector<CameraFormat> V4l2Device::formats() const
{
    std::vector<CameraFormat> out;
    if (fd_ < 0)
        return out;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; xioctl(fd_, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        CameraFormat f;
        f.fourcc = fourccText(desc.pixelformat);
        f.name = cText(desc.description, sizeof desc.description);
        v4l2_frmsizeenum size{};
        size.pixel_format = desc.pixelformat;
        // Each discrete size gets its own list of frame rates. A stepwise or continuous entry only
        // stores the range and ends the walk.
        for (size.index = 0; xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const QSize s(int(size.discrete.width), int(size.discrete.height));
                f.sizes.push_back({s, frameRates(fd_, desc.pixelformat, s)});
            } else {
                f.minimum = QSize(int(size.stepwise.min_width), int(size.stepwise.min_height));
                f.maximum = QSize(int(size.stepwise.max_width), int(size.stepwise.max_height));
                break;
            }
        }
        // For discrete formats, minimum and maximum are the smallest and largest offered sizes by
        // area, so every format carries a range.
        if (!f.sizes.empty()) {
            f.minimum = f.maximum = f.sizes.front().size;
            for (const CameraFrameSize& s : f.sizes) {
                if (qint64(s.size.width()) * s.size.height() < qint64(f.minimum.width()) * f.minimum.height())
                    f.minimum = s.size;
                if (qint64(s.size.width()) * s.size.height() > qint64(f.maximum.width()) * f.maximum.height())
                    f.maximum = s.size;
            }
        }
        out.push_back(std::move(f));
    }
    return out;
}

QStringList V4l2Device::inputs() const
{
    QStringList out;
    if (fd_ < 0)
        return out;
    v4l2_input input{};
    for (input.index = 0; xioctl(fd_, VIDIOC_ENUMINPUT, &input) == 0; ++input.index)
        out << cText(input.name, sizeof input.name);
    return out;
}

int V4l2Device::currentInput() const
{
    int index = 0;
    if (fd_ < 0 || xioctl(fd_, VIDIOC_G_INPUT, &index) < 0)
        return 0;
    return index;
}

bool V4l2Device::setInput(int index, QString& error)
{
    if (fd_ < 0 || xioctl(fd_, VIDIOC_S_INPUT, &index) < 0) {
        error = fd_ < 0 ? QStringLiteral("the device is not open") : QString::fromLocal8Bit(std::strerror(errno)).toLower();
        return false;
    }
    return true;
}

std::vector<CameraControl> V4l2Device::controls() const
{
    std::vector<CameraControl> out;
    if (fd_ < 0)
        return out;
    v4l2_queryctrl q{};
    // With V4L2_CTRL_FLAG_NEXT_CTRL, each query returns the first control after q.id. The returned
    // id is saved, then the flag is set on it again to continue the walk, which ends when the
    // driver rejects the query.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (xioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0) {
        const std::uint32_t id = q.id;
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        // Disabled controls and the headers that only group controls into classes are left out.
        if (q.flags & V4L2_CTRL_FLAG_DISABLED || q.type == V4L2_CTRL_TYPE_CTRL_CLASS)
            continue;
        CameraControl c;
        c.id = id;
        c.name = cText(q.name, sizeof q.name);
        c.minimum = q.minimum;
        c.maximum = q.maximum;
        c.step = std::max(1, q.step);
        c.defaultValue = q.default_value;
        // Grabbed controls count as read-only, because the driver refuses changes to them while it
        // uses them.
        c.readOnly = q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED);
        switch (q.type) {
        case V4L2_CTRL_TYPE_INTEGER:
            c.kind = CameraControl::Kind::Integer;
            break;
        case V4L2_CTRL_TYPE_BOOLEAN:
            c.kind = CameraControl::Kind::Boolean;
            break;
        case V4L2_CTRL_TYPE_BUTTON:
            c.kind = CameraControl::Kind::Button;
            break;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU: {
            c.kind = CameraControl::Kind::Menu;
            v4l2_querymenu m{};
            m.id = id;
            // Every index from minimum to maximum is queried; indexes the driver does not offer
            // fail and are skipped, so the items can have gaps. An integer menu shows each item's
            // number as its text.
            for (int i = q.minimum; i <= q.maximum; ++i) {
                m.index = std::uint32_t(i);
                if (xioctl(fd_, VIDIOC_QUERYMENU, &m) == 0)
                    c.items.emplace_back(i, q.type == V4L2_CTRL_TYPE_MENU ? cText(m.name, sizeof m.name)
                                                                          : QString::number(qlonglong(m.value)));
            }
            break;
        }
        default:
            continue; // 64-bit, string and compound controls have no simple editor
        }
        v4l2_control v{};
        v.id = id;
        // A button has no value to read, and a failed read also falls back to the driver's default
        // value.
        if (c.kind != CameraControl::Kind::Button && xioctl(fd_, VIDIOC_G_CTRL, &v) == 0)
            c.value = v.value;
        else
            c.value = c.defaultValue;
        out.push_back(std::move(c));
    }
    return out;
}

bool V4l2Device::setControl(std::uint32_t id, int value, QString& error)
{
    v4l2_control v{};
    v.id = id;
    v.value = value;
    if (fd_ < 0 || xioctl(fd_, VIDIOC_S_CTRL, &v) < 0) {
        error = fd_ < 0 ? QStringLiteral("the device is not open") : QString::fromLocal8Bit(std::strerror(errno)).toLower();
        return false;
    }
    return true;
}

CaptureMode V4l2Device::currentMode() const
{
    CaptureMode mode;
    if (fd_ < 0)
        return mode;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_G_FMT, &fmt) == 0) {
        mode.fourcc = fourccText(fmt.fmt.pix.pixelformat);
        mode.size = QSize(int(fmt.fmt.pix.width), int(fmt.fmt.pix.height));
        // formats() runs the full enumeration just to find the format's description. When no
        // description matches, the fourcc text serves as the name.
        for (const CameraFormat& f : formats())
            if (f.fourcc == mode.fourcc)
                mode.formatName = f.name;
        if (mode.formatName.isEmpty())
            mode.formatName = mode.fourcc;
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // timeperframe is seconds per frame, so 1/30 gives 30. A zero numerator leaves the rate at its
    // default.
    if (xioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
        mode.rate = double(parm.parm.capture.timeperframe.denominator) / parm.parm.capture.timeperframe.numerator;
    return mode;
}

std::optional<QSize> V4l2Device::trySize(const QString& fourcc, QSize size) const
{
    if (fd_ < 0)
        return std::nullopt;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.pixelformat = fourccCode(fourcc);
    // Sides are raised to at least 1 before the request. The driver answers with the size it would
    // actually use, and nothing on the device changes.
    fmt.fmt.pix.width = std::uint32_t(std::max(size.width(), 1));
    fmt.fmt.pix.height = std::uint32_t(std::max(size.height(), 1));
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(fd_, VIDIOC_TRY_FMT, &fmt) < 0)
        return std::nullopt;
    return QSize(int(fmt.fmt.pix.width), int(fmt.fmt.pix.height));
}

} // namespace fw::media
