#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "core/async/AsyncLock.h"
#include "core/export/ICloudBackupSyncService.h"
#include "core/security/IBiometricAuthService.h"
#include "core/settings/IAppSettingsStore.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace Tollgard::App::Pages {

// What the settings tab works with. The application lock is switched through
// the application object, which turns it on only after one successful unlock
// with the account password; the colour theme applies through the theme
// controller of the running window.
struct SettingsServices {
    Core::Settings::IAppSettingsStore& Settings;
    Core::Security::IBiometricAuthService& Authentication;
    Framework::DialogService& Dialogs;
    // True when the setting was stored (on: the password unlocked once).
    std::function<QCoro::Task<bool>(bool enabled, QString password)> SetAppLock;
    // Makes a colour theme the window's appearance at once; may be empty.
    std::function<void(Core::Settings::AppColorTheme)> ApplyTheme;
    // Synchronisation of the encrypted backup through the cloud store; none
    // (or a store that is not supported here) hides the section.
    Core::Export::ICloudBackupSyncService* CloudSync = nullptr;
};

// The settings tab: colour theme (at once), language (at the next start),
// the dashboard's refresh interval, the server-location lookup, the
// application lock, and the rows that open the credential manager, backup,
// the No-IP account and the licence notices. The stored values are read once
// when the page is made; until then the controls are disabled, so no change
// made meanwhile is lost or overwritten. Every change is stored at once.
class SettingsViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(bool loaded READ Loaded NOTIFY loadedChanged)
    Q_PROPERTY(QStringList themeNames READ ThemeNames CONSTANT)
    Q_PROPERTY(int themeIndex READ ThemeIndex NOTIFY themeIndexChanged)
    Q_PROPERTY(QStringList languageNames READ LanguageNames CONSTANT)
    Q_PROPERTY(int languageIndex READ LanguageIndex NOTIFY languageIndexChanged)
    Q_PROPERTY(bool languageNoteVisible READ LanguageNoteVisible NOTIFY languageNoteVisibleChanged)
    Q_PROPERTY(int refreshSeconds READ RefreshSeconds NOTIFY refreshSecondsChanged)
    Q_PROPERTY(int refreshMinimum READ RefreshMinimum CONSTANT)
    Q_PROPERTY(int refreshMaximum READ RefreshMaximum CONSTANT)
    Q_PROPERTY(int refreshStep READ RefreshStep CONSTANT)
    Q_PROPERTY(bool serverLocationLookup READ ServerLocationLookup NOTIFY serverLocationLookupChanged)
    Q_PROPERTY(bool appLockAvailable READ AppLockAvailable NOTIFY appLockAvailableChanged)
    Q_PROPERTY(bool appLockEnabled READ AppLockEnabled NOTIFY appLockEnabledChanged)
    Q_PROPERTY(bool appLockNoteVisible READ AppLockNoteVisible NOTIFY appLockAvailableChanged)
    Q_PROPERTY(bool appLockPasswordShown READ AppLockPasswordShown NOTIFY appLockPasswordShownChanged)
    Q_PROPERTY(bool appLockBusy READ AppLockBusy NOTIFY appLockBusyChanged)
    // The password given did not unlock: said under the field, where the
    // user looks.
    Q_PROPERTY(bool appLockRefused READ AppLockRefused NOTIFY appLockRefusedChanged)
    Q_PROPERTY(QString versionText READ VersionText CONSTANT)
    Q_PROPERTY(bool cloudSyncAvailable READ CloudSyncAvailable NOTIFY cloudSyncChanged)
    Q_PROPERTY(bool cloudSyncEnabled READ CloudSyncEnabled NOTIFY cloudSyncChanged)
    Q_PROPERTY(bool cloudSyncBusy READ CloudSyncBusy NOTIFY cloudSyncChanged)
    Q_PROPERTY(bool hasPassphrase READ HasPassphrase NOTIFY cloudSyncChanged)
    // The last recorded push: when, and whether it worked; empty when none
    // is recorded or synchronisation was just turned off.
    Q_PROPERTY(QString cloudSyncStatusText READ CloudSyncStatusText NOTIFY cloudSyncChanged)
    // The folder the devices share (one a sync client keeps); the switch
    // stays off until one is chosen.
    Q_PROPERTY(QString cloudFolder READ CloudFolder NOTIFY cloudSyncChanged)
    Q_PROPERTY(bool cloudFolderChosen READ CloudFolderChosen NOTIFY cloudSyncChanged)
    // Turning on found another device's data in the folder: the three ways
    // to join it are offered.
    Q_PROPERTY(bool cloudJoinVisible READ CloudJoinVisible NOTIFY cloudSyncChanged)
    Q_PROPERTY(int cloudSyncStatusTone READ CloudSyncStatusTone NOTIFY cloudSyncChanged)

