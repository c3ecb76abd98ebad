#include "core/common/Failure.h"

#include "core/common/Errors.h"

namespace Tollgard::Core {

Failure Failure::Of(const Error& error, FailureStage stage)
{
    return Failure(error.Kind(), error.Message(), error.Statement(), stage);
}

Failure Failure::Of(const std::exception_ptr& error, FailureStage stage)
{
    if (!error) {
        // Nothing was raised, yet the caller met a failure: it cannot say why.
        return Failure(FailureKind::Failed, {}, std::nullopt, stage);
    }
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return Of(failure, stage);
    } catch (const std::exception& failure) {
        return Failure(FailureKind::Failed, QString::fromUtf8(failure.what()), std::nullopt, stage);
    } catch (...) {
        return Failure(FailureKind::Failed, {}, std::nullopt, stage);
    }
}

} // namespace Tollgard::Core
