#include "app/framework/Failure.h"

#include "app/localization/AppStrings.h"
#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"

namespace Tollgard::App::Framework::Failures {

using Core::Monitoring::ConnectivityState;
using Localization::AppStrings;
using Theme::Tone;

namespace {

QString GeneralText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Unreachable:
        return AppStrings::Get(QStringLiteral("failure.unreachable"));
    case Outcome::TimedOut:
        return AppStrings::Get(QStringLiteral("failure.timedOut"));
    case Outcome::TrustMismatch:
        return AppStrings::Get(QStringLiteral("failure.trustMismatch"));
    case Outcome::AuthFailed:
        return AppStrings::Get(QStringLiteral("failure.authFailed"));
    case Outcome::Ok:
    case Outcome::Canceled:
        return {};
    case Outcome::Failed:
        break;
    }
    return AppStrings::Get(QStringLiteral("failure.failed"));
}

} // namespace

StatusView Describe(const Failure& failure)
{
    if (failure.Kind == Outcome::Ok || failure.Kind == Outcome::Canceled) {
        return {};
    }
    const QString text = failure.Message.trimmed().isEmpty() ? GeneralText(failure.Kind) : failure.Message;
    return {text, failure.Kind == Outcome::TrustMismatch ? Tone::Warning : Tone::Danger};
}

Failure FromException(const std::exception_ptr& error)
{
    if (!error) {
        return {Outcome::Ok, {}};
    }
    try {
        std::rethrow_exception(error);
    } catch (const Core::Async::OperationCanceledError&) {
        return {Outcome::Canceled, {}};
    } catch (const Core::Error& failure) {
        return {Outcome::Failed, failure.Message()};
    } catch (const std::exception& failure) {
        return {Outcome::Failed, QString::fromUtf8(failure.what())};
    } catch (...) {
        return {Outcome::Failed, {}};
    }
}

QString MessageOf(const std::exception_ptr& error)
{
    const auto failure = FromException(error);
    return failure.Message.isEmpty() ? Describe(failure).Text : failure.Message;
}

Failure FromConnectivity(ConnectivityState state, const std::optional<QString>& message)
{
    switch (state) {
    case ConnectivityState::Reachable:
        return {Outcome::Ok, {}};
    case ConnectivityState::TrustMismatch:
        return {Outcome::TrustMismatch, message.value_or(QString())};
    case ConnectivityState::Unreachable:
        break;
    }
    return {Outcome::Unreachable, message.value_or(QString())};
}

} // namespace Tollgard::App::Framework::Failures
