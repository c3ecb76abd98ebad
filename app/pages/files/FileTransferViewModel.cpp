#include "app/pages/files/FileTransferViewModel.h"

#include "app/framework/AppLog.h"
#include "app/localization/AppStrings.h"
#include "app/pages/files/RemotePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace Tollgard::App::Pages::Files {

using Core::Async::CancellationTokenSource;
using Framework::Failure;
using Framework::Failures::Describe;
using Framework::Guard;
using Framework::Outcome;
using Localization::Text;
using Theme::Tone;

namespace {

// Keeps the first bytes of a download and refuses the rest, which ends the
// transfer: a preview never reads more than it can show.
class PreviewBuffer final : public QIODevice {
public:
    explicit PreviewBuffer(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    const QByteArray& Data() const { return m_data; }
    bool IsFull() const { return m_data.size() >= m_limit; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 taken = std::min(size, m_limit - static_cast<qint64>(m_data.size()));
        m_data.append(data, taken);
        return taken == size ? size : -1;
    }

private:
    qint64 m_limit;
    QByteArray m_data;
};

QString LocalPathOf(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

} // namespace

FileTransferViewModel::FileTransferViewModel(FileTransferServices services)
    : m_credentials(services.Credentials), m_dialogs(services.Dialogs), m_routes(services.Routes),
      m_downloadFolder(services.DownloadFolder),
      m_transfer(
          {m_dialogs, [this](const QString& text, Tone tone) { ShowStatus(text, tone); },
           [this](const Failure& failure) { ShowFailure(failure); }, [this](double fraction) { SetProgress(fraction); },
           [this] { return ProgressSink(); },
           [this](const RemoteTarget& target, const Core::Failure& failure) { return MetAnotherKey(target, failure); },
           [this] {
               // The browser shows the folder as it is now, the new file in it.
               if (m_browserVisible && m_listedTarget) {
                   Run(ListAsync(m_browsedPath));
               }
           },
           [this](bool asking) { SetAsking(asking); }}),
      m_currentPath(RemotePaths::Root()), m_browsedPath(RemotePaths::Root())
{
    // An identity added through the quick form (or anywhere else) shows at
    // once; the one the form added here is chosen.
    connect(&services.Changes, &Platform::StoreChanges::credentialsChanged, this,
            [this] { Run(LoadCredentialsAsync()); });
    m_identityChoice.setParent(this);
    connect(&m_identityChoice, &CredentialChoice::addRequested, this, [this] { m_routes.OpenQuickIdentity(); });
    connect(&m_identityChoice, &CredentialChoice::chosenChanged, this, [this] {
        if (const auto identity = ChosenIdentity()) {
            OnIdentityChosen(*identity);
        }
    });
}

bool FileTransferViewModel::SetField(QString& field, const QString& value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

FileTransferViewModel::Address FileTransferViewModel::ReadAddress(int defaultPort, Core::UserText hostMissing) const
{
    const QString host = m_host.trimmed();
    if (host.isEmpty()) {
        return {{}, 0, std::move(hostMissing)};
    }
    const auto port = RemotePaths::ParsePort(m_port, defaultPort);
    if (!port) {
        return {{}, 0, Core::UserText::Of("files.badPort")};
    }
    return {host, *port, std::nullopt};
}

void FileTransferViewModel::OnAppearing() { Run(LoadCredentialsAsync()); }

QStringList FileTransferViewModel::IdentityNames() const { return m_identityChoice.Items(); }

QCoro::Task<> FileTransferViewModel::LoadCredentialsAsync()
{
    auto guard = m_credentialLoads.Next();
    auto identities = co_await m_credentials.GetIdentitiesAsync();
    if (!guard) {
        co_return;
    }
    auto keys = co_await m_credentials.GetSshKeysAsync();
    if (!guard) {
        co_return;
    }
    m_identities = identities;
    m_sshKeys = keys;
    // The choice stays on the same identity, or moves to the one the quick
    // form added from here.
    m_identityChoice.Replace(m_identities);
    Q_EMIT credentialsLoaded();
    OnCredentialsLoaded();
}

void FileTransferViewModel::setOperation(int operation)
{
    if (operation != m_operation) {
        m_operation = operation;
        Q_EMIT operationChanged();
        OfferUploadPath();
        // What the line said belongs to the other operation.
        if (!m_transferring) {
            ClearStatus();
        }
    }
}

void FileTransferViewModel::setRemotePath(const QString& path)
{
    if (path != m_remotePath) {
        m_remotePath = path;
        Q_EMIT remotePathChanged();
    }
}

void FileTransferViewModel::OfferUploadPath()
{
    // Only over an empty field or the page's own earlier offer: a path the
    // user typed or chose in the browser stays.
    if (!IsUpload() || m_pickedName.isEmpty() || !m_listedTarget || m_browsing) {
        return;
    }
    const QString typed = m_remotePath.trimmed();
    if (!typed.isEmpty() && typed != m_offeredPath) {
        return;
    }
    m_offeredPath = RemotePaths::Child(m_browsedPath, m_pickedName);
    setRemotePath(m_offeredPath);
}

void FileTransferViewModel::pickFile(const QUrl& file)
{
    const QString path = LocalPathOf(file);
    const QFileInfo info(path);
    QFile probe(path);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
        // Nothing stays picked: an upload never sends an earlier file by mistake.
        m_pickedPath.clear();
        m_pickedName.clear();
        m_selectedFileText = Framework::Failures::Sentence(
            Framework::Failures::FromKind(Outcome::Failed, probe.errorString(), Text("files.readAction")));
    } else {
        m_pickedPath = info.absoluteFilePath();
        m_pickedName = info.fileName();
        m_selectedFileText = Text("files.pickedFile", {m_pickedName, QVariant::fromValue(info.size())});
    }
    Q_EMIT pickedFileChanged();
    OfferUploadPath();
    // A line about the file that was (or was not) picked before is past.
    if (!m_transferring) {
        ClearStatus();
    }
}

void FileTransferViewModel::chooseDownloadFolder(const QUrl& folder)
{
    const QString path = LocalPathOf(folder);
    if (!path.isEmpty() && path != m_downloadFolder) {
        m_downloadFolder = path;
        Q_EMIT downloadFolderChanged();
    }
}

void FileTransferViewModel::fileDialogFailed() { ShowFailure(Framework::Failures::Stated("fileDialog.failed")); }

void FileTransferViewModel::SetBrowser(std::function<void()> change)
{
    change();
    Q_EMIT browserChanged();
}

QCoro::Task<> FileTransferViewModel::BrowseAsync()
{
    // Browse starts again wherever the browser was: at the folder of a
    // typed absolute path ("/var/log/" itself, "/var/log/syslog"'s folder),
    // otherwise where the protocol starts.
    const QString typed = m_remotePath.trimmed();
    QString start = StartPath();
    if (typed.startsWith(QLatin1Char('/'))) {
        start = typed.endsWith(QLatin1Char('/')) ? RemotePaths::Parent(typed + QLatin1Char('x'))
                                                 : RemotePaths::Parent(typed);
    }
    co_await ListAsync(start);
}

QCoro::Task<> FileTransferViewModel::GoUpAsync()
{
    if (RemotePaths::IsRoot(m_browsedPath)) {
        co_return;
    }
    co_await ListAsync(RemotePaths::Parent(m_browsedPath));
}

QCoro::Task<> FileTransferViewModel::OpenEntryAsync(int index)
{
    if (index < 0 || index >= m_entries.Entries().size()) {
        co_return;
    }
    auto guard = Alive();
    const RemoteEntry entry = m_entries.Entries().at(index);
    const QString path = RemotePaths::Child(m_browsedPath, entry.Name);
    if (entry.IsDirectory) {
        co_await ListAsync(path);
    } else {
        // A file only becomes the transfer's remote path; nothing starts.
        setRemotePath(path);
    }
}

QCoro::Task<> FileTransferViewModel::ListAsync(QString path)
{
    auto guard = m_listings.Next();
    auto made = MakeTarget();
    if (!made.Target) {
        SetBrowser([&] {
            m_browserVisible = true;
            m_browsing = false;
            m_browseError = Describe(Framework::Failures::Invalid(*made.Problem)).Text;
        });
        co_return;
    }
    SetBrowser([&] {
        m_browserVisible = true;
        m_browseError.clear();
        m_browsing = true;
        m_emptyFolderVisible = false;
        m_browsedPath = path;
        m_currentPath = path;
        // The home folder's place is known once the server names it.
        m_upEnabled = !path.isEmpty() && !RemotePaths::IsRoot(path);
    });
    m_entries.Clear();
    m_listedTarget.reset();

    std::optional<Failure> failure;
    RemoteListing listing;
    try {
        // A second round only after the server showed another key than the
        // one confirmed: the change is asked about here, where it was met.
        for (int round = 0; round < 2; ++round) {
            failure = co_await SettleTrustAsync(*made.Target, guard);
            if (!guard) {
                co_return;
            }
            if (failure) {
                break;
            }
            listing = co_await made.Target->ListAsync(path, guard.Token());
            if (!guard) {
                co_return;
            }
            if (listing || !MetAnotherKey(*made.Target, listing.error())) {
                break;
            }
        }
    } catch (...) {
        failure = Framework::Failures::FromException(std::current_exception());
    }
    // Closed, or a newer listing owns the browser now.
    if (!guard) {
        co_return;
    }
    if (!failure && !listing) {
        failure = Failure(listing.error(), Text("files.listAction"));
    }
    if (failure) {
        qCInfo(appLog).noquote() << QStringLiteral("File transfer page: listing failed");
        SetBrowser([&] {
            m_browsing = false;
            m_browseError = Describe(*failure).Text;
        });
        co_return;
    }
    m_listedTarget = made.Target;
    // One order for every protocol: folders first, then by name.
    RemoteFolder& folder = *listing;
    std::stable_sort(folder.Entries.begin(), folder.Entries.end(), [](const RemoteEntry& a, const RemoteEntry& b) {
        if (a.IsDirectory != b.IsDirectory) {
            return a.IsDirectory;
        }
        return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
    });
    m_entries.Replace(folder.Entries);
    SetBrowser([&] {
        m_browsing = false;
        m_emptyFolderVisible = folder.Entries.isEmpty();
        if (!folder.Path.isEmpty()) {
            m_browsedPath = folder.Path;
            m_currentPath = folder.Path;
            m_upEnabled = !RemotePaths::IsRoot(folder.Path);
        }
    });
    OfferUploadPath();
}

QCoro::Task<> FileTransferViewModel::PreviewEntryAsync(int index)
{
    if (index < 0 || index >= m_entries.Entries().size() || !m_listedTarget) {
        co_return;
    }
    auto guard = Alive();
    const RemoteEntry entry = m_entries.Entries().at(index);
    if (!RemoteEntryListModel::ShowsPreview(entry)) {
        co_return;
    }
    const QString path = RemotePaths::Child(m_browsedPath, entry.Name);
    const std::shared_ptr<RemoteTarget> target = m_listedTarget;
    auto trustFailure = co_await SettleTrustAsync(*target, guard);
    if (!guard) {
        co_return;
    }
    if (trustFailure) {
        SetBrowser([&] { m_browseError = Describe(*trustFailure).Text; });
        co_return;
    }
    PreviewBuffer buffer(PreviewReadBytes);
    std::optional<Failure> failure;
    try {
        auto result = co_await target->DownloadToAsync(path, buffer, {}, guard.Token());
        if (!result && !buffer.IsFull()) {
            failure = Failure(result.error());
            // Asked about by the next operation.
            if (guard) {
                MetAnotherKey(*target, result.error());
            }
        }
    } catch (...) {
        if (!guard) {
            co_return;
        }
        // The refused write past the limit ends the download as a failure
        // some services raise; a full buffer is what the preview wanted.
        if (!buffer.IsFull()) {
            failure = Framework::Failures::FromException(std::current_exception());
        }
    }
    if (!guard) {
        co_return;
    }
    if (failure) {
        const QString message = Describe(*failure).Text;
        co_await m_dialogs.AlertAsync(Text("files.preview"), message, Text("common.ok"), guard.Token());
        co_return;
    }
    m_routes.OpenRemoteFilePreview(entry.Name, buffer.Data());
}

void FileTransferViewModel::SetTransferring(bool transferring)
{
    if (transferring != m_transferring) {
        m_transferring = transferring;
        Q_EMIT transferringChanged();
    }
}

void FileTransferViewModel::SetAsking(bool asking)
{
    if (asking != m_asking) {
        m_asking = asking;
        // Nothing is sent while the question waits: no "Uploading" either.
        if (asking) {
            ClearStatus();
        }
        Q_EMIT transferringChanged();
    }
}

void FileTransferViewModel::SetProgress(double progress)
{
    if (progress != m_progress) {
        m_progress = progress;
        Q_EMIT progressChanged();
    }
}

TransferProgressSink FileTransferViewModel::ProgressSink()
{
    // Services report from their own threads: the bar moves on the UI thread.
    // The transfer's guard keeps this page allocated until the service has
    // returned, and with it its last report.
    const quint64 serial = m_transferSerial;
    QPointer<FileTransferViewModel> self(this);
    return [self, serial](double fraction) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, serial, fraction] {
                // Reports still queued when the transfer ended land too, so the
                // last value is the service's last; a newer transfer drops them.
                if (self && self->m_transferSerial == serial) {
                    self->SetProgress(fraction);
                }
            },
            Qt::QueuedConnection);
    };
}

