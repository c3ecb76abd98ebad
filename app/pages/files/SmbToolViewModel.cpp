#include "app/pages/files/SmbToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "core/smb/SmbErrors.h"
#include "core/ssh/SshUrlParser.h"

namespace Tollgard::App::Pages::Files {

using Localization::Text;

namespace {

class SmbRemoteTarget final : public RemoteTarget {
public:
    using Login = Core::Smb::SmbConnection;

    SmbRemoteTarget(Core::Smb::ISmbClientService& smb, Login login) : m_smb(smb), m_login(std::move(login)) {}

    QString ServerKey() const override { return Core::Ssh::SshUrlParser::FormatHostPort(m_login.Host, m_login.Port); }

    QCoro::Task<RemoteListing> ListAsync(QString path, Core::Async::CancellationToken token) override
    {
        auto result = co_await m_smb.ListDirectoryAsync(m_login, path, token);
        if (!result.Entries) {
            co_return Core::Fail(result.Entries.error());
        }
        RemoteFolder folder;
        for (const auto& entry : *result.Entries) {
            folder.Entries.append({entry.Name, entry.IsDirectory, entry.IsDirectory ? std::nullopt : entry.Size});
        }
        co_return folder;
    }

    QCoro::Task<Core::Result<>> DownloadToAsync(QString remotePath, QIODevice& sink, TransferProgressSink progress,
                                                Core::Async::CancellationToken token) override
    {
        Core::Smb::SmbSink write = [&sink](QByteArrayView piece) {
            if (sink.write(piece.data(), piece.size()) != piece.size()) {
                throw Core::Smb::SmbIoError(Core::FailureKind::Failed,
                                            Core::UserText::Of("files.cannotWriteDownload", {sink.errorString()}));
            }
        };
        auto result = co_await m_smb.DownloadToAsync(m_login, remotePath, std::move(write), std::move(progress), token);
        co_return result.Outcome;
    }

    QCoro::Task<Core::UploadResult> UploadFromAsync(QIODevice& source, QString remotePath, Core::UploadPlan plan,
                                                    TransferProgressSink progress,
                                                    Core::Async::CancellationToken token) override
    {
        Core::Smb::SmbSource read{source.size() - source.pos(), [&source](char* dest, qsizetype max) {
                                      const qint64 n = source.read(dest, max);
                                      if (n < 0) {
                                          throw Core::Smb::SmbIoError(
                                              Core::FailureKind::Failed,
                                              QStringLiteral("The file cannot be read: ") + source.errorString(),
                                              Core::UserText::Reason("files.cannotReadUpload", {source.errorString()}));
                                      }
                                      return static_cast<qsizetype>(n);
                                  }};
        auto result =
            co_await m_smb.UploadFromAsync(m_login, remotePath, plan, std::move(read), std::move(progress), token);
        co_return Core::UploadResult{result.Outcome, result.Upload};
    }

private:
    Core::Smb::ISmbClientService& m_smb;
    Login m_login;
};

} // namespace

SmbToolViewModel::SmbToolViewModel(FileTransferServices services, Core::Smb::ISmbClientService& smb)
    : FileTransferViewModel(std::move(services)), m_smb(smb)
{
    SetTitle(Text("files.smb.title"));
}

void SmbToolViewModel::OnIdentityChosen(const Core::Credentials::IdentityCredential& identity)
{
    setUsername(identity.Username);
    setPassword(identity.Password);
}

SmbToolViewModel::TargetOrProblem SmbToolViewModel::MakeTarget()
{
    const QString share = m_share.trimmed();
    const Address address = ReadAddress(DefaultPort, Core::UserText::Of("files.smb.hostAndShareNeeded"));
    if (address.Problem || share.isEmpty()) {
        const Core::UserText problem =
            share.isEmpty() ? Core::UserText::Of("files.smb.hostAndShareNeeded") : *address.Problem;
        return {nullptr, problem};
    }
    SmbRemoteTarget::Login login{address.Host,         address.Port, share,
                                 Username().trimmed(), m_password,   m_domain.trimmed()};
    return {std::make_shared<SmbRemoteTarget>(m_smb, std::move(login)), {}};
}

} // namespace Tollgard::App::Pages::Files
