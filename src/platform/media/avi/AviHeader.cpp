#include "AviHeader.h"
#include "platform/media/player/MediaPlayer.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace fw::media {

namespace {

/// Chunks visited before giving up, so a damaged file full of tiny chunks cannot hold us.
constexpr int kMaxChunks = 100000;
/// Bytes of the stream header we need: fccType, fccHandler, dwFlags, wPriority, wLanguage,
/// dwInitialFrames, dwScale, dwRate, dwStart, dwLength.
constexpr int kStrhNeeded = 36;

std::uint32_t le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

bool readAt(QIODevice& device, qint64 offset, char* out, qint64 length)
{
    return device.seek(offset) && device.read(out, length) == length;
}

/// Walks the chunks of [begin, end) in order: `visit(id, dataOffset, dataEnd)` sees each one
/// (dataEnd clamped to `end`) and returns false to stop. Returns false when the data ran out
/// or the chunk budget did.
template <typename Visit>
bool eachChunk(QIODevice& device, qint64 begin, qint64 end, int& budget, Visit visit)
{
    qint64 at = begin;
    while (at + 8 <= end) {
        if (--budget < 0)
            return false;
        char header[8];
        if (!readAt(device, at, header, 8))
            return false;
        const std::uint32_t size = le32(header + 4);
        const qint64 data = at + 8;
        if (!visit(header, data, std::min<qint64>(data + qint64(size), end)))
            return true;
        at = data + qint64(size) + (size & 1); // chunks are padded to an even size
    }
    return true;
}

bool isList(const char* id, QIODevice& device, qint64 data, qint64 dataEnd, const char* type)
{
    char t[4];
    return std::memcmp(id, "LIST", 4) == 0 && dataEnd - data >= 4 && readAt(device, data, t, 4)
           && std::memcmp(t, type, 4) == 0;
}

enum class StreamRead { Whole, Damaged };

/// Reads one "strl" list: its first "strh" and the first "strf" after it.
StreamRead readStream(QIODevice& device, qint64 begin, qint64 end, int& budget, AviStreamHeader& stream)
{
    bool haveHeader = false;
    bool damaged = false;
    const bool walked = eachChunk(device, begin, end, budget, [&](const char* id, qint64 data, qint64 dataEnd) {
        const std::uint32_t declared = le32(id + 4);
        if (!haveHeader) {
            if (std::memcmp(id, "strh", 4) != 0)
                return true;
            char strh[kStrhNeeded];
            if (declared < kStrhNeeded || dataEnd - data < kStrhNeeded || !readAt(device, data, strh, kStrhNeeded)) {
                damaged = true;
                return false;
            }
            stream.type = QByteArray(strh, 4);
            stream.handler = QByteArray(strh + 4, 4);
            stream.scale = le32(strh + 20);
            stream.rate = le32(strh + 24);
            stream.length = le32(strh + 32);
            haveHeader = true;
            return true;
        }
        if (std::memcmp(id, "strf", 4) != 0)
            return true;
        // The block only when the file holds all of it: a cut one would describe the wrong format.
        if (declared <= kMaxFormatBlock && dataEnd - data == qint64(declared)) {
            QByteArray block(qsizetype(declared), Qt::Uninitialized);
            if (readAt(device, data, block.data(), declared))
                stream.format = block;
        }
        return false;
    });
    return haveHeader && !damaged && walked ? StreamRead::Whole : StreamRead::Damaged;
}

} // namespace

int AviHeaderInfo::firstOfType(const char type[4]) const
{
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].type == QByteArray(type, 4))
            return int(i);
    return -1;
}

AviHeaderInfo readAviHeader(QIODevice& device)
{
    AviHeaderInfo info;
    if (!device.isOpen() || device.isSequential())
        return info;
    char riff[12];
    if (!readAt(device, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "AVI ", 4) != 0)
        return info;
    info.isAvi = true;
    info.riffSize = le32(riff + 4);
    const qint64 end = std::min<qint64>(8 + qint64(info.riffSize), device.size());
    int budget = kMaxChunks;
    eachChunk(device, 12, end, budget, [&](const char* id, qint64 data, qint64 dataEnd) {
        if (isList(id, device, data, dataEnd, "movi"))
            return false; // the headers come before the data
        if (!isList(id, device, data, dataEnd, "hdrl"))
            return true;
        // Only the first header list describes the streams.
        eachChunk(device, data + 4, dataEnd, budget, [&](const char* child, qint64 childData, qint64 childEnd) {
            if (!isList(child, device, childData, childEnd, "strl"))
                return true;
            AviStreamHeader stream;
            const StreamRead read = readStream(device, childData + 4, childEnd, budget, stream);
            if (!stream.type.isEmpty())
                info.streams.push_back(stream);
            return read == StreamRead::Whole;
        });
        return false;
    });
    return info;
}

AviHeaderInfo readAviHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readAviHeader(static_cast<QIODevice&>(file));
}

std::uint32_t aviVideoFrameCount(QIODevice& device)
{
    const AviHeaderInfo info = readAviHeader(device);
    const int video = info.firstOfType("vids");
    return video < 0 ? 0 : info.streams[size_t(video)].length;
}

std::uint32_t aviVideoFrameCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return aviVideoFrameCount(static_cast<QIODevice&>(file));
}

} // namespace fw::media
