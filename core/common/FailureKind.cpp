#include "core/common/FailureKind.h"

#include "core/common/Errors.h"

namespace Tollgard::Core {

FailureKind KindOfSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return FailureKind::Refused;
    case QAbstractSocket::HostNotFoundError:
        return FailureKind::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return FailureKind::TimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return FailureKind::ConnectionLost;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
        return FailureKind::ProtocolError;
    default:
        return FailureKind::Unreachable;
    }
}

FailureKind KindOf(const std::exception_ptr& failure)
{
    if (!failure) {
        return FailureKind::None;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.Kind();
    } catch (...) {
        return FailureKind::Failed;
    }
}

} // namespace Tollgard::Core
