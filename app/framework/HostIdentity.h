#pragma once

#include "app/framework/Failure.h"
#include "core/async/CancellationToken.h"
#include "core/tls/CertificateProbeService.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Ssh {
struct SshHostProbeResult;
}

namespace Tollgard::App::Framework {

class DialogService;

// What a probe met before any credential was sent: the fingerprint of the
// host's key or certificate, or why it saw none.
struct PresentedIdentity {
    std::optional<QString> Fingerprint;
    // Why no fingerprint was seen; Kind None when one was.
    Failure Problem{Outcome::None, {}, {}, {}};

    // An SSH probe's fingerprint, or its failure while doing `action`.
    static PresentedIdentity FromSsh(const Core::Ssh::SshHostProbeResult& probe, const QString& action,
                                     const QString& host);
    // A certificate probe's fingerprint, or its failure while doing `action`.
    static PresentedIdentity FromTls(const Core::Tls::TlsProbeResult& probe, const QString& action,
                                     const QString& host);
};

// The identity a credential may be sent to, or why there is none.
struct SettledIdentity {
    // The fingerprint the connection must be held to: the stored pin when
    // the host presented it, or the one the user confirmed now. Empty while
    // Problem is set.
    QString Fingerprint;
    // The user confirmed it now (first use, or a change accepted): it is the
    // one to keep as the pin.
    bool Confirmed = false;
    // The probe failed, the user declined (Failures::Declined()), or the
    // question was withdrawn because the page closed (Cancelled, which shows
    // nothing).
    std::optional<Failure> Problem;

    bool Trusted() const { return !Problem; }
};

// The one host-identity flow of every page: compare what the host presents
// with the stored pin, ask on first use and on any change (the old and the
// new fingerprint shown), and name the one key the connection made afterwards
// must meet. The page probes with no credential first, connects held to
// `Fingerprint` (never to a key nobody confirmed) and stores a confirmed pin
// where it keeps pins. A connection that meets another key than the one it
// was held to settles again with that key as the stored one: the change is
// then asked about from the page that met it.
class HostIdentity {
public:
    explicit HostIdentity(DialogService& dialogs) : m_dialogs(dialogs) {}

    // `stored`: the pin kept for this host, if any (a page without a pin
    // store passes what it confirmed while open). The token withdraws an open
    // question.
    QCoro::Task<SettledIdentity> SettleAsync(std::optional<QString> stored, PresentedIdentity presented,
                                             Core::Async::CancellationToken token);

private:
    DialogService& m_dialogs;
};

} // namespace Tollgard::App::Framework
