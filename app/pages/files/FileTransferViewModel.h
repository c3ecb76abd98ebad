#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/PageViewModel.h"
#include "app/framework/IdentityFlows.h"
#include "app/pages/files/FileTransfer.h"
#include "app/pages/files/RemoteEntryListModel.h"
#include "app/pages/files/RemotePaths.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/platform/StoreChanges.h"
#include "core/common/RemoteUpload.h"
#include "core/credentials/Credentials.h"
#include "core/credentials/ICredentialStore.h"

#include <QIODevice>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Tollgard::App::Pages::Files {

// What every file transfer page is given.
struct FileTransferServices {
    Core::Credentials::ICredentialStore& Credentials;
    Platform::StoreChanges& Changes;
    Framework::DialogService& Dialogs;
    PageRoutes& Routes;
    // Where downloads go until the user chooses another folder.
    QString DownloadFolder;
};

// The part the FTP, SFTP and SMB pages share: the remote browser (folders as
// rows, up, a text preview of a file), the transfer of one file either way
// with progress and a cancel, and the stored identities offered for login.
// Each page adds its connection form and makes a RemoteTarget of it.
//
// Overlapping listings: a newer one cancels the older one, so the rows and
// the path above them always belong to the same folder. Downloads go to a
// temporary file in the chosen folder and take their name only when complete;
// the name is the remote name's last part, never a path. Uploads go the same
// way on the server (the services write beside the target and rename), ask
// before they replace a file, and ask again before writing straight into the
// target where the server refuses the temporary file or the rename.
class FileTransferViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the transfer pages")
    // The server and the user name every page asks for.
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString port READ Port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString username READ Username WRITE setUsername NOTIFY usernameChanged)
    // Stored identities for the identity picker.
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* identityChoice READ IdentityChoice CONSTANT)
    Q_PROPERTY(bool noIdentitiesVisible READ NoIdentitiesVisible NOTIFY credentialsLoaded)
    // The transfer: 0 upload, 1 download.
    Q_PROPERTY(int operation READ Operation WRITE setOperation NOTIFY operationChanged)
    Q_PROPERTY(bool isUpload READ IsUpload NOTIFY operationChanged)
    Q_PROPERTY(QString remotePath READ RemotePath WRITE setRemotePath NOTIFY remotePathChanged)
    Q_PROPERTY(QString selectedFileText READ SelectedFileText NOTIFY pickedFileChanged)
    Q_PROPERTY(QString downloadFolder READ DownloadFolder NOTIFY downloadFolderChanged)
    Q_PROPERTY(bool transferring READ IsTransferring NOTIFY transferringChanged)
    // Transferring and not waiting for an answer about the transfer: what
    // shows the progress, its Cancel and the busy marks.
    Q_PROPERTY(bool progressShown READ IsProgressShown NOTIFY transferringChanged)
    Q_PROPERTY(double progress READ Progress NOTIFY progressChanged)
    // The remote browser.
    Q_PROPERTY(bool browserVisible READ IsBrowserVisible NOTIFY browserChanged)
    Q_PROPERTY(QString currentPath READ CurrentPath NOTIFY browserChanged)
    Q_PROPERTY(bool browsing READ IsBrowsing NOTIFY browserChanged)
    Q_PROPERTY(QString browseError READ BrowseError NOTIFY browserChanged)
    Q_PROPERTY(bool emptyFolderVisible READ EmptyFolderVisible NOTIFY browserChanged)
    Q_PROPERTY(bool upEnabled READ UpEnabled NOTIFY browserChanged)
    Q_PROPERTY(Tollgard::App::Pages::Files::RemoteEntryListModel* entries READ Entries CONSTANT)

