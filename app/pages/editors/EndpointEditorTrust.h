#pragma once

#include "app/framework/IdentityFlows.h"
#include "app/framework/Lifetime.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "app/pages/parts/credentials/TestStatusLine.h"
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

// The trust steps of the editor's tests: the user confirms a certificate or
// host key before a credential goes to the peer, and a stored pin loads into
// the form without replacing a confirmation made on the page.
class EndpointEditorTrust {
public:
    explicit EndpointEditorTrust(EndpointEditorServices& services) : m_services(services) {}

    // The certificate test through the TLS identity flow: the probed
    // certificate, confirmed by the user (or equal to the peer's), kept in
    // the peer, then `connect` (if any) held to it. The line shows why
    // nothing was connected; a connection's own result is the caller's.
    QCoro::Task<Framework::IdentityOutcome> ConfirmCertificateAsync(Framework::Guard guard, TestStatusLine& line,
                                                                    Framework::TlsIdentityFlow::Probe probe,
                                                                    ConfirmedFingerprint target, TrustedPeer& peer,
                                                                    Framework::TlsIdentityFlow::Connect connect = {});

    // The SSH test through the SSH identity flow: key probe, confirmation,
    // the login held to the confirmed key. `peerType` is the kind the key is
    // confirmed for. An endpoint read through PowerShell (`checksPowerShell`)
    // runs it once at the login, so that a host without it (a Linux host
    // chosen as Windows) does not pass.
    QCoro::Task<> RunSshTestAsync(Framework::Guard guard, TestStatusLine& line, Core::Endpoints::EndpointType peerType,
                                  SshLogin login, bool checksPowerShell, TrustedPeer& peer);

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
    class FormPin;

    // The fingerprint a test compares with, once the stored pins are read.
    QCoro::Task<std::optional<QString>> TrustedAfterPinsAsync(Framework::Guard guard, const TrustedPeer& peer,
                                                              ConfirmedFingerprint target);

    EndpointEditorServices& m_services;
    Core::Async::AsyncSemaphore m_pinLoad{1};
};

} // namespace Tollgard::App::Pages::Editors
