#pragma once

#include "app/framework/Failure.h"
#include "app/framework/HostIdentity.h"
#include "app/framework/Lifetime.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/tls/CertificateProbeService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Tollgard::App::Framework {

// Where a page keeps the pin of the one host a flow talks to: a store, or the
// page itself (a form not saved yet, a connection that keeps no pin).
class IdentityPin {
public:
    virtual ~IdentityPin() = default;
    // The fingerprint to compare with, read once the host has shown its own.
    virtual QCoro::Task<std::optional<QString>> LoadAsync(Guard guard) = 0;
    // Keeps a fingerprint the user has just confirmed, before anything is
    // sent to the host.
    virtual QCoro::Task<> KeepAsync(QString fingerprint, Guard guard) = 0;
};

// A pin the page holds while it is open; empty: every connect is a first use.
class PagePin final : public IdentityPin {
public:
    explicit PagePin(std::optional<QString> value = std::nullopt) : Value(std::move(value)) {}

    QCoro::Task<std::optional<QString>> LoadAsync(Guard guard) override;
    QCoro::Task<> KeepAsync(QString fingerprint, Guard guard) override;

    std::optional<QString> Value;
};

// A pin kept in the certificate store under `key`.
class CertificatePin final : public IdentityPin {
public:
    CertificatePin(Core::Tls::ICertificateTrustStore& store, QUuid key) : m_store(store), m_key(key) {}

    QCoro::Task<std::optional<QString>> LoadAsync(Guard guard) override;
    QCoro::Task<> KeepAsync(QString fingerprint, Guard guard) override;

private:
    Core::Tls::ICertificateTrustStore& m_store;
    QUuid m_key;
};

// What the flows name in a failure: what was being done (a sentence part of
// the string tables) and the host as the user wrote it.
struct IdentityPlace {
    QString Action;
    QString Host;
};

// How a flow ended. The fingerprint is the one the host was settled to (the
// pin it presented, or one the user confirmed and the flow kept); empty when
// none was: the probe saw nothing, the user declined, or the page closed.
struct IdentityOutcome {
    QString Fingerprint;
    // The user confirmed Fingerprint during this run.
    bool Confirmed = false;
    // The connection held to the settled identity was tried (a login, a
    // request), whatever became of it.
    bool Connected = false;
    // Why it did not go through, in the mapper's kinds: the probe's failure,
    // Failures::Declined(), Cancelled (the page closed: show nothing), the
    // connection's failure (a refused login is LoginRefused) or, once a
    // changed identity was accepted and met yet another, IdentityChanged.
    std::optional<Failure> Problem;
};

// The one SSH identity flow: the host key probed with no credential, compared
// with the page's pin, asked about on first use or a change, the confirmed
// key kept; then the login, held to that key. A login that meets another key
// is left before the credential goes, and the change is asked about (the key
// it was held to, then the new one); accepted, it is kept and the login runs
// once more, held to it.
class SshIdentityFlow {
public:
    struct Target {
        QString Host;
        std::int32_t Port = 0;
        QString Username;
    };
    // The login held to `expected`; the host's key in its result tells
    // whether it met that one.
    using Login =
        std::function<QCoro::Task<Core::Ssh::SshHostProbeResult>(QString expected, Core::Async::CancellationToken)>;

    struct LoginOutcome : IdentityOutcome {
        // The last login's result, when one ran.
        std::optional<Core::Ssh::SshHostProbeResult> Login;
    };

    SshIdentityFlow(DialogService& dialogs, Core::Ssh::IHostKeyVerificationService& probe)
        : m_identity(dialogs), m_probe(probe)
    {
    }

    // Without a login the flow ends with the settled key (a console made
    // later is held to it).
    QCoro::Task<LoginOutcome> RunAsync(Guard guard, Target target, IdentityPlace place, IdentityPin& pin,
                                       Login login = {});

private:
    HostIdentity m_identity;
    Core::Ssh::IHostKeyVerificationService& m_probe;
};

// The one TLS identity flow: the certificate probed with no credential,
// compared with the page's pin, asked about on first use or a change, the
// confirmed one kept; then the connection, held to it. A connection that met
// another certificate probes again and asks about the change; accepted, the
// new one is kept and the connection made once more.
class TlsIdentityFlow {
public:
    using Probe = std::function<QCoro::Task<Core::Tls::TlsProbeResult>(Core::Async::CancellationToken)>;
    // Connects held to `pinned`; true when it met another certificate. The
    // page keeps the connection's own result.
    using Connect = std::function<QCoro::Task<bool>(QString pinned, Core::Async::CancellationToken)>;

    explicit TlsIdentityFlow(DialogService& dialogs) : m_identity(dialogs) {}

    // Without a connection the flow ends with the kept pin (a session made
    // later is held to it).
    QCoro::Task<IdentityOutcome> RunAsync(Guard guard, IdentityPlace place, Probe probe, IdentityPin& pin,
                                          Connect connect = {});

private:
    HostIdentity m_identity;
};

} // namespace Tollgard::App::Framework
