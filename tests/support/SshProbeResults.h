#pragma once

#include "core/common/Result.h"
#include "core/ssh/HostKeyVerificationService.h"

#include <QString>

#include <optional>
#include <utility>

namespace Tollgard::Tests {

// A probe that saw `key` and got through: the credential accepted (or none
// offered) and the command, if any, exited 0.
inline Core::Ssh::SshHostProbeResult ProbeSaw(QString key) { return {std::move(key), {}}; }

// A probe that failed at `stage` with `kind`, after seeing `key` (none: no
// key exchange happened, and the stage is Connect).
inline Core::Ssh::SshHostProbeResult ProbeFailed(std::optional<QString> key, Core::FailureStage stage,
                                                 Core::FailureKind kind, QString message = {},
                                                 std::optional<Core::UserText> statement = std::nullopt)
{
    return {std::move(key), Core::Fail(Core::Failure(kind, std::move(message), std::move(statement), stage))};
}

// No key seen: the host was not reached.
inline Core::Ssh::SshHostProbeResult ProbeUnreached(Core::FailureKind kind, QString message = {})
{
    return ProbeFailed(std::nullopt, Core::FailureStage::Connect, kind, std::move(message));
}

// The outcome of a login whose credential was refused after the key exchange.
inline Core::Result<> LoginRefusal(QString message = {})
{
    return Core::Fail(
        Core::Failure(Core::FailureKind::LoginRefused, std::move(message), std::nullopt, Core::FailureStage::Login));
}

// The key exchange went through and the credential was refused.
inline Core::Ssh::SshHostProbeResult ProbeLoginRefused(QString key, QString message = {})
{
    return {std::move(key), LoginRefusal(std::move(message))};
}

} // namespace Tollgard::Tests
