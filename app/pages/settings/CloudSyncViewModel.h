#pragma once

#include "app/framework/Failure.h"
#include "app/framework/PageViewModel.h"
#include "core/async/AsyncLock.h"
#include "core/sync/ICloudBackupSyncService.h"
#include "core/settings/IAppSettingsStore.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <functional>

namespace Tollgard::App::Pages {

// What the cloud section takes from the page it sits on: the page, which runs
// its tasks; its lifetime, for the guards; whether the page's stored settings
// are in (until then the section changes nothing); and the page's one status
// line (an empty text in Tone::None clears it).
struct CloudSyncPage {
    Framework::PageViewModel& Page;
    const Framework::Lifetime& Lifetime;
    std::function<bool()> Loaded;
    std::function<void(const QString& text, Theme::Tone tone)> ShowStatus;
};

// The settings page's cloud synchronisation: the switch, the shared folder,
// the passphrase, the offer to join another device's copy and the line that
// tells what the last run did. The service may be missing (or unsupported
// here): the section then stays hidden.
class CloudSyncViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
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
    CloudSyncViewModel(CloudSyncPage page, Core::Settings::IAppSettingsStore& settings,
                       Core::Sync::ICloudBackupSyncService* cloud, QObject* parent);

    bool CloudSyncAvailable() const { return m_cloudSyncAvailable; }
    bool CloudSyncEnabled() const { return m_cloudSyncEnabled; }
    bool CloudSyncBusy() const { return m_cloudRunsPending > 0; }
    bool HasPassphrase() const { return m_hasPassphrase; }
    QString CloudSyncStatusText() const { return m_cloudStatus.Text; }
    int CloudSyncStatusTone() const { return static_cast<int>(m_cloudStatus.Tone); }
    QString CloudFolder() const { return m_cloudFolder; }
    bool CloudFolderChosen() const { return !m_cloudFolder.isEmpty(); }
    bool CloudJoinVisible() const { return m_cloudJoinVisible; }

    // Reads the stored setting, the passphrase's presence, the folder and the
    // last outcome (the page's load awaits it, last).
    QCoro::Task<> LoadAsync(Framework::Guard guard);
    // On: when the cloud holds a copy this device has not applied, offers
    // the three ways to join it (JoinCloudAsync); otherwise stores the
    // setting, pushes and records the outcome. Off: stored at once (also when
    // the page closes before its turn), then the cloud copy is removed. Runs
    // take turns in the order the switch was flipped; a run that a later
    // flip has overtaken does nothing.
    QCoro::Task<> SetCloudSyncAsync(bool enabled);
    // The user's answer to the join offer (a Core::Sync::CloudJoin).
    QCoro::Task<> JoinCloudAsync(int how);
    // A folder (a file: URL from the folder dialog, or a path).
    QCoro::Task<> ChooseCloudFolderAsync(QUrl folder);
    QCoro::Task<> SetPassphraseAsync(QString passphrase);

    Q_INVOKABLE void setCloudSync(bool enabled) { m_page.Page.Run(SetCloudSyncAsync(enabled)); }
    Q_INVOKABLE void setPassphrase(const QString& passphrase) { m_page.Page.Run(SetPassphraseAsync(passphrase)); }
    Q_INVOKABLE void joinCloud(int how) { m_page.Page.Run(JoinCloudAsync(how)); }
    Q_INVOKABLE void cancelCloudJoin();
    Q_INVOKABLE void chooseCloudFolder(const QUrl& folder) { m_page.Page.Run(ChooseCloudFolderAsync(folder)); }

Q_SIGNALS:
    void cloudSyncChanged();
    // The passphrase was stored: the field may forget it.
    void passphraseSaved();

private:
    Framework::Guard Alive() const { return m_page.Lifetime.Token(); }
    void ShowStatus(const QString& text, Theme::Tone tone) { m_page.ShowStatus(text, tone); }
    void ClearStatus() { m_page.ShowStatus({}, Theme::Tone::None); }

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

    // Marks the section busy from a cloud run's flip to its end (the run
    // holds a guard, so the page outlives it).
    class CloudRunMark {
    public:
        explicit CloudRunMark(CloudSyncViewModel& section);
        ~CloudRunMark();
        CloudRunMark(const CloudRunMark&) = delete;
        CloudRunMark& operator=(const CloudRunMark&) = delete;

    private:
        CloudSyncViewModel& m_section;
    };

    CloudSyncPage m_page;
    Core::Settings::IAppSettingsStore& m_settings;
    Core::Sync::ICloudBackupSyncService* m_cloud;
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
