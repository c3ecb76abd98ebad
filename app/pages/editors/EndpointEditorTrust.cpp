#include "app/pages/editors/EndpointEditorTrust.h"

#include "app/framework/HostIdentity.h"
#include "app/localization/AppStrings.h"
#include "core/ssh/PowerShell.h"
#include "core/tls/RdpTrustKey.h"

namespace Tollgard::App::Pages::Editors {

using Core::Ssh::SshAuthProbeStatus;
using Core::Tls::TlsProbeStatus;
using Localization::Text;
using Theme::Tone;

bool SameTarget(const ConfirmedFingerprint& a, const ConfirmedFingerprint& b)
{
    return a.Type == b.Type && a.Port == b.Port && a.Host.compare(b.Host, Qt::CaseInsensitive) == 0;
}

namespace {

// The trusted value to compare a probe with: only a fingerprint taken from
// the same peer counts; one from another kind, host or port is a first use.
std::optional<QString> TrustedFor(const TrustedPeer& peer, const ConfirmedFingerprint& target)
{
    if (peer.Confirmed && SameTarget(*peer.Confirmed, target)) {
        return peer.Confirmed->Fingerprint;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QString>> EndpointEditorTrust::ConfirmCertificateAsync(Framework::Guard guard,
                                                                                 TestStatusLine& line,
                                                                                 Core::Tls::TlsProbeResult probe,
                                                                                 ConfirmedFingerprint target,
                                                                                 TrustedPeer& peer)
{
    const auto presented =
        Framework::PresentedIdentity::FromTls(probe, Text("editor.test.certificateAction"), target.Host);
    const std::optional<QString> trusted = co_await TrustedAfterPinsAsync(guard, peer, target);
    if (!guard) {
        co_return std::nullopt;
    }
    Framework::HostIdentity identity(m_services.Dialogs);
    const auto settled = co_await identity.SettleAsync(trusted, presented, guard.Token());
    if (!guard) {
        co_return std::nullopt;
    }
    if (!settled.Trusted()) {
        // Declining keeps whatever was confirmed or loaded before.
        line.ShowFailure(*settled.Problem);
        co_return std::nullopt;
    }
    const QString seen = settled.Fingerprint;
    target.Fingerprint = seen;
    peer.Confirmed = target;
    std::optional<QString> confirmed = seen;
    co_return confirmed;
}

QCoro::Task<> EndpointEditorTrust::RunSshTestAsync(Framework::Guard guard, TestStatusLine& line,
                                                   Core::Endpoints::EndpointType peerType, SshLogin login,
                                                   SshTestKind kind, TrustedPeer& peer)
{
    const ConfirmedFingerprint target{{}, peerType, login.Host, login.Port};
    auto probe = co_await m_services.HostKeyProbe.ProbeFingerprintOnlyAsync(login.Host, login.Port, login.Username,
                                                                            guard.Token());
    if (!guard) {
        co_return;
    }
    const auto presented = Framework::PresentedIdentity::FromSsh(probe, Text("editor.test.sshAction"), login.Host);
    const std::optional<QString> trusted = co_await TrustedAfterPinsAsync(guard, peer, target);
    if (!guard) {
        co_return;
    }
    Framework::HostIdentity identity(m_services.Dialogs);
    const auto settled = co_await identity.SettleAsync(trusted, presented, guard.Token());
    if (!guard) {
        co_return;
    }
    if (!settled.Trusted()) {
        line.ShowFailure(*settled.Problem);
        co_return;
    }
    const QString seen = settled.Fingerprint;
    // The credential probe is held to the key just confirmed: a server that
    // shows another key by now is left before any credential is sent.
    std::optional<QString> expected = seen;
    Core::Ssh::SshHostProbeResult result;
    if (kind.ChecksPowerShell) {
        const Core::Ssh::SshProbeCredential credential = login.Key
                                                             ? Core::Ssh::SshProbeCredential(*login.Key)
                                                             : Core::Ssh::SshProbeCredential(login.Identity->Password);
        const QString check = Core::Ssh::PowerShell::EncodedCommand(QStringLiteral("exit 0"));
        result = co_await m_services.HostKeyProbe.ProbeCommandAsync(login.Host, login.Port, login.Username, credential,
                                                                    seen, check, guard.Token());
    } else if (login.Key) {
        result = co_await m_services.HostKeyProbe.ProbeWithSshKeyAsync(login.Host, login.Port, login.Username,
                                                                       *login.Key, expected, guard.Token());
    } else {
        const QString password = login.Identity->Password;
        result = co_await m_services.HostKeyProbe.ProbeWithPasswordAsync(login.Host, login.Port, login.Username,
                                                                         password, expected, guard.Token());
    }
    if (!guard) {
        co_return;
    }
    if (result.FingerprintSha256 && *result.FingerprintSha256 != seen) {
        peer.Confirmed.reset();
        peer.ProbeFailed = true;
        line.ShowFailure(Framework::Failures::FromKind(Framework::Outcome::IdentityChanged, std::nullopt,
                                                       Text("editor.test.sshAction"), login.Host));
        co_return;
    }
    if (result.FingerprintSha256) {
        ConfirmedFingerprint confirmed = target;
        confirmed.Fingerprint = *result.FingerprintSha256;
        peer.Confirmed = confirmed;
    } else {
        peer.Confirmed.reset();
    }
    peer.ProbeFailed = result.Status != SshAuthProbeStatus::Authenticated;
    switch (result.Status) {
    case SshAuthProbeStatus::Authenticated:
        line.Show(Tone::Success, Text("editor.test.sshAuthenticated", {seen}));
        break;
    case SshAuthProbeStatus::AuthenticationFailed:
        line.Show(Tone::Warning, Text(kind.RefusedKey, {seen}));
        break;
    case SshAuthProbeStatus::CommandFailed:
        line.ShowFailure(result.Kind == Framework::Outcome::HostError
                             ? Framework::Failures::Stated(Text("editor.test.noPowerShell", {login.Host}))
                             : Framework::Failures::FromKind(result.Kind, result.ErrorMessage,
                                                             Text("editor.test.sshAction"), login.Host));
        break;
    default:
        line.ShowFailure(
            Framework::Failures::FromKind(result.Kind, result.ErrorMessage, Text("editor.test.sshAction"), login.Host));
        break;
    }
}

QCoro::Task<Core::Async::AsyncSemaphore::Releaser> EndpointEditorTrust::HoldPinsAsync(Framework::Guard guard)
{
    auto held = co_await m_pinLoad.AcquireAsync(guard.Token());
    co_return held;
}

QCoro::Task<std::optional<QString>> EndpointEditorTrust::TrustedAfterPinsAsync(Framework::Guard guard,
                                                                               const TrustedPeer& peer,
                                                                               ConfirmedFingerprint target)
{
    std::optional<QString> trusted;
    try {
        auto loaded = co_await m_pinLoad.AcquireAsync(guard.Token());
    } catch (const Core::Async::OperationCanceledError&) {
        // The page closed while its pins were read: the caller stops.
        co_return trusted;
    }
    if (guard) {
        trusted = TrustedFor(peer, target);
    }
    co_return trusted;
}

QCoro::Task<> EndpointEditorTrust::LoadPinAsync(Framework::Guard guard, PinStore store, QUuid id,
                                                ConfirmedFingerprint target, TrustedPeer& peer, TestStatusLine& line,
                                                const char* storedKey)
{
    std::optional<QString> stored;
    try {
        if (store == PinStore::HostKeys) {
            stored = co_await m_services.HostKeys.GetFingerprintAsync(id);
        } else {
            // The RDP pin is read under the same key the RDP console reads.
            const QUuid key = store == PinStore::RdpCertificates ? Core::Tls::RdpTrustKey(id) : id;
            stored = co_await m_services.CertificateTrust.GetFingerprintAsync(key);
        }
    } catch (const std::exception&) {
        // An unreadable pin leaves the field empty: the user tests again.
        co_return;
    }
    if (!guard || !stored) {
        co_return;
    }
    // A confirmation made on the page meanwhile is newer than the stored pin:
    // the load never replaces it, nor the status line of a test that runs
    // (whose confirmation, when it comes, replaces the pin in turn).
    if (peer.Confirmed) {
        co_return;
    }
    target.Fingerprint = *stored;
    peer.Confirmed = target;
    if (!line.IsTesting()) {
        line.Show(Tone::Neutral, Text(storedKey, {*stored}));
    }
}

} // namespace Tollgard::App::Pages::Editors
