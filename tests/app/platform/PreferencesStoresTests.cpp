#include "app/platform/PreferencesAppSettingsStore.h"
#include "core/async/WaitFor.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard::App::Platform;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Core::Settings::AppColorTheme;
using Tollgard::Core::Settings::CloudSyncStatus;

namespace {

class PreferencesStoresTest : public ::testing::Test {
protected:
    QString FilePath() const { return m_dir.filePath(QStringLiteral("preferences.ini")); }

    // What another process (or a later start) reads from the file.
    QVariant RawValue(const QString& key) const { return QSettings(FilePath(), QSettings::IniFormat).value(key); }
    void WriteRaw(const QString& key, const QString& value) const
    {
        QSettings settings(FilePath(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_preferences = std::make_shared<Preferences>(FilePath());
    PreferencesAppSettingsStore m_settings{m_preferences};
    PreferencesNoIpStateStore m_noIpState{m_preferences};
};

} // namespace

TEST_F(PreferencesStoresTest, FreshInstallationHasTheDefaults)
{
    EXPECT_EQ(WaitFor(m_settings.GetDashboardRefreshSecondsAsync()), 20);
    EXPECT_FALSE(WaitFor(m_settings.GetAppLockEnabledAsync()));
    EXPECT_FALSE(WaitFor(m_settings.GetICloudSyncEnabledAsync()));
    EXPECT_EQ(WaitFor(m_settings.GetICloudSyncStatusAsync()), CloudSyncStatus{});
    EXPECT_EQ(WaitFor(m_settings.GetICloudLastAppliedRevisionAsync()), std::nullopt);
    EXPECT_EQ(WaitFor(m_settings.GetAppColorThemeAsync()), AppColorTheme::System);
    EXPECT_EQ(WaitFor(m_settings.GetAppLanguageAsync()), PreferencesAppSettingsStore::DefaultAppLanguage);
    EXPECT_EQ(PreferencesAppSettingsStore::ReadAppLanguage(*m_preferences),
              PreferencesAppSettingsStore::DefaultAppLanguage);
    EXPECT_FALSE(WaitFor(m_settings.GetHasSeededDemoEndpointsAsync()));
    EXPECT_TRUE(WaitFor(m_settings.GetServerLocationLookupEnabledAsync()));
    EXPECT_EQ(WaitFor(m_noIpState.GetLastKnownIpAsync()), std::nullopt);
    EXPECT_FALSE(QFile::exists(FilePath())) << "reading must not write";
}

TEST_F(PreferencesStoresTest, ValuesRoundTripUnchangedAndSurviveANewInstance)
{
    WaitFor(m_settings.SetDashboardRefreshSecondsAsync(-5));
    WaitFor(m_settings.SetAppLockEnabledAsync(true));
    WaitFor(m_settings.SetICloudSyncEnabledAsync(true));
    WaitFor(m_settings.SetServerLocationLookupEnabledAsync(false));
    WaitFor(m_settings.SetHasSeededDemoEndpointsAsync());
    WaitFor(m_settings.SetHasSeededDemoEndpointsAsync());
    // Texts that INI files treat specially: commas, a leading @, quotes, empty.
    WaitFor(m_settings.SetICloudLastAppliedRevisionAsync(QStringLiteral("a, b; \"c\"")));
    WaitFor(m_settings.SetAppLanguageAsync(QStringLiteral("@Invalid()")));
    WaitFor(m_noIpState.SaveLastKnownIpAsync(QString()));

    PreferencesAppSettingsStore reopened(std::make_shared<Preferences>(FilePath()));
    PreferencesNoIpStateStore reopenedNoIp(std::make_shared<Preferences>(FilePath()));
    EXPECT_EQ(WaitFor(reopened.GetDashboardRefreshSecondsAsync()), -5);
    EXPECT_TRUE(WaitFor(reopened.GetAppLockEnabledAsync()));
    EXPECT_TRUE(WaitFor(reopened.GetICloudSyncEnabledAsync()));
    EXPECT_FALSE(WaitFor(reopened.GetServerLocationLookupEnabledAsync()));
    EXPECT_TRUE(WaitFor(reopened.GetHasSeededDemoEndpointsAsync()));
    EXPECT_EQ(WaitFor(reopened.GetICloudLastAppliedRevisionAsync()), QStringLiteral("a, b; \"c\""));
    EXPECT_EQ(WaitFor(reopened.GetAppLanguageAsync()), QStringLiteral("@Invalid()"));
    // An empty address is an address, not "none".
    EXPECT_EQ(WaitFor(reopenedNoIp.GetLastKnownIpAsync()), QString());
    WaitFor(m_noIpState.SaveLastKnownIpAsync(QStringLiteral("203.0.113.7")));
    EXPECT_EQ(WaitFor(m_noIpState.GetLastKnownIpAsync()), QStringLiteral("203.0.113.7"));
}

TEST_F(PreferencesStoresTest, SyncStatusIsStoredAsUtcTicksAndReadBackWithOffsetZero)
{
    const QDateTime local(QDate(2024, 5, 17), QTime(14, 30, 15, 123), Qt::OffsetFromUTC, 2 * 3600);
    WaitFor(m_settings.SetICloudSyncStatusAsync(local, true));

    // 2024-05-17T12:30:15.123Z in .NET ticks.
    EXPECT_EQ(RawValue(QStringLiteral("Settings/CloudSyncStatusTimeUtcTicks")).toString(),
              QStringLiteral("638515458151230000"));
    const auto status = WaitFor(m_settings.GetICloudSyncStatusAsync());
    ASSERT_TRUE(status.Time.has_value());
    EXPECT_EQ(*status.Time, local);
    EXPECT_EQ(status.Time->offsetFromUtc(), 0);
    EXPECT_TRUE(status.Succeeded);
}

TEST_F(PreferencesStoresTest, SyncStatusWithoutATimeIsNoStatus)
{
    WriteRaw(QStringLiteral("Settings/CloudSyncStatusSucceeded"), QStringLiteral("true"));
    EXPECT_EQ(WaitFor(m_settings.GetICloudSyncStatusAsync()), CloudSyncStatus{});
}

TEST(UtcTicksTest, ConvertsAtTheEdgesOfTheRange)
{
    const struct {
        int64_t ticks;
        QDateTime time;
    } cases[] = {
        {0, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)},
        {621355968000000000LL, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)},
        {3155378975999990000LL, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtcTicks(c.time), c.ticks);
        EXPECT_EQ(FromUtcTicks(c.ticks), c.time);
    }
    // Sub-millisecond ticks before 1970 round down, not towards the epoch.
    EXPECT_EQ(FromUtcTicks(621355968000000000LL - 1), QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    EXPECT_EQ(FromUtcTicks(-1), std::nullopt);
    EXPECT_EQ(FromUtcTicks(3155378976000000000LL), std::nullopt);

    // Times that no tick count holds are refused, not wrapped around.
    const QDateTime outside[] = {
        QDateTime(),
        QDateTime(QDate(-1, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(200000, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(-200000, 1, 1), QTime(0, 0), Qt::UTC),
    };
    for (const auto& time : outside) {
        EXPECT_THROW(ToUtcTicks(time), Tollgard::Core::ArgumentOutOfRangeError)
            << time.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(PreferencesStoresTest, ASyncTimeOutsideTheTickRangeWritesNothing)
{
    EXPECT_THROW(
        WaitFor(m_settings.SetICloudSyncStatusAsync(QDateTime(QDate(30000, 1, 1), QTime(0, 0), Qt::UTC), true)),
        Tollgard::Core::ArgumentOutOfRangeError);
    EXPECT_EQ(WaitFor(m_settings.GetICloudSyncStatusAsync()), CloudSyncStatus{});
}

TEST_F(PreferencesStoresTest, ColourThemeIsStoredByNameAndReadLeniently)
{
    WaitFor(m_settings.SetAppColorThemeAsync(AppColorTheme::Dark));
    EXPECT_EQ(RawValue(QStringLiteral("Settings/AppColorTheme")).toString(), QStringLiteral("Dark"));
    EXPECT_EQ(WaitFor(m_settings.GetAppColorThemeAsync()), AppColorTheme::Dark);

    WaitFor(m_settings.SetAppColorThemeAsync(static_cast<AppColorTheme>(7)));
    EXPECT_EQ(RawValue(QStringLiteral("Settings/AppColorTheme")).toString(), QStringLiteral("7"));
    EXPECT_EQ(WaitFor(m_settings.GetAppColorThemeAsync()), static_cast<AppColorTheme>(7));

    const struct {
        const char* stored;
        AppColorTheme expected;
    } cases[] = {
        {"Light", AppColorTheme::Light},        {"1", AppColorTheme::Light},     {"dark", AppColorTheme::System},
        {"LIGHT", AppColorTheme::System},       {"blue", AppColorTheme::System}, {"", AppColorTheme::System},
        {"-3", static_cast<AppColorTheme>(-3)},
    };
    for (const auto& c : cases) {
        WriteRaw(QStringLiteral("Settings/AppColorTheme"), QString::fromLatin1(c.stored));
        EXPECT_EQ(
            WaitFor(PreferencesAppSettingsStore(std::make_shared<Preferences>(FilePath())).GetAppColorThemeAsync()),
            c.expected)
            << c.stored;
    }
}

TEST_F(PreferencesStoresTest, ValuesOfTheWrongTypeReadAsTheDefault)
{
    WriteRaw(QStringLiteral("Settings/DashboardRefreshSeconds"), QStringLiteral("soon"));
    WriteRaw(QStringLiteral("Settings/ServerLocationLookupEnabled"), QStringLiteral("maybe"));
    WriteRaw(QStringLiteral("Settings/AppLockEnabled"), QStringLiteral("1"));
    PreferencesAppSettingsStore reopened(std::make_shared<Preferences>(FilePath()));
    EXPECT_EQ(WaitFor(reopened.GetDashboardRefreshSecondsAsync()), 20);
    EXPECT_TRUE(WaitFor(reopened.GetServerLocationLookupEnabledAsync()));
    EXPECT_FALSE(WaitFor(reopened.GetAppLockEnabledAsync()));
}

TEST_F(PreferencesStoresTest, AWriteThatCannotReachTheFileFails)
{
    // A preference file inside a folder that is a regular file cannot be written.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = m_dir.filePath(QStringLiteral("blocker/p.ini"));
    PreferencesAppSettingsStore broken(std::make_shared<Preferences>(path));
    EXPECT_THROW(WaitFor(broken.SetAppLockEnabledAsync(true)), PreferencesError);

    // Once the file can be written again, the next write works and says so.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("blocker"))));
    WaitFor(broken.SetDashboardRefreshSecondsAsync(15));
    EXPECT_EQ(
        QSettings(path, QSettings::IniFormat).value(QStringLiteral("Settings/DashboardRefreshSeconds")).toString(),
        QStringLiteral("15"));
}
