#include "app/framework/Failure.h"

#include "app/localization/AppStrings.h"
#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"

namespace Tollgard::App::Framework::Failures {

using Localization::Text;
using Theme::Tone;

namespace {

// The reason's text without and with the host ({0}).
struct ReasonKeys {
    const char* Plain;
    const char* WithHost;
};

ReasonKeys ReasonKeysOf(Outcome kind)
{
    switch (kind) {
    case Outcome::Refused:
        return {"failure.refused", "failure.refused.host"};
    case Outcome::HostNotFound:
        return {"failure.hostNotFound", "failure.hostNotFound.host"};
    case Outcome::TimedOut:
        return {"failure.timedOut", "failure.timedOut.host"};
    case Outcome::CommandTimedOut:
        return {"failure.commandTimedOut", "failure.commandTimedOut.host"};
    case Outcome::LoginRefused:
        return {"failure.loginRefused", "failure.loginRefused.host"};
    case Outcome::IdentityChanged:
        return {"failure.identityChanged", "failure.identityChanged.host"};
    case Outcome::ProtocolError:
        return {"failure.protocolError", "failure.protocolError.host"};
    case Outcome::HostError:
        return {"failure.hostError", "failure.hostError.host"};
    case Outcome::Unreachable:
        return {"failure.unreachable", "failure.unreachable.host"};
    case Outcome::Declined:
        return {"failure.declined", "failure.declined.host"};
    case Outcome::ConnectionLost:
        return {"failure.connectionLost", "failure.connectionLost.host"};
    case Outcome::DiskFull:
        return {"failure.diskFull", "failure.diskFull.host"};
    case Outcome::AccessDenied:
        return {"failure.accessDenied", "failure.accessDenied.host"};
    case Outcome::NotFound:
        return {"failure.notFound", "failure.notFound.host"};
    case Outcome::None:
    case Outcome::Cancelled:
    case Outcome::InvalidInput:
    case Outcome::Failed:
        break;
    }
    return {"failure.failed", "failure.failed.host"};
}

// The kinds whose sentence says all there is: the library's words would only
// repeat it, in English.
bool SaysItAll(Outcome kind)
{
    return kind == Outcome::Refused || kind == Outcome::HostNotFound || kind == Outcome::TimedOut ||
           kind == Outcome::CommandTimedOut || kind == Outcome::LoginRefused || kind == Outcome::ConnectionLost ||
           kind == Outcome::DiskFull || kind == Outcome::AccessDenied || kind == Outcome::NotFound;
}

QString SentenceWithoutAdvice(const Failure& failure)
{
    if (failure.Kind == Outcome::None || failure.Kind == Outcome::Cancelled) {
        return {};
    }
    const std::optional<Core::UserText>& stated = failure.Statement;
    if (stated && !stated->IsReason) {
        return Localization::AppStrings::Get(stated->Key, stated->Arguments);
    }
    // A reason core states by key stands where the library's words would.
    const QString detail =
        stated ? Localization::AppStrings::Get(stated->Key, stated->Arguments) : failure.Message.trimmed();
    if (failure.Kind == Outcome::InvalidInput) {
        return detail.isEmpty() ? Text("failure.failed") : detail;
    }
    // The reason is always a sentence of the tables; the library's or the
    // host's words, in whatever language they came, only follow it.
    const ReasonKeys keys = ReasonKeysOf(failure.Kind);
    QString reason = failure.Host.isEmpty() ? Text(keys.Plain) : Text(keys.WithHost, {failure.Host});
    if (!detail.isEmpty() && !SaysItAll(failure.Kind)) {
        reason = Text("failure.withDetail", {reason, detail});
    }
    return failure.Action.isEmpty() ? reason : Text("failure.sentence", {failure.Action, reason});
}

} // namespace

QString Sentence(const Failure& failure)
{
    const QString sentence = SentenceWithoutAdvice(failure);
    if (sentence.isEmpty() || !failure.Advice) {
        return sentence;
    }
    return Text("failure.withAdvice",
                {sentence, Localization::AppStrings::Get(failure.Advice->Key, failure.Advice->Arguments)});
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

Failure Invalid(Core::UserText statement)
{
    QString forLog = statement.ForLog();
    return {Outcome::InvalidInput, std::move(forLog), {}, {}, std::move(statement)};
}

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
        return {failure.Kind(), failure.Message(), {}, {}, failure.Statement()};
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

Failure FromKind(Outcome kind, const std::optional<QString>& message, const QString& action, const QString& host)
{
    // A failure says why; None would show nothing at all.
    Q_ASSERT(kind != Outcome::None);
    return {kind, message.value_or(QString()), action, host};
}

Failure FromKind(Outcome kind, const std::optional<QString>& message, std::optional<Core::UserText> statement,
                 const QString& action, const QString& host)
{
    Failure failure = FromKind(kind, message, action, host);
    failure.Statement = std::move(statement);
    return failure;
}

} // namespace Tollgard::App::Framework::Failures
