#pragma once

#include "core/async/CancellationToken.h"
#include "core/widgets/WidgetHostSummary.h"

#include <qcoro/qcorotask.h>

#include <QList>

namespace Tollgard::Core::Widgets {

// Publishes a summary of the dashboard to a home-screen widget, where the
// platform has one.
class IHomeScreenWidgetService {
public:
    virtual ~IHomeScreenWidgetService() = default;

    virtual bool IsSupported() const = 0;
    virtual QCoro::Task<> UpdateSnapshotAsync(QList<WidgetHostSummary> hosts, Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Widgets
