#pragma once

#include "core/async/CancellationToken.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Diagnostics {

struct ResolvedHost {
    // In the resolver's order; empty when the name did not resolve.
    QList<QHostAddress> Addresses;
    // The resolver's message when there are no addresses.
    QString ErrorMessage;
};

// An address in text form is taken as it stands; a name goes to the system
// resolver. Raises OperationCanceledError when the token fires first.
QCoro::Task<ResolvedHost> ResolveHostAsync(QString host, Async::CancellationToken token);

} // namespace Tollgard::Core::Diagnostics
