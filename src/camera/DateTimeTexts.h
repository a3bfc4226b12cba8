#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

namespace fw::camera {

/// The date and time texts of the camera windows: the locale's short date format and long
/// time format (without the time-zone field Qt's long format ends with). After the camera
/// window is first shown, "." replaces the date separators ("/", "-") and the time separator
/// (":") for the rest of the run, in every window that uses this object, so the texts can be
/// parts of file names.
///
///     en_US   7/5/24  1:02:03 PM   ->  7.5.24  1.02.03 PM
///     de_DE   05.07.24  13:02:03   ->  (already dots)
///     C       5 Jul 2024  13:02:03 ->  5 Jul 2024  13.02.03
///
/// In the C locale (no LANG set) Qt's short date format is "d MMM yyyy": its separators are
/// blanks, which stay; only the time's colons become dots.
///
/// One object per run, made by the main window and passed to both camera windows (no global).
/// The clock is injected so tests can pin it. User-interface thread only.
class DateTimeTexts {
public:
    using Clock = std::function<QDateTime()>;

    explicit DateTimeTexts(QLocale locale = QLocale::system(), Clock clock = &QDateTime::currentDateTime);

    QDateTime now() const { return clock_(); }

    /// From now on "." is the date and time separator (idempotent; never undone).
    void useDotSeparators() { dots_ = true; }
    bool dotSeparators() const { return dots_; }

    QString dateFormat() const;
    QString timeFormat() const;

    /// The date in the short date format.
    QString dateText(const QDateTime& t) const;
    /// The time in the long time format.
    QString timeText(const QDateTime& t) const;
    /// Date, one blank, time; the time is left out at exactly midnight (00:00:00.000).
    QString dateTimeText(const QDateTime& t) const;

    /// A Qt date/time format without its time-zone fields ("t") and the blanks before them.
    static QString withoutTimeZone(const QString& format);
    /// `format` with every unquoted character of `separators` replaced by ".".
    static QString withDots(const QString& format, const QString& separators);

private:
    QLocale locale_;
    Clock clock_;
    bool dots_ = false;
};

} // namespace fw::camera
