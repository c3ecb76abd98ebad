#include "app/pages/files/SftpToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "core/ssh/SshUrlParser.h"

namespace Tollgard::App::Pages::Files {

using Core::Endpoints::AuthMethod;
using Core::Sftp::SftpTarget;
using Framework::Failure;
using Framework::Outcome;
using Localization::Text;

namespace {

class SftpRemoteTarget final : public RemoteTarget {
public:
    SftpRemoteTarget(Core::Sftp::ISftpService& sftp, SftpTarget target) : m_sftp(sftp), m_target(std::move(target)) {}

    SftpTarget& Target() { return m_target; }
    QString ServerKey() const override { return Core::Ssh::SshUrlParser::FormatHostPort(m_target.Host, m_target.Port); }

    QCoro::Task<RemoteListing> ListAsync(QString path, Core::Async::CancellationToken token) override
    {
        auto result = co_await m_sftp.ListDirectoryAsync(m_target, path, token);
        if (!result) {
            co_return Core::Fail(result.error());
        }
        RemoteFolder listing{{}, result->Path};
        for (const auto& entry : result->Entries) {
            // The page has its own way up.
            if (entry.Name == QLatin1String("..") || entry.Name == QLatin1String(".")) {
                continue;
            }
            listing.Entries.append({entry.Name, entry.IsDirectory,
                                    entry.IsDirectory ? std::nullopt : std::optional<std::int64_t>(entry.Size)});
        }
        co_return listing;
    }

    QCoro::Task<Core::Result<>> DownloadToAsync(QString remotePath, QIODevice& sink, TransferProgressSink progress,
                                                Core::Async::CancellationToken token) override
    {
        co_return co_await m_sftp.DownloadToAsync(m_target, remotePath, sink, std::move(progress), token);
    }

    QCoro::Task<Core::UploadResult> UploadFromAsync(QIODevice& source, QString remotePath, Core::UploadPlan plan,
                                                    TransferProgressSink progress,
                                                    Core::Async::CancellationToken token) override
    {
        co_return co_await m_sftp.UploadAsync(m_target, source, remotePath, plan, std::move(progress), token);
    }

private:
    Core::Sftp::ISftpService& m_sftp;
    SftpTarget m_target;
};

} // namespace

SftpToolViewModel::SftpToolViewModel(FileTransferServices services, Core::Sftp::ISftpService& sftp,
                                     Core::Ssh::IHostKeyVerificationService& hostKeys)
    : FileTransferViewModel(std::move(services)), m_sftp(sftp), m_hostKeys(hostKeys)
{
    SetTitle(Text("files.sftp.title"));
    m_sshKeyChoice.setParent(this);
}

void SftpToolViewModel::setAuthMethod(int method)
{
    if (method != m_authMethod) {
        m_authMethod = method;
        // Another way to log in is another decision to send a credential:
        // the next operation asks about the host key again.
        ForgetConfirmedKeys();
        Q_EMIT authMethodChanged();
    }
}

AuthMethod SftpToolViewModel::SelectedAuthMethod() const
{
    return m_authMethod == 1 ? AuthMethod::Identity : AuthMethod::SshKey;
}

bool SftpToolViewModel::NoCredentialsVisible() const { return NoIdentitiesVisible() && SshKeys().isEmpty(); }

void SftpToolViewModel::OnCredentialsLoaded()
{
    // The chosen key stays chosen when the list changed around it.
    m_sshKeyChoice.Replace(SshKeys());
}

SftpToolViewModel::TargetOrProblem SftpToolViewModel::MakeTarget()
{
    const Address address = ReadAddress(DefaultPort, Core::UserText::Of("files.hostNeeded"));
    if (address.Problem) {
        return {nullptr, address.Problem};
    }
    SftpTarget target;
    target.Host = address.Host;
    target.Port = address.Port;
    target.Auth = SelectedAuthMethod();
    if (target.Auth == AuthMethod::SshKey) {
        const auto key = m_sshKeyChoice.ChosenIn(SshKeys());
        if (!key || Username().trimmed().isEmpty()) {
            return {nullptr, Core::UserText::Of("files.sftp.credentialNeeded")};
        }
        target.Username = Username().trimmed();
        target.CredentialId = key->Id;
    } else {
        const auto identity = ChosenIdentity();
        if (!identity) {
            return {nullptr, Core::UserText::Of("files.sftp.credentialNeeded")};
        }
        target.Username = identity->Username;
        target.CredentialId = identity->Id;
    }
    return {std::make_shared<SftpRemoteTarget>(m_sftp, std::move(target)), {}};
}

QCoro::Task<std::optional<Failure>> SftpToolViewModel::SettleTrustAsync(RemoteTarget& remote, Framework::Guard guard)
{
    auto& target = static_cast<SftpRemoteTarget&>(remote).Target();
    const QString key = remote.ServerKey();
    if (auto confirmed = ConfirmedFingerprint(key)) {
        target.ExpectedHostKeyFingerprint = *confirmed;
        co_return std::nullopt;
    }
    ServerPin pin(*this, key);
    Framework::SshIdentityFlow flow(Dialogs(), m_hostKeys);
    const auto outcome = co_await flow.RunAsync(guard, {target.Host, target.Port, target.Username},
                                                {Text("files.probeAction"), target.Host}, pin);
    if (!guard) {
        co_return Failure{Outcome::Cancelled, {}, {}, {}};
    }
    if (outcome.Problem) {
        co_return outcome.Problem;
    }
    KeepConfirmed(key, outcome.Fingerprint);
    target.ExpectedHostKeyFingerprint = outcome.Fingerprint;
    co_return std::nullopt;
}

} // namespace Tollgard::App::Pages::Files
