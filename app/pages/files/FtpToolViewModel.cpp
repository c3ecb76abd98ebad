#include "app/pages/files/FtpToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "core/ssh/SshUrlParser.h"

namespace Tollgard::App::Pages::Files {

using Core::Ftp::FtpSecurityMode;
using Framework::Failure;
using Framework::Outcome;
using Localization::Text;

namespace {

class FtpRemoteTarget final : public RemoteTarget {
public:
    struct Login {
        QString Host;
        int Port = 0;
        FtpSecurityMode Mode = FtpSecurityMode::Plain;
        std::optional<QString> Pin;
        QString User;
        QString Password;
    };

    FtpRemoteTarget(Core::Ftp::IFtpClientService& ftp, Login login) : m_ftp(ftp), m_login(std::move(login)) {}

    Login& Target() { return m_login; }
    QString ServerKey() const override { return Core::Ssh::SshUrlParser::FormatHostPort(m_login.Host, m_login.Port); }

    QCoro::Task<RemoteListing> ListAsync(QString path, Core::Async::CancellationToken token) override
    {
        auto result = co_await m_ftp.ListDirectoryAsync(m_login.Host, m_login.Port, m_login.Mode, m_login.Pin,
                                                        m_login.User, m_login.Password, path, token);
        if (!result) {
            co_return Core::Fail(result.error());
        }
        RemoteFolder folder;
        for (const auto& entry : *result) {
            if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String("..")) {
                continue;
            }
            folder.Entries.append({entry.Name, entry.IsDirectory, entry.IsDirectory ? std::nullopt : entry.Size});
        }
        co_return folder;
    }

    QCoro::Task<Core::Result<>> DownloadToAsync(QString remotePath, QIODevice& sink, TransferProgressSink progress,
                                                Core::Async::CancellationToken token) override
    {
        co_return co_await m_ftp.DownloadToAsync(m_login.Host, m_login.Port, m_login.Mode, m_login.Pin, m_login.User,
                                                 m_login.Password, remotePath, sink, std::move(progress), token);
    }

    QCoro::Task<Core::UploadResult> UploadFromAsync(QIODevice& source, QString remotePath, Core::UploadPlan plan,
                                                    TransferProgressSink progress,
                                                    Core::Async::CancellationToken token) override
    {
        co_return co_await m_ftp.UploadFromAsync(m_login.Host, m_login.Port, m_login.Mode, m_login.Pin, m_login.User,
                                                 m_login.Password, remotePath, plan, source, std::move(progress),
                                                 token);
    }

private:
    Core::Ftp::IFtpClientService& m_ftp;
    Login m_login;
};

} // namespace

FtpToolViewModel::FtpToolViewModel(FileTransferServices services, Core::Ftp::IFtpClientService& ftp)
    : FileTransferViewModel(std::move(services)), m_ftp(ftp)
{
    SetTitle(Text("files.ftp.title"));
}

void FtpToolViewModel::setSecurity(int security)
{
    if (security != m_security) {
        m_security = security;
        Q_EMIT securityChanged();
    }
}

FtpSecurityMode FtpToolViewModel::SelectedSecurityMode() const
{
    return m_security == 1 ? FtpSecurityMode::ExplicitTls : FtpSecurityMode::Plain;
}

void FtpToolViewModel::setAnonymous(bool anonymous)
{
    if (anonymous == m_anonymous) {
        return;
    }
    m_anonymous = anonymous;
    // The anonymous login is an ordinary one with the well-known pair.
    Q_EMIT anonymousChanged();
    if (anonymous) {
        setUsername(AnonymousUser());
        setPassword(AnonymousPassword());
    }
}

void FtpToolViewModel::OnIdentityChosen(const Core::Credentials::IdentityCredential& identity)
{
    setUsername(identity.Username);
    setPassword(identity.Password);
}

FtpToolViewModel::TargetOrProblem FtpToolViewModel::MakeTarget()
{
    const Address address = ReadAddress(DefaultPort, Core::UserText::Of("files.hostNeeded"));
    if (address.Problem) {
        return {nullptr, address.Problem};
    }
    FtpRemoteTarget::Login login{address.Host, address.Port,         SelectedSecurityMode(),
                                 std::nullopt, Username().trimmed(), m_password};
    return {std::make_shared<FtpRemoteTarget>(m_ftp, std::move(login)), {}};
}

QCoro::Task<std::optional<Failure>> FtpToolViewModel::SettleTrustAsync(RemoteTarget& remote, Framework::Guard guard)
{
    auto& login = static_cast<FtpRemoteTarget&>(remote).Target();
    if (login.Mode != FtpSecurityMode::ExplicitTls) {
        co_return std::nullopt;
    }
    const QString key = remote.ServerKey();
    if (auto confirmed = ConfirmedFingerprint(key)) {
        login.Pin = *confirmed;
        co_return std::nullopt;
    }
    ServerPin pin(*this, key);
    auto& ftp = m_ftp;
    Framework::TlsIdentityFlow::Probe probe = [&ftp, login](Core::Async::CancellationToken token) {
        // The certificate an explicit-TLS server shows after AUTH TLS; its
        // failure as the probe met it.
        return ftp.ProbeTlsFingerprintAsync(login.Host, login.Port, token);
    };
    Framework::TlsIdentityFlow flow(Dialogs());
    const auto outcome = co_await flow.RunAsync(guard, {Text("files.probeAction"), login.Host}, probe, pin);
    if (!guard) {
        co_return Failure{Outcome::Cancelled, {}, {}, {}};
    }
    if (outcome.Problem) {
        co_return outcome.Problem;
    }
    KeepConfirmed(key, outcome.Fingerprint);
    login.Pin = outcome.Fingerprint;
    co_return std::nullopt;
}

} // namespace Tollgard::App::Pages::Files
