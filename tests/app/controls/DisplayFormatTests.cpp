#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"

#include <gtest/gtest.h>

namespace Tollgard::App::Controls {
namespace {

using namespace std::chrono_literals;

const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);

TEST(DisplayFormatTests, BytesAdaptiveHasOnlyGigabyteAndMegabyteTiers)
{
    struct Case {
        int64_t Bytes;
        const char* Text;
    };
    const Case cases[] = {
        {1073741824, "1.0 GB"}, {1073741823, "1024.0 MB"}, // just under 1024, rounded by the one-decimal format
        {1610612736, "1.5 GB"}, {0, "0.0 MB"},
        {500, "0.0 MB"},        {1572864, "1.5 MB"},
        {-1048576, "-1.0 MB"},  {5497558138880, "5120.0 GB"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(DisplayFormat::BytesAdaptive(one.Bytes, English), QString::fromLatin1(one.Text)) << one.Bytes;
    }
}

TEST(DisplayFormatTests, RateScalesAtPowersOfTwo)
{
    struct Case {
        double BytesPerSecond;
        const char* Text;
    };
    const Case cases[] = {
        {1024, "1.0KB/s"},       {1023.9, "1024B/s"},        {512, "512B/s"}, {0, "0B/s"}, {1048576, "1.0MB/s"},
        {1048575, "1024.0KB/s"}, {3.5 * 1048576, "3.5MB/s"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(DisplayFormat::Rate(one.BytesPerSecond, English), QString::fromLatin1(one.Text))
            << one.BytesPerSecond;
    }
}

TEST(DisplayFormatTests, LoadShowsAPlaceholderWithoutAValue)
{
    EXPECT_EQ(DisplayFormat::Load(std::nullopt, English), QStringLiteral("\u2014"));
    EXPECT_EQ(DisplayFormat::Load(0.0, English), QStringLiteral("0.00"));
    EXPECT_EQ(DisplayFormat::Load(1.234, English), QStringLiteral("1.23"));
}

TEST(DisplayFormatTests, FiguresFollowTheCultureWithoutGroupSeparators)
{
    EXPECT_EQ(DisplayFormat::BytesAdaptive(1610612736, German), QStringLiteral("1,5 GB"));
    EXPECT_EQ(DisplayFormat::Rate(1536, German), QStringLiteral("1,5KB/s"));
    EXPECT_EQ(DisplayFormat::Load(2.5, German), QStringLiteral("2,50"));
    EXPECT_EQ(DisplayFormat::BytesAdaptive(1073741823, German), QStringLiteral("1024,0 MB"));
}

TEST(DisplayFormatTests, UptimeTruncatesToTheTwoLargestUnits)
{
    struct Case {
        std::chrono::milliseconds Uptime;
        const char* Text;
    };
    const Case cases[] = {
        {24h, "1 d, 0 h"}, {25h + 59min, "1 d, 1 h"}, {49h + 30min, "2 d, 1 h"},         {59min + 59s, "59 min"},
        {30s, "0 min"},    {1h, "1h 0 min"},          {23h + 59min + 59s, "23h 59 min"}, {0ms, "0 min"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(DisplayFormat::Uptime(one.Uptime), QString::fromLatin1(one.Text)) << one.Uptime.count();
    }
}

// The units are the UI language's; the counts are plain digits in any.
TEST(DisplayFormatTests, UptimeSpeaksTheUiLanguage)
{
    using Localization::AppStrings;
    {
        struct German {
            German() { AppStrings::Apply(QStringLiteral("de")); }
            ~German() { AppStrings::Apply(AppStrings::DefaultLanguage); }
        } german;
        EXPECT_EQ(DisplayFormat::Uptime(22 * 24h + 6h), QStringLiteral("22 T., 6 Std."));
        EXPECT_EQ(DisplayFormat::Uptime(5h + 7min), QStringLiteral("5 Std. 7 Min."));
        EXPECT_EQ(DisplayFormat::Uptime(42min), QStringLiteral("42 Min."));
        EXPECT_EQ(DisplayFormat::Uptime(1234 * 24h), QStringLiteral("1234 T., 0 Std."));
    }
    EXPECT_EQ(DisplayFormat::Uptime(1234 * 24h), QStringLiteral("1234 d, 0 h"));
}

} // namespace
} // namespace Tollgard::App::Controls
