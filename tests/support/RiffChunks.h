#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>

namespace fw::test {

/// A small RIFF reader of the tests' own, kept apart from the program's so that each checks
/// the other.

/// The format block ("strf") of the stream list number `stream` (0-based) of an AVI file, and
/// that stream's type ("vids", "auds"); empty when absent.
struct AviStreamFormat {
    QByteArray type;
    QByteArray format;
};
AviStreamFormat aviStreamFormat(const QByteArray& avi, int stream);

/// The chunks of a RIFF WAVE file, in order.
struct WavFile {
    bool riff = false;          ///< starts "RIFF" .... "WAVE"
    std::uint32_t riffSize = 0; ///< the RIFF chunk's size field
    QStringList chunkIds;       ///< top-level chunk ids in order ("fmt ", "data")
    QByteArray fmt;             ///< the "fmt " chunk's data
    std::int64_t fmtOffset = -1;
    std::uint32_t dataSize = 0; ///< the "data" chunk's size field
    std::int64_t dataOffset = -1; ///< where the samples start
    QByteArray data;            ///< the samples (as many as the file holds, up to dataSize)
};
WavFile parseWav(const QByteArray& bytes);

std::uint32_t readLe32(const QByteArray& bytes, std::int64_t at);

} // namespace fw::test
