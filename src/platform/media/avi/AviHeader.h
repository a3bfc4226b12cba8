#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <vector>

namespace fw::media {

/// One stream of an AVI file as its header list describes it ("strl": "strh" then "strf").
struct AviStreamHeader {
    QByteArray type;          ///< fccType, four bytes: "vids", "auds", "txts", ...
    QByteArray handler;       ///< fccHandler, four bytes
    std::uint32_t scale = 0;  ///< dwScale
    std::uint32_t rate = 0;   ///< dwRate: rate / scale units a second
    std::uint32_t length = 0; ///< dwLength, in those units
    /// The stream format block ("strf") byte for byte: a BITMAPINFOHEADER for video, a
    /// WAVEFORMAT(EX) for sound. Empty when the stream has none, when the file ends inside it
    /// or when it claims more than kMaxFormatBlock bytes.
    QByteArray format;

    bool isVideo() const { return type == "vids"; }
    bool isAudio() const { return type == "auds"; }
};

/// What the header list ("hdrl") of an AVI file says about its streams.
struct AviHeaderInfo {
    bool isAvi = false;       ///< the data starts "RIFF" size "AVI "
    std::uint32_t riffSize = 0; ///< the first RIFF chunk's declared size (file size − 8 when whole)
    /// Streams in file order, which is also the order of libavformat's stream indices. A stream
    /// whose header the file does not hold whole ends the list.
    std::vector<AviStreamHeader> streams;

    /// Index of the first stream of that type, or -1.
    int firstOfType(const char type[4]) const;
};

/// Largest format block read (a WAVEFORMATEX with the largest extra data is 18 + 65535 bytes).
inline constexpr std::uint32_t kMaxFormatBlock = 18 + 65535;

/// Reads the stream headers of the AVI file in `device` (opened, random access). Every size
/// read from the file is checked against the data: a damaged or truncated header gives the
/// streams read whole before the damage, never a read outside the data.
AviHeaderInfo readAviHeader(QIODevice& device);
/// The same for a file; `isAvi` false when it cannot be opened.
AviHeaderInfo readAviHeader(const QString& path);

/// Length in frames of the first video stream ('vids') of the AVI file in `device`, read from
/// that stream's header (strh dwLength); 0 when the data is not an AVI file, holds no video
/// stream or is damaged. Every size read from the file is checked against the data.
std::uint32_t aviVideoFrameCount(QIODevice& device);

} // namespace fw::media