void FileTransferViewModel::cancelTransfer()
{
    if (m_transferCancel) {
        m_transferCancel->Cancel();
    }
}

QCoro::Task<> FileTransferViewModel::StartAsync()
{
    if (m_transferring) {
        co_return;
    }
    auto made = MakeTarget();
    if (!made.Target) {
        ShowFailure(Framework::Failures::Invalid(*made.Problem));
        co_return;
    }
    const QString remotePath = m_remotePath.trimmed();
    if (remotePath.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("files.remotePathNeeded"));
        co_return;
    }
    if (IsUpload() && m_pickedPath.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("files.pickFirst"));
        co_return;
    }
    auto guard = m_transfers.Next();
    auto cancel = std::make_shared<CancellationTokenSource>(CancellationTokenSource::CreateLinked({guard.Token()}));
    m_transferCancel = cancel;
    ++m_transferSerial;
    SetProgress(0);
    SetTransferring(true);
    ShowStatus(Text("files.connecting"), Tone::Neutral);
    const bool upload = IsUpload();
    try {
        auto trustFailure = co_await SettleTrustAsync(*made.Target, guard);
        if (!guard) {
            co_return;
        }
        bool again = false;
        if (trustFailure) {
            ShowFailure(*trustFailure);
        } else if (upload) {
            const FileTransfer::Source picked{m_pickedPath, m_pickedName};
            again = co_await m_transfer.UploadAsync(made.Target, picked, remotePath, guard, cancel, true);
        } else {
            const QString folder = m_downloadFolder;
            again = co_await m_transfer.DownloadAsync(made.Target, folder, remotePath, guard, cancel, true);
        }
        if (!guard) {
            co_return;
        }
        // The server showed another key than the one confirmed, and nothing
        // was sent: the change is asked about here, then the transfer runs
        // once more.
        if (again) {
            trustFailure = co_await SettleTrustAsync(*made.Target, guard);
            if (!guard) {
                co_return;
            }
            if (trustFailure) {
                ShowFailure(*trustFailure);
            } else if (upload) {
                const FileTransfer::Source picked{m_pickedPath, m_pickedName};
                co_await m_transfer.UploadAsync(made.Target, picked, remotePath, guard, cancel, false);
            } else {
                const QString folder = m_downloadFolder;
                co_await m_transfer.DownloadAsync(made.Target, folder, remotePath, guard, cancel, false);
            }
        }
    } catch (...) {
        if (guard) {
            if (cancel->IsCancellationRequested()) {
                ShowStatus(Text("files.cancelled"), Tone::Neutral);
            } else {
                ShowFailure(Framework::Failures::FromException(std::current_exception()));
            }
        }
    }
    if (!guard) {
        co_return;
    }
    m_transferCancel.reset();
    SetAsking(false);
    SetTransferring(false);
}