public:
    // The refresh interval the page offers, in seconds.
    static constexpr int MinimumRefreshSeconds = 10;
    static constexpr int MaximumRefreshSeconds = 30;
    static constexpr int RefreshStepSeconds = 5;

    // The colour themes in picker order; the language codes (the first is the
    // default) and their names, which are not translated.
    static const QList<Core::Settings::AppColorTheme>& ThemeOptions();
    static const QStringList& LanguageCodes();
    static const QStringList& LanguageDisplayNames();
    // A stored interval as the stepper shows it: within the offered range.
    static int ClampRefresh(int seconds);

    SettingsViewModel(SettingsServices services, PageRoutes& routes);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/settings/SettingsPage.qml")); }

    bool Loaded() const { return m_loaded; }
    QStringList ThemeNames() const;
    int ThemeIndex() const { return m_themeIndex; }
    QStringList LanguageNames() const { return LanguageDisplayNames(); }
    int LanguageIndex() const { return m_languageIndex; }
    bool LanguageNoteVisible() const { return m_languageNoteVisible; }
    int RefreshSeconds() const { return m_refreshSeconds; }
    int RefreshMinimum() const { return MinimumRefreshSeconds; }
    int RefreshMaximum() const { return MaximumRefreshSeconds; }
    int RefreshStep() const { return RefreshStepSeconds; }
    bool ServerLocationLookup() const { return m_serverLocationLookup; }
    bool AppLockAvailable() const { return m_appLockAvailable; }
    bool AppLockEnabled() const { return m_appLockEnabled; }
    bool AppLockNoteVisible() const { return m_loaded && !m_appLockAvailable; }
    bool AppLockPasswordShown() const { return m_appLockPasswordShown; }
    bool AppLockBusy() const { return m_appLockBusy; }
    bool AppLockRefused() const { return m_appLockRefused; }
    QString VersionText() const;
    bool CloudSyncAvailable() const { return m_cloudSyncAvailable; }
    bool CloudSyncEnabled() const { return m_cloudSyncEnabled; }
    bool CloudSyncBusy() const { return m_cloudRunsPending > 0; }
    bool HasPassphrase() const { return m_hasPassphrase; }
    QString CloudSyncStatusText() const { return m_cloudStatus.Text; }
    int CloudSyncStatusTone() const { return static_cast<int>(m_cloudStatus.Tone); }
    QString CloudFolder() const { return m_cloudFolder; }
    bool CloudFolderChosen() const { return !m_cloudFolder.isEmpty(); }
    bool CloudJoinVisible() const { return m_cloudJoinVisible; }

    // Reads every stored setting into the page (started by the constructor).
    QCoro::Task<> LoadAsync();
    // The user's changes; each is stored at once. Ignored until loaded.
    QCoro::Task<> ChooseThemeAsync(int index);
    QCoro::Task<> ChooseLanguageAsync(int index);
    QCoro::Task<> SetRefreshSecondsAsync(int seconds);
    QCoro::Task<> SetServerLocationLookupAsync(bool enabled);
    // Off: stored at once. On: the password field shows, and the lock goes
    // on only when ConfirmAppLockAsync unlocks with the account password.
    QCoro::Task<> SetAppLockAsync(bool enabled);
    QCoro::Task<> ConfirmAppLockAsync(QString password);
    // On: when the cloud holds a copy this device has not applied, offers
    // the three ways to join it (JoinCloudAsync); otherwise stores the
    // setting, pushes and records the outcome. Off: stored at once (also when
    // the page closes before its turn), then the cloud copy is removed. Runs
    // take turns in the order the switch was flipped; a run that a later
    // flip has overtaken does nothing.
    QCoro::Task<> SetCloudSyncAsync(bool enabled);
    // The user's answer to the join offer (a Core::Export::CloudJoin).
    QCoro::Task<> JoinCloudAsync(int how);
    // A folder (a file: URL from the folder dialog, or a path).
    QCoro::Task<> ChooseCloudFolderAsync(QUrl folder);
    QCoro::Task<> SetPassphraseAsync(QString passphrase);

    Q_INVOKABLE void chooseTheme(int index) { Run(ChooseThemeAsync(index)); }
    Q_INVOKABLE void chooseLanguage(int index) { Run(ChooseLanguageAsync(index)); }
    Q_INVOKABLE void setRefreshSeconds(int seconds) { Run(SetRefreshSecondsAsync(seconds)); }
    Q_INVOKABLE void setServerLocationLookup(bool enabled) { Run(SetServerLocationLookupAsync(enabled)); }
    Q_INVOKABLE void setAppLock(bool enabled) { Run(SetAppLockAsync(enabled)); }
    Q_INVOKABLE void confirmAppLock(const QString& password) { Run(ConfirmAppLockAsync(password)); }
    Q_INVOKABLE void cancelAppLock();
    Q_INVOKABLE void setCloudSync(bool enabled) { Run(SetCloudSyncAsync(enabled)); }
    Q_INVOKABLE void setPassphrase(const QString& passphrase) { Run(SetPassphraseAsync(passphrase)); }
    Q_INVOKABLE void joinCloud(int how) { Run(JoinCloudAsync(how)); }
    Q_INVOKABLE void cancelCloudJoin();
    Q_INVOKABLE void chooseCloudFolder(const QUrl& folder) { Run(ChooseCloudFolderAsync(folder)); }
    // The folder dialog could not be shown.
    Q_INVOKABLE void fileDialogFailed();

    Q_INVOKABLE void openCredentials();
    Q_INVOKABLE void openBackup();
    Q_INVOKABLE void openNoIpAccount();
    Q_INVOKABLE void openLicences();
    Q_INVOKABLE void openTab(int tab);
    Q_INVOKABLE void openSearch();

