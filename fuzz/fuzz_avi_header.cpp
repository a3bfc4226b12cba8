/*
 * Wraps the input bytes in a read-only in-memory device and runs both the AVI frame counter and
 * the header reader on it. It aborts when a stream's type or handler is not four bytes, when a
 * format block exceeds kMaxFormatBlock or the input size, or when a non-empty block does not occur
 * verbatim in the input.
 */
#include "platform/media/avi/AviHeader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // fromRawData does not copy, so both readers work directly on the fuzzer's buffer.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    fw::media::aviVideoFrameCount(device);
    // Every stream header and format block read must lie inside the data.
    const fw::media::AviHeaderInfo info = fw::media::readAviHeader(device);
    for (const fw::media::AviStreamHeader& s : info.streams) {
        if (s.type.size() != 4 || s.handler.size() != 4 || s.format.size() > qsizetype(fw::media::kMaxFormatBlock)
            || s.format.size() > qsizetype(size))
            std::abort();
        if (!s.format.isEmpty() && bytes.indexOf(s.format) < 0)
            std::abort();
    }
    return 0;
}