public:
    // The most a preview reads: one byte more than it shows, to know it cut.
    static constexpr qint64 PreviewShownBytes = 204800;
    static constexpr qint64 PreviewReadBytes = PreviewShownBytes + 1;

    explicit FileTransferViewModel(FileTransferServices services);

    QString Host() const { return m_host; }
    void setHost(const QString& host)
    {
        if (SetField(m_host, host)) {
            Q_EMIT hostChanged();
        }
    }
    QString Port() const { return m_port; }
    void setPort(const QString& port)
    {
        if (SetField(m_port, port)) {
            Q_EMIT portChanged();
        }
    }
    QString Username() const { return m_username; }
    void setUsername(const QString& username)
    {
        if (SetField(m_username, username)) {
            Q_EMIT usernameChanged();
        }
    }

    QStringList IdentityNames() const;
    CredentialChoice* IdentityChoice() { return &m_identityChoice; }
    int IdentityIndex() const { return m_identityChoice.Index(); }
    void setIdentityIndex(int index) { m_identityChoice.pick(index); }
    // The chosen identity; none when none is chosen.
    std::optional<Core::Credentials::IdentityCredential> ChosenIdentity() const
    {
        return m_identityChoice.ChosenIn(m_identities);
    }
    bool NoIdentitiesVisible() const { return m_identityChoice.NoneStored(); }
    const QList<Core::Credentials::IdentityCredential>& Identities() const { return m_identities; }
    const QList<Core::Credentials::SshKeyCredential>& SshKeys() const { return m_sshKeys; }

    int Operation() const { return m_operation; }
    void setOperation(int operation);
    bool IsUpload() const { return m_operation != 1; }
    QString RemotePath() const { return m_remotePath; }
    void setRemotePath(const QString& path);
    QString SelectedFileText() const { return m_selectedFileText; }
    QString PickedFilePath() const { return m_pickedPath; }
    QString DownloadFolder() const { return m_downloadFolder; }
    bool IsTransferring() const { return m_transferring; }
    bool IsProgressShown() const { return m_transferring && !m_asking; }
    double Progress() const { return m_progress; }

    bool IsBrowserVisible() const { return m_browserVisible; }
    QString CurrentPath() const { return m_currentPath; }
    bool IsBrowsing() const { return m_browsing; }
    QString BrowseError() const { return m_browseError; }
    bool EmptyFolderVisible() const { return m_emptyFolderVisible; }
    bool UpEnabled() const { return m_upEnabled; }
    RemoteEntryListModel* Entries() { return &m_entries; }
    // The folder whose listing is on its way or shown.
    QString BrowsedPath() const { return m_browsedPath; }

    void addIdentity() { m_identityChoice.add(); }
    Q_INVOKABLE void browse() { Run(BrowseAsync()); }
    Q_INVOKABLE void goUp() { Run(GoUpAsync()); }
    Q_INVOKABLE void openEntry(int index) { Run(OpenEntryAsync(index)); }
    Q_INVOKABLE void previewEntry(int index) { Run(PreviewEntryAsync(index)); }
    // A local file (a file: URL from the file dialog, or a path) to upload.
    Q_INVOKABLE void pickFile(const QUrl& file);
    Q_INVOKABLE void chooseDownloadFolder(const QUrl& folder);
    // The file or folder dialog could not be shown.
    Q_INVOKABLE void fileDialogFailed();
    Q_INVOKABLE void start() { Run(StartAsync()); }
    Q_INVOKABLE void cancelTransfer();

    QCoro::Task<> LoadCredentialsAsync();
    QCoro::Task<> BrowseAsync();
    QCoro::Task<> GoUpAsync();
    QCoro::Task<> OpenEntryAsync(int index);
    QCoro::Task<> PreviewEntryAsync(int index);
    QCoro::Task<> StartAsync();

Q_SIGNALS:
    void hostChanged();
    void portChanged();
    void usernameChanged();
    void credentialsLoaded();
    void operationChanged();
    void remotePathChanged();
    void pickedFileChanged();
    void downloadFolderChanged();
    void transferringChanged();
    void progressChanged();
    void browserChanged();

