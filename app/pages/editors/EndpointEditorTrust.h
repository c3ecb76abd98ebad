#pragma once

#include "app/framework/Lifetime.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "app/pages/parts/TestStatusLine.h"
#include "core/async/AsyncLock.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Pages::Editors {

// A fingerprint confirmed by a test (or loaded from a pin) together with the
// peer it was taken from: a pin is only ever written for that same kind,
// host and port.
struct ConfirmedFingerprint {
    QString Fingerprint;
    Core::Endpoints::EndpointType Type{};
    QString Host;
    std::int32_t Port = 0;
};

// The same kind, host (in any case) and port.
bool SameTarget(const ConfirmedFingerprint& a, const ConfirmedFingerprint& b);

// A peer the editor's tests confirm: the fingerprint confirmed on the page or
// loaded from its pin, and whether the last login to it failed.
struct TrustedPeer {
    std::optional<ConfirmedFingerprint> Confirmed;
    bool ProbeFailed = false;
};

// Whom an SSH test logs in as: a password (of the identity) or a key.
struct SshLogin {
    QString Host;
    std::int32_t Port = 0;
    QString Username;
    std::optional<Core::Credentials::IdentityCredential> Identity;
    std::optional<Core::Credentials::SshKeyCredential> Key;
};

// How an SSH test logs in and what a refused login reads as.
struct SshTestKind {
    // The endpoint is read through PowerShell: the login runs it once, so
    // that a host without it (a Linux host chosen as Windows) does not pass.
    bool ChecksPowerShell = false;
    // The line's text for a refused login, with the fingerprint as %1.
    const char* RefusedKey = "";
};

// The trust steps of the editor's tests: the user confirms a certificate or
// host key before a credential goes to the peer, and a stored pin loads into
// the form without replacing a confirmation made on the page.
class EndpointEditorTrust {
public:
    explicit EndpointEditorTrust(EndpointEditorServices& services) : m_services(services) {}

    // A probed certificate, confirmed by the user (or equal to the peer's)
    // and then kept in it; none after a failed probe or a refusal.
    QCoro::Task<std::optional<QString>> ConfirmCertificateAsync(Framework::Guard guard, TestStatusLine& line,
                                                                Core::Tls::TlsProbeResult probe,
                                                                ConfirmedFingerprint target, TrustedPeer& peer);

    // The SSH test: key probe, confirmation, credential probe held to the
    // confirmed key. `peerType` is the kind the key is confirmed for.
    QCoro::Task<> RunSshTestAsync(Framework::Guard guard, TestStatusLine& line, Core::Endpoints::EndpointType peerType,
                                  SshLogin login, SshTestKind kind, TrustedPeer& peer);

    // What a stored pin was read from.
    enum class PinStore { HostKeys, Certificates, RdpCertificates };
    // Reads a stored pin for `target` into the peer, unless the page has
    // confirmed one meanwhile (which is newer); the line shows `storedText`
    // (the fingerprint as %1) unless a test runs.
    QCoro::Task<> LoadPinAsync(Framework::Guard guard, PinStore store, QUuid id, ConfirmedFingerprint target,
                               TrustedPeer& peer, TestStatusLine& line, const char* storedKey);

    // Held by the page's load while it reads the stored pins: a test waits
    // for them, since one started before its pin arrived would take a
    // changed key for a first use.
    QCoro::Task<Core::Async::AsyncSemaphore::Releaser> HoldPinsAsync(Framework::Guard guard);

private:
    // The fingerprint a test compares with, once the stored pins are read.
    QCoro::Task<std::optional<QString>> TrustedAfterPinsAsync(Framework::Guard guard, const TrustedPeer& peer,
                                                              ConfirmedFingerprint target);

    EndpointEditorServices& m_services;
    Core::Async::AsyncSemaphore m_pinLoad{1};
};

} // namespace Tollgard::App::Pages::Editors
