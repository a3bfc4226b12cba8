/*
 * Looks codecs up in one fixed table: by enum, by whether an encoder exists, and by short name or
 * alias.
 */
#include "AviCodecs.h"
#include "AviVideoEncoder.h"

#include <array>

namespace fw::media {

namespace {

const std::array<AviCodecInfo, 5>& table()
{
    // A function-local static is initialised once, even with concurrent callers.
    static const std::array<AviCodecInfo, 5> codecs{{
        {AviCodec::Msvc, QStringLiteral("msvc"), QStringLiteral("Microsoft Video 1 (msvc)"), false, 4},
        {AviCodec::Mjpeg, QStringLiteral("mjpeg"), QStringLiteral("Motion JPEG"), false, 2},
        {AviCodec::Ffv1, QStringLiteral("ffv1"), QStringLiteral("FFV1 (lossless)"), true, 1},
        {AviCodec::H264, QStringLiteral("h264"), QStringLiteral("H.264"), false, 2},
        {AviCodec::Uncompressed, QStringLiteral("raw"), QStringLiteral("Uncompressed"), true, 1},
    }};
    return codecs;
}

} // namespace

AviCodecInfo aviCodecInfo(AviCodec codec)
{
    for (const AviCodecInfo& info : table())
        if (info.codec == codec)
            return info;
    // A codec not in the table gets the first entry, msvc.
    return table().front();
}

bool aviCodecAvailable(AviCodec codec)
{
    // Uncompressed rows need no encoder, so that codec is always available.
    return codec == AviCodec::Uncompressed || findAviEncoder(codec) != nullptr;
}

std::vector<AviCodecInfo> availableAviCodecs()
{
    std::vector<AviCodecInfo> list;
    for (const AviCodecInfo& info : table())
        if (aviCodecAvailable(info.codec))
            list.push_back(info);
    return list;
}

std::optional<AviCodec> aviCodecFromName(const QString& name)
{
    // Names are trimmed and lower-cased first; table names are tried before the aliases below, so
    // "MJPG" matches through the "mjpg" alias.
    const QString n = name.trimmed().toLower();
    for (const AviCodecInfo& info : table())
        if (info.name == n)
            return info.codec;
    if (n == QLatin1String("mjpg") || n == QLatin1String("motion jpeg"))
        return AviCodec::Mjpeg;
    if (n == QLatin1String("msvideo1") || n == QLatin1String("cram"))
        return AviCodec::Msvc;
    if (n == QLatin1String("avc") || n == QLatin1String("h.264") || n == QLatin1String("x264"))
        return AviCodec::H264;
    if (n == QLatin1String("uncompressed") || n == QLatin1String("rawvideo") || n == QLatin1String("dib"))
        return AviCodec::Uncompressed;
    return std::nullopt;
}

} // namespace fw::media
