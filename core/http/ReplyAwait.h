#pragma once

#include "core/async/CancellationToken.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkReply;

namespace Tollgard::Core::Http {

// Deletes a Qt object from the event loop: coroutines resume from inside Qt's
// signals, where deleting a reply or its manager at once is unsafe.
struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object) {
            object->deleteLater();
        }
    }
};
template<typename T>
using LaterPtr = std::unique_ptr<T, DeleteLater>;

// Waits until the reply has finished. When the token fires first the reply is
// aborted (it then finishes with QNetworkReply::OperationCanceledError) and the
// result is true; the caller tells a time-out from its caller's cancel by its
// tokens.
QCoro::Task<bool> AwaitReply(QNetworkReply* reply, Async::CancellationToken token);

} // namespace Tollgard::Core::Http
