/*
 * Writes a WAVE file in three stages on a seekable sink. StartStreaming writes a header with the
 * provisional length, Receive writes each sample at the offset Transform gives it, and
 * StopStreaming rewrites the header in place with the final count. SetInputType must succeed
 * first, or each stage returns NotStreaming. dataBytes_ is the only running counter.
 */
#include "WavWriter.h"

#include <algorithm>
#include <limits>

namespace fw::tools {

namespace {

void putLe32(QByteArray& out, std::uint32_t v)
{
    // Writes little-endian byte by byte whatever the host order: 0x12345678 becomes 78 56 34 12.
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    out.append(b, 4);
}

} // namespace

bool WavWriter::SetInputType(const WavMediaType& type)
{
    if (!CheckInputType(type))
        return false;
    input_ = type;
    connected_ = true;
    return true;
}

QByteArray WavWriter::header(const QByteArray& format, std::uint32_t dataLength)
{
    const auto formatSize = std::uint32_t(format.size());
    const std::uint32_t size = headerSizeFor(formatSize);
    QByteArray h;
    h.reserve(qsizetype(size));
    h.append("RIFF", 4);
    // Held at 32 bits: only the provisional length comes near it, and it means "unknown".
    putLe32(h, std::uint32_t(std::min<std::uint64_t>(std::uint64_t(dataLength) + size - 8, 0xFFFFFFFFu)));
    h.append("WAVE", 4);
    h.append("fmt ", 4);
    putLe32(h, formatSize);
    h.append(format);
    if (formatSize & 1)
        h.append('\0'); // RIFF chunks start on even offsets; readers look for "data" there
    h.append("data", 4);
    putLe32(h, dataLength);
    return h;
}

WavResult WavWriter::writeHeader(std::uint32_t dataLength)
{
    const QByteArray h = header(input_.format, dataLength);
    // Seeks only when not already at 0. A failed seek or write keeps the sink's message for
    // errorString.
    if ((sink_->pos() != 0 && !sink_->seek(0)) || !sink_->write(h.constData(), h.size())) {
        error_ = sink_->errorString();
        return WavResult::WriteFailed;
    }
    return WavResult::Ok;
}

WavResult WavWriter::StartStreaming()
{
    if (!connected_)
        return WavResult::NotStreaming;
    // H is fixed once from the format size, so every sample's offset and the final header agree; F
    // = 18 gives H = 46.
    headerSize_ = headerSizeFor(std::uint32_t(input_.format.size()));
    dataBytes_ = 0;
    return writeHeader(kProvisionalDataLength);
}

WavResult WavWriter::Transform(std::uint32_t length, std::int64_t& start, std::int64_t& stop)
{
    const std::uint64_t end = std::uint64_t(headerSize_) + dataBytes_ + length;
    // The check is done in 64 bits before anything is counted. For example, H = 44, D =
    // 4,294,967,200 and length 100 give 4,294,967,344, which exceeds the maximum and is refused.
    if (end > std::numeric_limits<std::uint32_t>::max())
        return WavResult::Overflow;
    start = std::int64_t(headerSize_) + dataBytes_;
    stop = start + length;
    dataBytes_ += length;
    return WavResult::Ok;
}

WavResult WavWriter::Receive(const char* data, std::uint32_t length)
{
    if (!connected_)
        return WavResult::NotStreaming;
    // Saved so that bytes Transform already counted can be taken back when the sink fails.
    const std::uint32_t remembered = dataBytes_;
    std::int64_t start = 0, stop = 0;
    WavResult result = Transform(length, start, stop);
    if (result == WavResult::Ok) {
        // The file writer's part: the bytes go to the offset they are stamped with.
        if ((sink_->pos() != start && !sink_->seek(start)) || !sink_->write(data, stop - start)) {
            error_ = sink_->errorString();
            result = WavResult::WriteFailed;
        }
    }
    if (result != WavResult::Ok)
        dataBytes_ = remembered;
    return result;
}

WavResult WavWriter::StopStreaming()
{
    if (!connected_)
        return WavResult::NotStreaming;
    // The sink is left just after the header, not at the end of the data.
    return writeHeader(dataBytes_);
}

} // namespace fw::tools
