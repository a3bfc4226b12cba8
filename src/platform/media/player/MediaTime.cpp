/*
 * Formats 100-ns media times as text, truncating each field rather than rounding.
 */
#include "MediaTime.h"

namespace fw::media {

QString FormatHMS(MediaTime t)
{
    const std::int64_t s = t / kUnitsPerSecond;
    const std::int64_t h = s / 3600;
    // Minutes come from the whole-minute total less the hours: 7384 s gives h 2, m 123 - 120 = 3,
    // sec 4, so "2:03:04".
    const std::int64_t m = s / 60 - 60 * h;
    const std::int64_t sec = s - 3600 * h - 60 * m;
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(sec, 2, 10, QLatin1Char('0'));
}

QString FormatStamp(MediaTime t)
{
    // 100'000 units make one hundredth of a second, and every field below is derived from this
    // count.
    const std::int64_t h100 = t / 100'000;
    const std::int64_t h = h100 / 360'000;
    const std::int64_t m = h100 / 6'000 - 60 * h;
    const std::int64_t s = h100 / 100 - 3600 * h - 60 * m;
    const std::int64_t f = h100 - 360'000 * h - 6'000 * m - 100 * s;
    return QStringLiteral("%1.%2.%3,%4")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(f, 2, 10, QLatin1Char('0'));
}

} // namespace fw::media
