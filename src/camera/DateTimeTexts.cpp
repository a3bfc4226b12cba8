/*
 * Builds the camera windows' date and time texts from one locale and one clock. The date uses the
 * locale's short format as it stands, and the time uses the long format with its time-zone fields
 * removed. Once useDotSeparators has been called, each format also has its separators turned into
 * dots. Every text is formatted through the stored locale, and now() asks the stored clock.
 */
#include "DateTimeTexts.h"

namespace fw::camera {

DateTimeTexts::DateTimeTexts(QLocale locale, Clock clock) : locale_(std::move(locale)), clock_(std::move(clock)) {}

// Walks the format one character at a time and tracks single quotes, so the letters of quoted
// literal text are never taken for fields. Each unquoted run of "t" is skipped whole, and any
// blanks already written before it are chopped off. Example: "HH:mm:ss t" gives "HH:mm:ss" with no
// trailing blank.
QString DateTimeTexts::withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
                ++i;
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            continue;
        }
        out += c;
    }
    // Trimming removes the blank that followed a time-zone field at the very start. Example: "t
    // HH:mm" leaves " HH:mm", which becomes "HH:mm".
    return out.trimmed();
}

QString DateTimeTexts::withDots(const QString& format, const QString& separators)
{
    QString out = format;
    bool quoted = false;
    // Changes the copy in place. The quote toggle keeps separators inside quoted literal text
    // unchanged.
    for (QChar& c : out) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && separators.contains(c))
            c = QLatin1Char('.');
    }
    return out;
}

QString DateTimeTexts::dateFormat() const
{
    const QString f = locale_.dateFormat(QLocale::ShortFormat);
    return dots_ ? withDots(f, QStringLiteral("/-")) : f;
}

QString DateTimeTexts::timeFormat() const
{
    const QString f = withoutTimeZone(locale_.timeFormat(QLocale::LongFormat));
    return dots_ ? withDots(f, QStringLiteral(":")) : f;
}

QString DateTimeTexts::dateText(const QDateTime& t) const { return locale_.toString(t.date(), dateFormat()); }

QString DateTimeTexts::timeText(const QDateTime& t) const { return locale_.toString(t.time(), timeFormat()); }

QString DateTimeTexts::dateTimeText(const QDateTime& t) const
{
    if (t.time() == QTime(0, 0))
        return dateText(t);
    return dateText(t) + QLatin1Char(' ') + timeText(t);
}

} // namespace fw::camera
