#include "store/AppSettings.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace fw::store;
using namespace fw::test;

TEST(AppSettings, MissingOrTextValuesReadAsTheDecimalTheyHoldOr100)
{
    TempDir dir;
    const struct {
        const char* file; // INI content, or null for no file at all
        int expected;
    } cases[] = {
        {nullptr, 100},
        {"[Options]\n", 100},
        {"[Options]\nResolution=300\n", 300},
        {"[Options]\nResolution=\"72\"\n", 72},
        {"[Options]\nResolution=abc\n", 100},
        {"[Options]\nResolution=-5\n", -5},
        {"[Options]\nResolution=12abc\n", 100},
        {"[Other]\nResolution=300\n", 100},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.path(QStringLiteral("s%1.ini").arg(n++));
        if (c.file) {
            ASSERT_TRUE(writeAll(path, QByteArray(c.file)));
        }
        EXPECT_EQ(AppSettings(path).readResolution(), c.expected) << (c.file ? c.file : "no file");
    }
}

TEST(AppSettings, WritesAndReadsBackCreatingTheFolders)
{
    TempDir dir;
    const AppSettings settings(dir.path(QStringLiteral("Orbek/Framewell/7.6.ini")));
    ASSERT_TRUE(settings.writeResolution(300));
    EXPECT_EQ(settings.readResolution(), 300);
    EXPECT_TRUE(readAll(settings.path()).contains("[Options]"));
    EXPECT_TRUE(readAll(settings.path()).contains("Resolution=300"));
    EXPECT_TRUE(AppSettings::defaultPath().endsWith(QStringLiteral("/Orbek/Framewell/7.6.ini")));
}

TEST(AppSettings, FrameCacheSizeIsReadWhenItHoldsAWholeNumberInRange)
{
    TempDir dir;
    const struct {
        const char* file;
        std::optional<int> expected;
    } cases[] = {
        {nullptr, std::nullopt},
        {"[Options]\nResolution=300\n", std::nullopt},
        {"[Options]\nFrameCacheMB=1024\n", 1024},
        {"[Options]\nFrameCacheMB=0\n", 0},
        {"[Options]\nFrameCacheMB=-1\n", std::nullopt},
        {"[Options]\nFrameCacheMB=lots\n", std::nullopt},
        {"[Options]\nFrameCacheMB=1048577\n", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.path(QStringLiteral("c%1.ini").arg(n++));
        if (c.file) {
            ASSERT_TRUE(writeAll(path, QByteArray(c.file)));
        }
        EXPECT_EQ(AppSettings(path).readFrameCacheMegabytes(), c.expected) << (c.file ? c.file : "no file");
    }
    // Writing the resolution keeps a size set by hand.
    const QString path = dir.path(QStringLiteral("kept.ini"));
    ASSERT_TRUE(writeAll(path, QByteArray("[Options]\nFrameCacheMB=256\n")));
    ASSERT_TRUE(AppSettings(path).writeResolution(150));
    EXPECT_EQ(AppSettings(path).readFrameCacheMegabytes(), 256);
}
