#include "app/framework/IdentityFlows.h"

#include "app/framework/AppLog.h"

namespace Tollgard::App::Framework {

using Core::Ssh::SshHostProbeResult;

QCoro::Task<std::optional<QString>> PagePin::LoadAsync(Guard)
{
    std::optional<QString> value = Value;
    co_return value;
}

QCoro::Task<> PagePin::KeepAsync(QString fingerprint, Guard)
{
    Value = std::move(fingerprint);
    co_return;
}

QCoro::Task<std::optional<QString>> CertificatePin::LoadAsync(Guard) { return m_store.GetFingerprintAsync(m_key); }

QCoro::Task<> CertificatePin::KeepAsync(QString fingerprint, Guard)
{
    qCInfo(appLog).noquote() << QStringLiteral("host identity: certificate pinned (%1)").arg(fingerprint);
    return m_store.SaveFingerprintAsync(m_key, std::move(fingerprint));
}

namespace {

template<typename T>
T Closed()
{
    T outcome;
    outcome.Problem = Failure{Outcome::Cancelled, {}, {}, {}};
    return outcome;
}

// Compares what the host presents with `held` (the identity a connection was
// held to when it met another) or, without one, with the page's pin; asks
// where needed and keeps what the user confirmed.
QCoro::Task<IdentityOutcome> SettleAsync(HostIdentity& identity, Guard guard, IdentityPin& pin,
                                         PresentedIdentity presented, std::optional<QString> held)
{
    IdentityOutcome outcome;
    if (!presented.Fingerprint) {
        outcome.Problem = presented.Problem;
        co_return outcome;
    }
    std::optional<QString> stored = held;
    if (!held) {
        stored = co_await pin.LoadAsync(guard);
        if (!guard) {
            co_return Closed<IdentityOutcome>();
        }
    }
    const SettledIdentity settled = co_await identity.SettleAsync(stored, presented, guard.Token());
    if (!guard) {
        co_return Closed<IdentityOutcome>();
    }
    if (!settled.Trusted()) {
        outcome.Problem = settled.Problem;
        co_return outcome;
    }
    if (settled.Confirmed) {
        co_await pin.KeepAsync(settled.Fingerprint, guard);
        if (!guard) {
            co_return Closed<IdentityOutcome>();
        }
    }
    outcome.Fingerprint = settled.Fingerprint;
    outcome.Confirmed = settled.Confirmed;
    co_return outcome;
}

// After a connection held to `held` met another identity: asks about the
// change and, accepted, keeps the new one in `outcome`. False: the run ends
// (declined, the probe failed, or the page closed).
QCoro::Task<bool> ResettleAsync(HostIdentity& identity, Guard guard, IdentityPin& pin, PresentedIdentity changed,
                                QString held, IdentityOutcome& outcome)
{
    const IdentityOutcome again = co_await SettleAsync(identity, guard, pin, std::move(changed), held);
    if (!guard) {
        outcome = Closed<IdentityOutcome>();
        co_return false;
    }
    if (again.Problem) {
        outcome.Problem = again.Problem;
        co_return false;
    }
    outcome.Fingerprint = again.Fingerprint;
    outcome.Confirmed = again.Confirmed;
    co_return true;
}

// A connection held to the accepted new identity met yet another: nothing
// more is asked in this run.
Failure ChangedAgain(const IdentityPlace& place)
{
    return Failures::FromKind(Outcome::IdentityChanged, std::nullopt, place.Action, place.Host);
}

// Why a login held to the settled key did not get through, as the login
// met it (its stage and kind); none when it did.
std::optional<Failure> LoginProblem(const SshHostProbeResult& login, const IdentityPlace& place)
{
    if (login.Outcome) {
        return std::nullopt;
    }
    return Failure(login.Outcome.error(), place.Action, place.Host);
}

} // namespace

QCoro::Task<SshIdentityFlow::LoginOutcome> SshIdentityFlow::RunAsync(Guard guard, Target target, IdentityPlace place,
                                                                     IdentityPin& pin, Login login)
{
    // The key first, with no credential: nothing goes to a host whose key
    // nobody confirmed, on first contact as on a change.
    const SshHostProbeResult probe =
        co_await m_probe.ProbeFingerprintOnlyAsync(target.Host, target.Port, target.Username, guard.Token());
    if (!guard) {
        co_return Closed<LoginOutcome>();
    }
    LoginOutcome outcome;
    static_cast<IdentityOutcome&>(outcome) = co_await SettleAsync(
        m_identity, guard, pin, PresentedIdentity::FromSsh(probe, place.Action, place.Host), std::nullopt);
    if (!guard) {
        co_return Closed<LoginOutcome>();
    }
    if (outcome.Problem || !login) {
        co_return outcome;
    }
    for (bool resettled = false;; resettled = true) {
        const QString expected = outcome.Fingerprint;
        const SshHostProbeResult ran = co_await login(expected, guard.Token());
        if (!guard) {
            co_return Closed<LoginOutcome>();
        }
        outcome.Connected = true;
        outcome.Login = ran;
        if (!ran.FingerprintSha256 || *ran.FingerprintSha256 == expected) {
            outcome.Problem = LoginProblem(ran, place);
            co_return outcome;
        }
        // The login was left before the credential went: the host shows
        // another key than the one it was held to.
        qCInfo(appLog).noquote() << QStringLiteral("host identity: the login met another key than %1").arg(expected);
        outcome.Fingerprint.clear();
        outcome.Confirmed = false;
        if (resettled) {
            outcome.Problem = ChangedAgain(place);
            co_return outcome;
        }
        const PresentedIdentity changed{ran.FingerprintSha256, {Outcome::None, {}, {}, {}}};
        if (!co_await ResettleAsync(m_identity, guard, pin, changed, expected, outcome)) {
            co_return outcome;
        }
    }
}

QCoro::Task<IdentityOutcome> TlsIdentityFlow::RunAsync(Guard guard, IdentityPlace place, Probe probe, IdentityPin& pin,
                                                       Connect connect)
{
    const Core::Tls::TlsProbeResult first = co_await probe(guard.Token());
    if (!guard) {
        co_return Closed<IdentityOutcome>();
    }
    IdentityOutcome outcome = co_await SettleAsync(
        m_identity, guard, pin, PresentedIdentity::FromTls(first, place.Action, place.Host), std::nullopt);
    if (!guard) {
        co_return Closed<IdentityOutcome>();
    }
    if (outcome.Problem || !connect) {
        co_return outcome;
    }
    for (bool resettled = false;; resettled = true) {
        const QString pinned = outcome.Fingerprint;
        const bool metAnother = co_await connect(pinned, guard.Token());
        if (!guard) {
            co_return Closed<IdentityOutcome>();
        }
        outcome.Connected = true;
        if (!metAnother) {
            co_return outcome;
        }
        qCInfo(appLog).noquote()
            << QStringLiteral("host identity: the connection met another certificate than %1").arg(pinned);
        outcome.Fingerprint.clear();
        outcome.Confirmed = false;
        if (resettled) {
            outcome.Problem = ChangedAgain(place);
            co_return outcome;
        }
        // The connection does not say which certificate it met: the probe,
        // again with no credential, does.
        const Core::Tls::TlsProbeResult next = co_await probe(guard.Token());
        if (!guard) {
            co_return Closed<IdentityOutcome>();
        }
        const PresentedIdentity changed = PresentedIdentity::FromTls(next, place.Action, place.Host);
        if (changed.Fingerprint == pinned) {
            // The probe meets the pinned one again: whatever the connection
            // met is not the host's own.
            outcome.Problem = ChangedAgain(place);
            co_return outcome;
        }
        if (!co_await ResettleAsync(m_identity, guard, pin, changed, pinned, outcome)) {
            co_return outcome;
        }
    }
}

} // namespace Tollgard::App::Framework
