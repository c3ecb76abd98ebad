#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Diagnostics {

struct WhoisResult {
    bool Success = false;
    // The last server's whole reply, unchanged; only on success.
    std::optional<QString> RawResponse;
    std::optional<QString> ErrorMessage;
    FailureKind Kind = FailureKind::None;
    // The server the failure concerns.
    QString Server;
    // A refusal in the application's own words (a query that cannot be
    // sent), for the page; ErrorMessage then holds its key.
    std::optional<UserText> Statement;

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
