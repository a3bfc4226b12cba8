/*
 * Tests DateTimeTexts, which formats a date and a time with a locale and a clock passed to its
 * constructor, and can switch its separators to dots. pinned() fixes the clock at 13:02:03.450 on
 * 5 July 2024, so now() gives the same result on every run. The checks cover each locale's short
 * formats with no time-zone field, their dotted forms, and dateTimeText dropping the time at exact
 * midnight. They also cover the static format helpers, which leave quoted literal text alone.
 */
#include "camera/DateTimeTexts.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using fw::camera::DateTimeTexts;

namespace {

// The 450 ms never shows in the expected texts, because the time formats stop at seconds.
const QDateTime kAfternoon(QDate(2024, 7, 5), QTime(13, 2, 3, 450));

DateTimeTexts pinned(const char* locale, const QDateTime& when = kAfternoon)
{
    // The lambda captures when by value, so each instance keeps its own fixed time.
    return DateTimeTexts(QLocale(QString::fromLatin1(locale)), [when] { return when; });
}

} // namespace

TEST(DateTimeTexts, LocaleTextsBeforeAndAfterTheSeparatorsBecomeDots)
{
    struct Case {
        const char* locale;
        const char* date;
        const char* time;
        const char* dottedDate;
        const char* dottedTime;
    };
    const Case cases[] = {
        {"en_US", "7/5/24", "1:02:03 PM", "7.5.24", "1.02.03 PM"},
        {"en_GB", "05/07/2024", "13:02:03", "05.07.2024", "13.02.03"},
        {"de_DE", "05.07.24", "13:02:03", "05.07.24", "13.02.03"},
        {"sv_SE", "2024-07-05", "13:02:03", "2024.07.05", "13.02.03"},
        // The C locale: Qt's short date is "d MMM yyyy"; its blanks are not separators.
        {"C", "5 Jul 2024", "13:02:03", "5 Jul 2024", "13.02.03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Each locale gets a fresh instance, so dot separators start switched off.
        DateTimeTexts texts = pinned(c.locale);
        EXPECT_EQ(texts.dateText(texts.now()), QString::fromUtf8(c.date));
        EXPECT_EQ(texts.timeText(texts.now()), QString::fromUtf8(c.time)) << "no time-zone field";
        EXPECT_FALSE(texts.dotSeparators());
        // Only the separators change: for en_US, "7/5/24" becomes "7.5.24" and "1:02:03 PM"
        // becomes "1.02.03 PM", while the digits and the PM marker stay as they were.
        texts.useDotSeparators();
        EXPECT_TRUE(texts.dotSeparators());
        const QString date = texts.dateText(texts.now());
        const QString time = texts.timeText(texts.now());
        EXPECT_EQ(date, QString::fromUtf8(c.dottedDate));
        EXPECT_EQ(time, QString::fromUtf8(c.dottedTime));
        EXPECT_FALSE(date.contains(QLatin1Char('/')) || time.contains(QLatin1Char(':'))) << "usable in file names";
    }
}

TEST(DateTimeTexts, TheGeneralTextLeavesOutTheTimeAtExactlyMidnight)
{
    DateTimeTexts texts = pinned("de_DE");
    texts.useDotSeparators();
    EXPECT_EQ(texts.dateTimeText(kAfternoon), QStringLiteral("05.07.24 13.02.03"));
    // At exactly 00:00:00.000 both the time and the space before it are left out.
    EXPECT_EQ(texts.dateTimeText(QDateTime(QDate(2024, 7, 5), QTime(0, 0))), QStringLiteral("05.07.24"));
    EXPECT_EQ(texts.dateTimeText(QDateTime(QDate(2024, 7, 5), QTime(0, 0, 0, 1))), QStringLiteral("05.07.24 00.00.00"))
        << "one millisecond after midnight keeps its time";
    DateTimeTexts us = pinned("en_US");
    // Without useDotSeparators, the general text keeps the locale's own "/" and ":".
    EXPECT_EQ(us.dateTimeText(kAfternoon), QStringLiteral("7/5/24 1:02:03 PM")) << "the locale's own separators before";
}

TEST(DateTimeTexts, FormatSurgeryRespectsQuotedText)
{
    // The t field is removed together with the blank that separated it, whether it stands at the
    // end or at the start ("t HH:mm" gives "HH:mm").
    EXPECT_EQ(DateTimeTexts::withoutTimeZone(QStringLiteral("HH:mm:ss t")), QStringLiteral("HH:mm:ss"));
    EXPECT_EQ(DateTimeTexts::withoutTimeZone(QStringLiteral("h:mm:ss AP tttt")), QStringLiteral("h:mm:ss AP"));
    EXPECT_EQ(DateTimeTexts::withoutTimeZone(QStringLiteral("t HH:mm")), QStringLiteral("HH:mm"));
    // 'h' is quoted literal text, and the t after the closing quote is still a field, so it goes
    // while the following blank stays.
    EXPECT_EQ(DateTimeTexts::withoutTimeZone(QStringLiteral("HH'h't mm")), QStringLiteral("HH'h' mm"));
    // The t inside 'at' is quoted and therefore literal, so the format comes back unchanged.
    EXPECT_EQ(DateTimeTexts::withoutTimeZone(QStringLiteral("HH 'at' mm")), QStringLiteral("HH 'at' mm"));
    // Every character listed in the second argument becomes a dot outside quotes, so '-' and '/'
    // change while the quoted '/' stays.
    EXPECT_EQ(DateTimeTexts::withDots(QStringLiteral("dd/MM/yyyy '/' d-M"), QStringLiteral("/-")),
              QStringLiteral("dd.MM.yyyy '/' d.M"));
}