protected:
    // Changes a text of the connection form; true when it changed (the
    // caller then emits that field's own signal).
    static bool SetField(QString& field, const QString& value);

    // The server of the form: the trimmed host and the port (empty: the
    // default), or the sentence that says what is wrong.
    struct Address {
        QString Host;
        int Port = 0;
        std::optional<Core::UserText> Problem;
    };
    Address ReadAddress(int defaultPort, Core::UserText hostMissing) const;

    // The connection form as a target, or the sentence that says what is
    // missing or wrong (shown where the action lives).
    struct TargetOrProblem {
        std::shared_ptr<RemoteTarget> Target;
        std::optional<Core::UserText> Problem;
    };
    virtual TargetOrProblem MakeTarget() = 0;
    // Where Browse starts when no folder was typed: the top of the tree, or
    // an empty path for the login's home folder where the protocol has one.
    virtual QString StartPath() const { return RemotePaths::Root(); }
    // Settles which fingerprint the operation pins before it connects: asks
    // the user once per server while the page is open, and again when the
    // server has shown another key since. A failure stops the operation; its
    // text goes where the operation reports. Pages without a trust step
    // answer nothing at once.
    virtual QCoro::Task<std::optional<Framework::Failure>> SettleTrustAsync(RemoteTarget& target,
                                                                            Framework::Guard guard);
    // A stored identity was chosen (by the user, or after it was added here).
    virtual void OnIdentityChosen(const Core::Credentials::IdentityCredential&) {}
    // The lists were loaded again.
    virtual void OnCredentialsLoaded() {}

    // The fingerprint confirmed for a server while this page is open.
    std::optional<QString> ConfirmedFingerprint(const QString& serverKey) const;
    // The pin of one server for the identity flows: what this page confirmed
    // for it while open; before that, the key the server showed before it
    // showed another, so the question names the change (both keys). A
    // decline keeps nothing, and the next operation asks again.
    class ServerPin final : public Framework::IdentityPin {
    public:
        ServerPin(FileTransferViewModel& page, QString serverKey) : m_page(page), m_key(std::move(serverKey)) {}
        QCoro::Task<std::optional<QString>> LoadAsync(Framework::Guard guard) override;
        QCoro::Task<> KeepAsync(QString fingerprint, Framework::Guard guard) override;

    private:
        FileTransferViewModel& m_page;
        QString m_key;
    };
    // Keeps what the flow settled for a server (asked now, or the key it
    // showed before presented again) for the page's life.
    void KeepConfirmed(const QString& serverKey, const QString& fingerprint);
    Framework::DialogService& Dialogs() const { return m_dialogs; }
    // Forgets every key confirmed here: the next operation asks again, as a
    // first use.
    void ForgetConfirmedKeys();

    void OnAppearing() override;

private:
    QCoro::Task<> ListAsync(QString path);
    // Uploading with a file picked and a folder listed: the remote path
    // becomes that folder and the file's name.
    void OfferUploadPath();
    // An operation held to the confirmed key met another one: that key is
    // now the one the server showed before, so the next settling asks about
    // the change. False when nothing was confirmed for the server.
    bool MetAnotherKey(const RemoteTarget& target, const Core::Failure& failure);
    void SetBrowser(std::function<void()> change);
    void SetTransferring(bool transferring);
    void SetAsking(bool asking);
    void SetProgress(double progress);
    TransferProgressSink ProgressSink();

    Core::Credentials::ICredentialStore& m_credentials;
    Framework::DialogService& m_dialogs;
    PageRoutes& m_routes;

    QList<Core::Credentials::IdentityCredential> m_identities;
    QList<Core::Credentials::SshKeyCredential> m_sshKeys;
    // Nothing chosen for the user: a password goes only where they chose to send it.
    CredentialChoice m_identityChoice{{}};

    QString m_host;
    QString m_port;
    QString m_username;

    int m_operation = 0;
    QString m_remotePath;
    QString m_pickedPath;
    QString m_pickedName;
    // The remote path the page last offered itself.
    QString m_offeredPath;
    QString m_selectedFileText;
    QString m_downloadFolder;
    FileTransfer m_transfer;
    bool m_transferring = false;
    bool m_asking = false;
    double m_progress = 0;
    // Progress reports of earlier transfers that arrive late are dropped.
    quint64 m_transferSerial = 0;
    std::shared_ptr<Core::Async::CancellationTokenSource> m_transferCancel;

    bool m_browserVisible = false;
    QString m_currentPath;
    QString m_browsedPath;
    bool m_browsing = false;
    QString m_browseError;
    bool m_emptyFolderVisible = false;
    bool m_upEnabled = false;
    RemoteEntryListModel m_entries;
    // The target whose listing the rows show.
    std::shared_ptr<RemoteTarget> m_listedTarget;
    // Per server: the key confirmed while the page is open, and the one it
    // showed before it showed another (what a change question names first).
    QMap<QString, QString> m_confirmed;
    QMap<QString, QString> m_replaced;

    Framework::Generation m_credentialLoads{PageLifetime()};
    Framework::Generation m_listings{PageLifetime()};
    Framework::Generation m_transfers{PageLifetime()};
};

} // namespace Tollgard::App::Pages::Files
