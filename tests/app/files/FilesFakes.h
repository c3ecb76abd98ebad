#pragma once

#include "core/sftp/ISftpService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/SshProbeResults.h"

#include <QMap>

namespace Tollgard::Tests {

class FakeHostKeys final : public Core::Ssh::IHostKeyVerificationService {
public:
    Core::Ssh::SshHostProbeResult Result = Tests::ProbeSaw(QStringLiteral("KEY-A"));
    int Probes = 0;
    Gate Held;

    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeFingerprintOnlyAsync(QString, std::int32_t, QString,
                                                                         Core::Async::CancellationToken token) override
    {
        ++Probes;
        auto result = Result;
        co_await Held.PassAsync(token);
        co_return result;
    }
    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeWithPasswordAsync(QString, std::int32_t, QString, QString,
                                                                      std::optional<QString>,
                                                                      Core::Async::CancellationToken) override
    {
        co_return Core::Ssh::SshHostProbeResult{};
    }
    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeWithSshKeyAsync(QString, std::int32_t, QString,
                                                                    Core::Credentials::SshKeyCredential,
                                                                    std::optional<QString>,
                                                                    Core::Async::CancellationToken) override
    {
        co_return Core::Ssh::SshHostProbeResult{};
    }
    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeCommandAsync(QString, std::int32_t, QString,
                                                                 Core::Ssh::SshProbeCredential, QString, QString,
                                                                 Core::Async::CancellationToken) override
    {
        co_return Core::Ssh::SshHostProbeResult{};
    }
};

// An SFTP server in memory: folders list what Folders holds; files download
// in 64 KiB pieces from Files; every call can be held at its gate.
class FakeSftp final : public Core::Sftp::ISftpService {
public:
    QMap<QString, QList<Core::Sftp::SftpDirectoryEntry>> Folders;
    QMap<QString, QByteArray> Files;
    QList<Core::Sftp::SftpTarget> Targets;
    QStringList Listed;
    Gate ListHeld;
    Gate TransferHeld;
    std::optional<Core::Sftp::SftpUploadResult> UploadAnswer;
    // Runs when an upload has passed its gate, before it answers.
    std::function<void()> BeforeUploadAnswer;
    QList<Core::UploadPlan> Plans;
    qint64 BytesSent = 0;

    // The login's home folder, which an empty path lists.
    QString Home = QStringLiteral("/");
    // The server's host key: an operation held to another one is refused
    // before anything is sent. Unset: any pin passes.
    std::optional<QString> HostKey;

    bool OtherKey(const Core::Sftp::SftpTarget& target) const
    {
        return HostKey && target.ExpectedHostKeyFingerprint != *HostKey;
    }
    static tl::unexpected<Core::Failure> Mismatch()
    {
        return Core::Fail(Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("host key mismatch"),
                                        std::nullopt, Core::FailureStage::Identity));
    }
    static tl::unexpected<Core::Failure> Failed(QString message)
    {
        return Core::Fail(Core::Failure(Core::FailureKind::Failed, std::move(message)));
    }

    QCoro::Task<Core::Sftp::SftpListResult> ListDirectoryAsync(Core::Sftp::SftpTarget target, QString path,
                                                               Core::Async::CancellationToken token) override
    {
        Targets.append(target);
        if (OtherKey(target)) {
            co_return Mismatch();
        }
        if (path.isEmpty()) {
            path = Home;
        }
        Listed.append(path);
        co_await ListHeld.PassAsync(token);
        if (!Folders.contains(path)) {
            co_return Failed(QStringLiteral("No such file"));
        }
        co_return Core::Sftp::SftpListing{Folders.value(path), path};
    }

    QCoro::Task<Core::Sftp::SftpUploadResult> UploadAsync(Core::Sftp::SftpTarget target, QIODevice& content,
                                                          QString remotePath, Core::UploadPlan plan,
                                                          Core::Sftp::SftpProgress progress,
                                                          Core::Async::CancellationToken token) override
    {
        Targets.append(target);
        Plans.append(plan);
        if (OtherKey(target)) {
            co_return Core::Sftp::SftpUploadResult{Mismatch(), {}};
        }
        co_await TransferHeld.PassAsync(token);
        if (BeforeUploadAnswer) {
            BeforeUploadAnswer();
        }
        if (UploadAnswer) {
            // A copy: co_return moves from what it is given.
            auto answer = *UploadAnswer;
            co_return answer;
        }
        if (!plan.ReplaceExisting && Files.contains(remotePath)) {
            co_return Core::RemoteUpload::Kept(remotePath);
        }
        Files.insert(remotePath, content.readAll());
        if (progress) {
            progress(1.0);
        }
        co_return Core::Sftp::SftpUploadResult{};
    }

    QCoro::Task<Core::Sftp::SftpDownloadResult> DownloadAsync(Core::Sftp::SftpTarget, QString, Core::Sftp::SftpProgress,
                                                              Core::Async::CancellationToken) override
    {
        co_return QByteArray();
    }

    QCoro::Task<Core::Result<>> DownloadToAsync(Core::Sftp::SftpTarget target, QString remotePath, QIODevice& sink,
                                                Core::Sftp::SftpProgress progress,
                                                Core::Async::CancellationToken token) override
    {
        Targets.append(target);
        BytesSent = 0;
        if (OtherKey(target)) {
            co_return Mismatch();
        }
        if (!Files.contains(remotePath)) {
            co_return Failed(QStringLiteral("No such file"));
        }
        const QByteArray data = Files.value(remotePath);
        for (qsizetype at = 0; at < data.size(); at += 65536) {
            co_await TransferHeld.PassAsync(token);
            const QByteArray piece = data.mid(at, 65536);
            BytesSent += piece.size();
            if (sink.write(piece) != piece.size()) {
                co_return Failed(QStringLiteral("cannot be written"));
            }
            if (progress) {
                progress(static_cast<double>(at + piece.size()) / static_cast<double>(data.size()));
            }
        }
        co_return Core::Result<>();
    }
};

} // namespace Tollgard::Tests