Q_SIGNALS:
    void loadedChanged();
    void themeIndexChanged();
    void languageIndexChanged();
    void languageNoteVisibleChanged();
    void refreshSecondsChanged();
    void serverLocationLookupChanged();
    void appLockAvailableChanged();
    void appLockEnabledChanged();
    void appLockPasswordShownChanged();
    void appLockBusyChanged();
    void appLockRefusedChanged();
    void cloudSyncChanged();
    // The passphrase was stored: the field may forget it.
    void passphraseSaved();

private:
    void SetThemeIndex(int index);
    void SetLanguageIndex(int index);
    void SetRefresh(int seconds);
    void SetLookup(bool enabled);
    void SetLockAvailable(bool available);
    void SetLockEnabled(bool enabled);
    void SetPasswordShown(bool shown);
    void SetLockBusy(bool busy);
    void SetLockRefused(bool refused);
    QCoro::Task<> LoadCloudSyncAsync(Framework::Guard guard);
    QCoro::Task<> RefreshCloudStatusAsync(Framework::Guard guard);
    QCoro::Task<> TurnCloudSyncOnAsync(Framework::Guard guard);
    QCoro::Task<> TurnCloudSyncOffAsync(Framework::Guard guard);
    // Pushes (merging first what another device pushed), records the
    // outcome and shows it.
    QCoro::Task<> SynchroniseAsync(Framework::Guard guard);
    // Records the outcome of a run and shows it on the status line.
    QCoro::Task<> RecordCloudOutcomeAsync(bool succeeded, Framework::Guard guard);
    void SetCloudStatus(Framework::StatusView status);
    // A push, pull, restore or join just reported, whoever started it (the
    // application's background runs, this page's): the line tells it now.
    void OnCloudReported();

    // Marks the page busy from a cloud run's flip to its end (the run holds
    // a guard, so the page outlives it).
    class CloudRunMark {
    public:
        explicit CloudRunMark(SettingsViewModel& page);
        ~CloudRunMark();
        CloudRunMark(const CloudRunMark&) = delete;
        CloudRunMark& operator=(const CloudRunMark&) = delete;

    private:
        SettingsViewModel& m_page;
    };

    SettingsServices m_services;
    PageRoutes& m_routes;
    bool m_loaded = false;
    int m_themeIndex = -1;
    int m_languageIndex = -1;
    bool m_languageNoteVisible = false;
    int m_refreshSeconds = MinimumRefreshSeconds;
    bool m_serverLocationLookup = false;
    bool m_appLockAvailable = false;
    bool m_appLockEnabled = false;
    bool m_appLockPasswordShown = false;
    bool m_appLockBusy = false;
    bool m_appLockRefused = false;
    bool m_cloudSyncAvailable = false;
    bool m_cloudSyncEnabled = false;
    // What the settings hold, as the last run left it.
    bool m_cloudSyncStored = false;
    bool m_hasPassphrase = false;
    QString m_cloudFolder;
    bool m_cloudJoinVisible = false;
    Framework::StatusView m_cloudStatus;
    // Cloud-sync runs (switch flips, a new passphrase) one at a time.
    Core::Async::AsyncLock m_cloudRuns;
    int m_cloudRunsPending = 0;
};

} // namespace Tollgard::App::Pages
