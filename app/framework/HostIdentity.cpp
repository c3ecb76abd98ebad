#include "app/framework/HostIdentity.h"

#include "app/framework/AppLog.h"
#include "app/framework/TrustPrompt.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/tls/CertificateProbeService.h"

namespace Tollgard::App::Framework {

PresentedIdentity PresentedIdentity::FromSsh(const Core::Ssh::SshHostProbeResult& probe, const QString& action,
                                             const QString& host)
{
    if (probe.FingerprintSha256) {
        return {probe.FingerprintSha256, {Outcome::None, {}, {}, {}}};
    }
    // Without a key the probe failed: it says how.
    return {std::nullopt, Failure(probe.Outcome.error(), action, host)};
}

PresentedIdentity PresentedIdentity::FromTls(const Core::Tls::TlsProbeResult& probe, const QString& action,
                                             const QString& host)
{
    if (probe) {
        return {*probe, {Outcome::None, {}, {}, {}}};
    }
    return {std::nullopt, Failure(probe.error(), action, host)};
}

QCoro::Task<SettledIdentity> HostIdentity::SettleAsync(std::optional<QString> stored, PresentedIdentity presented,
                                                       Core::Async::CancellationToken token)
{
    if (!presented.Fingerprint) {
        co_return SettledIdentity{{}, false, presented.Problem};
    }
    const QString seen = *presented.Fingerprint;
    const TrustQuestion question{stored, seen};
    if (!question.NeedsAsking()) {
        co_return SettledIdentity{seen, false, std::nullopt};
    }
    const bool change = question.IsChange();
    TrustPrompt prompt(m_dialogs);
    const auto answer = co_await prompt.AskAsync(question, token);
    if (token.IsCancellationRequested()) {
        co_return SettledIdentity{{}, false, Failure{Outcome::Cancelled, {}, {}, {}}};
    }
    if (answer != TrustAnswer::Trust) {
        qCInfo(appLog).noquote() << (change ? QStringLiteral("host identity: changed key declined, nothing sent")
                                            : QStringLiteral("host identity: first key declined, nothing sent"));
        co_return SettledIdentity{{}, false, Failures::Declined()};
    }
    qCInfo(appLog).noquote() << (change ? QStringLiteral("host identity: changed key accepted (%1)")
                                        : QStringLiteral("host identity: first key confirmed (%1)"))
                                    .arg(seen);
    co_return SettledIdentity{seen, true, std::nullopt};
}

} // namespace Tollgard::App::Framework
