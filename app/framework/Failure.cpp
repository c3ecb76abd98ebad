#include "app/framework/Failure.h"

#include "app/localization/AppStrings.h"
#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"

namespace Tollgard::App::Framework::Failures {

using Core::Monitoring::ConnectivityState;
using Localization::AppStrings;
using Localization::Text;
using Theme::Tone;

namespace {

// The reason, with and without the host. Built from the kind at run time:
// "failure.refused", "failure.refused.host", "failure.hostNotFound",
// "failure.hostNotFound.host", "failure.timedOut", "failure.timedOut.host",
// "failure.loginRefused", "failure.loginRefused.host",
// "failure.identityChanged", "failure.identityChanged.host",
// "failure.protocolError", "failure.protocolError.host", "failure.hostError",
// "failure.hostError.host", "failure.unreachable", "failure.unreachable.host",
// "failure.failed", "failure.failed.host", "failure.declined",
// "failure.declined.host".
QString ReasonKey(Outcome kind)
{
    switch (kind) {
    case Outcome::Refused:
        return QStringLiteral("failure.refused");
    case Outcome::HostNotFound:
        return QStringLiteral("failure.hostNotFound");
    case Outcome::TimedOut:
        return QStringLiteral("failure.timedOut");
    case Outcome::LoginRefused:
        return QStringLiteral("failure.loginRefused");
    case Outcome::IdentityChanged:
        return QStringLiteral("failure.identityChanged");
    case Outcome::ProtocolError:
        return QStringLiteral("failure.protocolError");
    case Outcome::HostError:
        return QStringLiteral("failure.hostError");
    case Outcome::Unreachable:
        return QStringLiteral("failure.unreachable");
    case Outcome::Declined:
        return QStringLiteral("failure.declined");
    case Outcome::None:
    case Outcome::Cancelled:
    case Outcome::InvalidInput:
    case Outcome::Failed:
        break;
    }
    return QStringLiteral("failure.failed");
}

// The kinds whose sentence says all there is: the library's words would only
// repeat it, in English.
bool SaysItAll(Outcome kind)
{
    return kind == Outcome::Refused || kind == Outcome::HostNotFound || kind == Outcome::TimedOut ||
           kind == Outcome::LoginRefused;
}

} // namespace

QString Sentence(const Failure& failure)
{
    if (failure.Kind == Outcome::None || failure.Kind == Outcome::Cancelled) {
        return {};
    }
    const QString detail = failure.Detail.trimmed();
    if (failure.Kind == Outcome::InvalidInput) {
        return detail.isEmpty() ? Text("failure.failed") : detail;
    }
    QString reason;
    if (failure.Kind == Outcome::Failed && !detail.isEmpty()) {
        // Nothing more is known than the words themselves (a page's own
        // sentence raised as an error, a client's message).
        reason = detail;
    } else {
        const QString key = ReasonKey(failure.Kind);
        reason = failure.Host.isEmpty() ? AppStrings::Get(key)
                                        : AppStrings::Get(key + QStringLiteral(".host"), {failure.Host});
        if (!detail.isEmpty() && !SaysItAll(failure.Kind)) {
            reason = Text("failure.withDetail", {reason, detail});
        }
    }
    return failure.Action.isEmpty() ? reason : Text("failure.sentence", {failure.Action, reason});
}

StatusView Describe(const Failure& failure)
{
    const QString text = Sentence(failure);
    if (text.isEmpty()) {
        return {};
    }
    const bool warning = failure.Kind == Outcome::IdentityChanged || failure.Kind == Outcome::Declined;
    return {text, warning ? Tone::Warning : Tone::Danger};
}

Failure Invalid(const QString& text) { return {Outcome::InvalidInput, text, {}, {}}; }

Failure Stated(const QString& text) { return {Outcome::Failed, text, {}, {}}; }

Failure Declined() { return {Outcome::Declined, {}, {}, {}}; }

Failure FromException(const std::exception_ptr& error)
{
    if (!error) {
        return {Outcome::None, {}, {}, {}};
    }
    try {
        std::rethrow_exception(error);
    } catch (const Core::Async::OperationCanceledError&) {
        return {Outcome::Cancelled, {}, {}, {}};
    } catch (const Core::Error& failure) {
        return {failure.Kind(), failure.Message(), {}, {}};
    } catch (const std::exception& failure) {
        return {Outcome::Failed, QString::fromUtf8(failure.what()), {}, {}};
    } catch (...) {
        return {Outcome::Failed, {}, {}, {}};
    }
}

Failure During(const std::exception_ptr& error, const QString& action, const QString& host)
{
    Failure failure = FromException(error);
    failure.Action = action;
    failure.Host = host;
    return failure;
}

QString MessageOf(const std::exception_ptr& error) { return Sentence(FromException(error)); }

Failure FromConnectivity(ConnectivityState state, const std::optional<QString>& message)
{
    switch (state) {
    case ConnectivityState::Reachable:
        return {Outcome::None, {}, {}, {}};
    case ConnectivityState::TrustMismatch:
        return {Outcome::IdentityChanged, message.value_or(QString()), {}, {}};
    case ConnectivityState::Unreachable:
        break;
    }
    return {Outcome::Unreachable, message.value_or(QString()), {}, {}};
}

Failure FromKind(Outcome kind, const std::optional<QString>& message, const QString& action, const QString& host)
{
    // A result that failed without saying why is a failure all the same.
    return {kind == Outcome::None ? Outcome::Failed : kind, message.value_or(QString()), action, host};
}

} // namespace Tollgard::App::Framework::Failures
