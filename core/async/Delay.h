#pragma once

#include "core/async/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <chrono>

namespace Tollgard::Core::Async {

// Waits for the delay on the calling thread's event loop; raises
// OperationCanceledError as soon as the token fires.
QCoro::Task<> Delay(std::chrono::milliseconds delay, CancellationToken token);

} // namespace Tollgard::Core::Async
