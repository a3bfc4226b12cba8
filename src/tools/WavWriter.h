#pragma once

#include "ByteSink.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace fw::tools {

/// The media type offered on the WAV writer's input: the audio stream's format type and its
/// format block.
struct WavMediaType {
    /// The format type is WaveFormatEx: the block is an audio stream's WAVEFORMAT(EX), at least
    /// kMinWaveFormat bytes.
    bool waveFormatEx = false;
    QByteArray format; ///< the stream's format block, byte for byte
};

/// Size of the smallest wave format block (WAVEFORMAT: tag, channels, rate, bytes a second,
/// block alignment).
inline constexpr int kMinWaveFormat = 14;

/// What became of a sample or a header write.
enum class WavResult {
    Ok,
    Overflow,    ///< the byte positions would pass 4 GB − 1: the sample is refused
    WriteFailed, ///< the sink refused the bytes; errorString() says why
    NotStreaming ///< no input type was accepted
};

/// Turns an audio stream into a RIFF WAVE file without decoding it: every sample's bytes are
/// stored unchanged at the byte position it is stamped with, and when streaming stops the
/// header is written at the start of the file, with the lengths then known:
///
///   0       "RIFF"  D + H − 8 (file size − 8)  "WAVE"
///   12      "fmt "  F   the input's format block (F bytes) [one zero pad byte when F is odd]
///   H − 8   "data"  D
///   H       the samples' bytes in arrival order          H = F + 28 (+1 when F is odd)
///
/// The format block is the source's own, never rebuilt from decoded parameters. A
/// provisional header is written when streaming starts, so a file cut short by a crash still
/// reads (its data length then says "to the end of the file").
///
/// Threads: the streaming thread calls StartStreaming, Receive and StopStreaming, one at a
/// time; the sink is used only inside those calls. No lock of its own.
class WavWriter {
public:
    /// The data length a provisional header gives: the largest, read as "to the end".
    static constexpr std::uint32_t kProvisionalDataLength = 0xFFFFFFFFu;

    explicit WavWriter(ByteSink* sink) : sink_(sink) {}

    /// Accepts a type whose format type is WaveFormatEx, whatever its block holds.
    static bool CheckInputType(const WavMediaType& type) { return type.waveFormatEx; }
    /// Connects the input: keeps the type when CheckInputType accepts it.
    bool SetInputType(const WavMediaType& type);
    bool isConnected() const { return connected_; }

    /// Header size := H, data byte count := 0; writes the provisional header.
    WavResult StartStreaming();
    /// Stamps the sample with its byte range (Transform) and hands it to the sink at that
    /// position. On any failure the data byte count is put back, so the next sample is
    /// stamped at the same position and the header describes what reached the file.
    WavResult Receive(const char* data, std::uint32_t length);
    /// The stamp of a sample of `length` bytes: [start, stop) in the file. Overflow (nothing
    /// counted) when header size + data byte count + length passes 32 bits.
    WavResult Transform(std::uint32_t length, std::int64_t& start, std::int64_t& stop);
    /// Seeks the sink to 0 and writes the final header.
    WavResult StopStreaming();

    std::uint32_t dataByteCount() const { return dataBytes_; }
    std::uint32_t headerSize() const { return headerSize_; }
    /// Why the last sink operation failed.
    QString errorString() const { return error_; }

    /// The header for a format block and a data length (the layout above).
    static QByteArray header(const QByteArray& format, std::uint32_t dataLength);
    /// H for a format block of `formatSize` bytes.
    static std::uint32_t headerSizeFor(std::uint32_t formatSize) { return formatSize + 28 + (formatSize & 1); }

private:
    WavResult writeHeader(std::uint32_t dataLength);

    ByteSink* sink_;
    WavMediaType input_;
    bool connected_ = false;
    std::uint32_t dataBytes_ = 0;
    std::uint32_t headerSize_ = 0;
    QString error_;
};

} // namespace fw::tools
