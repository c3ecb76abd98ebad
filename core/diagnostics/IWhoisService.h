#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Diagnostics {

// What a lookup met: the last server asked, whether it answered or not,
// and its whole reply, unchanged, or why there is none (a refusal in the
// application's own words, a query that cannot be sent, is InvalidInput
// with its statement, and then no server was asked).
struct WhoisResult {
    QString Server;
    Result<QString> Reply;

    bool operator==(const WhoisResult&) const = default;
};

class IWhoisService {
public:
    virtual ~IWhoisService() = default;

    // Asks the root server and follows at most one referral. Failures come
    // back in the result; only the caller's cancellation raises.
    virtual QCoro::Task<WhoisResult> LookupAsync(QString query, Async::CancellationToken ct) = 0;
};

} // namespace Tollgard::Core::Diagnostics
