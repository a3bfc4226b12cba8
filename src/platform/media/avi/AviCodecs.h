#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace fw::media {

/// Video codecs the AVI writer can use. Msvc is the default and the one every AVI export
/// of the program writes unless the user picks another.
enum class AviCodec {
    Msvc,         ///< Microsoft Video 1 (libavcodec's msvideo1), RGB555, tag "msvc"
    Mjpeg,        ///< Motion JPEG, tag "MJPG"
    Ffv1,         ///< FFV1, lossless, tag "FFV1"
    H264,         ///< H.264 (libx264 or libopenh264), tag "H264"; only when one is installed
    Uncompressed, ///< 24-bit bottom-up DIB rows (BI_RGB), no encoder
};

/// One entry of the codec list.
struct AviCodecInfo {
    AviCodec codec = AviCodec::Msvc;
    QString name;  ///< short name for command lines and settings: "msvc", "mjpeg", "ffv1", "h264", "raw"
    QString label; ///< text for a codec list, e.g. "Microsoft Video 1 (msvc)"
    bool lossless = false;
    /// Width and height must be multiples of this: 4 for msvc, 2 for the codecs that store
    /// chroma at half resolution (Motion JPEG, H.264; libswscale gets the last column of an
    /// odd width wrong there), else 1. Callers pad with padToMultiple().
    int sizeMultiple = 1;
};

/// Every codec this build of libavcodec can write, in the order a codec list shows them
/// (msvc first). Checked at run time: H.264 appears only when an H.264 encoder is installed.
/// Thread-safe.
std::vector<AviCodecInfo> availableAviCodecs();

/// The table entry of `codec`, whether or not it is available.
AviCodecInfo aviCodecInfo(AviCodec codec);

/// True when libavcodec here has an encoder for `codec`. Thread-safe.
bool aviCodecAvailable(AviCodec codec);

/// The codec a short name or four-character code names, without regard to case ("msvc",
/// "MSVC", "mjpeg", "MJPG", "ffv1", "h264", "raw", "uncompressed"); nothing when unknown.
std::optional<AviCodec> aviCodecFromName(const QString& name);

} // namespace fw::media
