/*
 * Reads RIFF chunk structure directly from bytes: readLe32 decodes size fields, and
 * aviStreamFormat and parseWav step from chunk to chunk using them.
 */
#include "support/RiffChunks.h"

namespace fw::test {

std::uint32_t readLe32(const QByteArray& bytes, std::int64_t at)
{
    // Reads that would run past the buffer give 0 rather than failing.
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    std::uint32_t v = 0;
    // Bytes are combined from the highest address down: 10 00 00 00 gives 16.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(bytes[qsizetype(at + i)]);
    return v;
}

AviStreamFormat aviStreamFormat(const QByteArray& avi, int stream)
{
    // Find the stream lists by their "LIST....strl" marks in the header area; the header list
    // ends where "movi" begins.
    AviStreamFormat result;
    // Restricting the search to the bytes before "movi" keeps "strl" inside stream data from being
    // mistaken for a stream list.
    const qsizetype movi = avi.indexOf("movi");
    const QByteArray head = movi > 0 ? avi.left(movi) : avi;
    qsizetype at = -1;
    for (int n = 0; n <= stream; ++n) {
        at = head.indexOf("strl", at + 1);
        if (at < 4 || head.mid(at - 8, 4) != "LIST")
            return result;
    }
    // The size field just before "strl" counts from "strl" itself, so the list ends at at + size.
    const std::int64_t listEnd = at - 4 + 4 + readLe32(head, at - 4);
    std::int64_t p = at + 4;
    while (p + 8 <= listEnd && p + 8 <= head.size()) {
        const QByteArray id = head.mid(qsizetype(p), 4);
        const std::uint32_t size = readLe32(head, p + 4);
        if (id == "strh")
            result.type = head.mid(qsizetype(p + 8), 4);
        if (id == "strf") {
            result.format = head.mid(qsizetype(p + 8), qsizetype(size));
            break;
        }
        // Chunk data is padded to an even length, so a 5-byte chunk advances by 14.
        p += 8 + size + (size & 1);
    }
    return result;
}

WavFile parseWav(const QByteArray& bytes)
{
    WavFile w;
    if (bytes.size() < 12 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE")
        return w;
    w.riff = true;
    w.riffSize = readLe32(bytes, 4);
    std::int64_t p = 12;
    while (p + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(qsizetype(p), 4);
        const std::uint32_t size = readLe32(bytes, p + 4);
        w.chunkIds << QString::fromLatin1(id);
        if (id == "fmt ") {
            w.fmt = bytes.mid(qsizetype(p + 8), qsizetype(size));
            w.fmtOffset = p + 8;
        } else if (id == "data") {
            w.dataSize = size;
            w.dataOffset = p + 8;
            // The sample slice is clamped to the bytes the file actually holds, so a truncated
            // file gives a shorter data rather than a read past the end.
            w.data = bytes.mid(qsizetype(p + 8), qsizetype(std::min<std::int64_t>(size, bytes.size() - p - 8)));
            break; // the samples run to the end; nothing is read past them
        }
        // Uses 64-bit arithmetic so a size near 4 GiB cannot wrap around; odd sizes skip their
        // padding byte.
        p += 8 + std::int64_t(size) + (size & 1);
    }
    return w;
}

} // namespace fw::test