QCoro::Task<std::optional<Failure>> FileTransferViewModel::SettleTrustAsync(RemoteTarget&, Guard)
{
    co_return std::nullopt;
}

std::optional<QString> FileTransferViewModel::ConfirmedFingerprint(const QString& serverKey) const
{
    const auto found = m_confirmed.constFind(serverKey);
    if (found == m_confirmed.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QCoro::Task<std::optional<QString>> FileTransferViewModel::ServerPin::LoadAsync(Guard)
{
    std::optional<QString> before;
    if (const auto replaced = m_page.m_replaced.constFind(m_key); replaced != m_page.m_replaced.constEnd()) {
        before = *replaced;
    }
    co_return before;
}

QCoro::Task<> FileTransferViewModel::ServerPin::KeepAsync(QString fingerprint, Guard)
{
    m_page.KeepConfirmed(m_key, fingerprint);
    co_return;
}

void FileTransferViewModel::KeepConfirmed(const QString& serverKey, const QString& fingerprint)
{
    if (!m_confirmed.contains(serverKey)) {
        qCInfo(appLog).noquote() << QStringLiteral("File transfer page: fingerprint trusted for this page");
    }
    m_confirmed.insert(serverKey, fingerprint);
    m_replaced.remove(serverKey);
}

bool FileTransferViewModel::MetAnotherKey(const RemoteTarget& target, const Core::Failure& failure)
{
    if (failure.Kind != Outcome::IdentityChanged) {
        return false;
    }
    const QString key = target.ServerKey();
    const auto confirmed = m_confirmed.constFind(key);
    if (confirmed == m_confirmed.constEnd()) {
        return false;
    }
    qCInfo(appLog).noquote() << QStringLiteral("File transfer page: the server showed another key");
    m_replaced.insert(key, *confirmed);
    m_confirmed.remove(key);
    return true;
}

void FileTransferViewModel::ForgetConfirmedKeys()
{
    m_confirmed.clear();
    m_replaced.clear();
}

} // namespace Tollgard::App::Pages::Files
