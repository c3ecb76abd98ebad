#include "app/pages/editors/EndpointEditorTrust.h"

#include "app/localization/AppStrings.h"
#include "core/ssh/PowerShell.h"
#include "core/tls/RdpTrustKey.h"

namespace Tollgard::App::Pages::Editors {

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

// The editor keeps a confirmed fingerprint in the form until Save pins it,
// and compares only once the stored pins are read.
class EndpointEditorTrust::FormPin final : public Framework::IdentityPin {
public:
    FormPin(EndpointEditorTrust& trust, TrustedPeer& peer, ConfirmedFingerprint target)
        : m_trust(trust), m_peer(peer), m_target(std::move(target))
    {
    }

    QCoro::Task<std::optional<QString>> LoadAsync(Framework::Guard guard) override
    {
        return m_trust.TrustedAfterPinsAsync(std::move(guard), m_peer, m_target);
    }
    QCoro::Task<> KeepAsync(QString fingerprint, Framework::Guard) override
    {
        ConfirmedFingerprint confirmed = m_target;
        confirmed.Fingerprint = std::move(fingerprint);
        m_peer.Confirmed = std::move(confirmed);
        co_return;
    }

private:
    EndpointEditorTrust& m_trust;
    TrustedPeer& m_peer;
    ConfirmedFingerprint m_target;
};

QCoro::Task<Framework::IdentityOutcome> EndpointEditorTrust::ConfirmCertificateAsync(
    Framework::Guard guard, TestStatusLine& line, Framework::TlsIdentityFlow::Probe probe, ConfirmedFingerprint target,
    TrustedPeer& peer, Framework::TlsIdentityFlow::Connect connect)
{
    FormPin pin(*this, peer, target);
    Framework::TlsIdentityFlow flow(m_services.Dialogs);
    const Framework::IdentityPlace place{Text("editor.test.certificateAction"), target.Host};
    auto outcome = co_await flow.RunAsync(guard, place, std::move(probe), pin, std::move(connect));
    if (guard && outcome.Problem && !outcome.Connected) {
        // Declining keeps whatever was confirmed or loaded before.
        line.ShowFailure(*outcome.Problem);
    } else if (guard && outcome.Problem && outcome.Problem->Kind == Framework::Outcome::Declined) {
        // The connection met another certificate, and the user declined it:
        // the server no longer shows the one confirmed.
        peer.Confirmed.reset();
    }
    co_return outcome;
}

QCoro::Task<> EndpointEditorTrust::RunSshTestAsync(Framework::Guard guard, TestStatusLine& line,
                                                   Core::Endpoints::EndpointType peerType, SshLogin login,
                                                   bool checksPowerShell, TrustedPeer& peer)
{
    FormPin pin(*this, peer, {{}, peerType, login.Host, login.Port});
    auto& probes = m_services.HostKeyProbe;
    // Held to the settled key: a server that shows another one by now is
    // left before any credential is sent.
    Framework::SshIdentityFlow::Login run;
    if (checksPowerShell) {
        const Core::Ssh::SshProbeCredential credential = login.Key
                                                             ? Core::Ssh::SshProbeCredential(*login.Key)
                                                             : Core::Ssh::SshProbeCredential(login.Identity->Password);
        run = [&probes, login, credential](QString expected, Core::Async::CancellationToken token) {
            const QString check = Core::Ssh::PowerShell::EncodedCommand(QStringLiteral("exit 0"));
            return probes.ProbeCommandAsync(login.Host, login.Port, login.Username, credential, expected, check, token);
        };
    } else if (login.Key) {
        run = [&probes, login](QString expected, Core::Async::CancellationToken token) {
            return probes.ProbeWithSshKeyAsync(login.Host, login.Port, login.Username, *login.Key, expected, token);
        };
    } else {
        run = [&probes, login](QString expected, Core::Async::CancellationToken token) {
            return probes.ProbeWithPasswordAsync(login.Host, login.Port, login.Username, login.Identity->Password,
                                                 expected, token);
        };
    }
    Framework::SshIdentityFlow flow(m_services.Dialogs, probes);
    const Framework::IdentityPlace place{Text("editor.test.sshAction"), login.Host};
    const auto outcome =
        co_await flow.RunAsync(guard, {login.Host, login.Port, login.Username}, place, pin, std::move(run));
    if (!guard) {
        co_return;
    }
    if (outcome.Connected) {
        // A test that reached the login counts, whatever its end: Save waits
        // for one that passed, and a key the login did not meet is gone.
        peer.ProbeFailed = outcome.Problem.has_value();
        if (outcome.Fingerprint.isEmpty() || !outcome.Login || !outcome.Login->FingerprintSha256) {
            peer.Confirmed.reset();
        }
    }
    if (!outcome.Problem) {
        line.Show(Tone::Success, Text("editor.test.sshAuthenticated", {outcome.Fingerprint}));
    } else if (outcome.Problem->Stage == Core::FailureStage::Command &&
               outcome.Problem->Kind == Framework::Outcome::HostError) {
        // Logged in, and the check that PowerShell answers exited non-zero.
        line.ShowFailure(Framework::Failures::Stated("editor.test.noPowerShell", {login.Host}));
    } else {
        line.ShowFailure(*outcome.Problem);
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
