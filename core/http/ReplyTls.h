#pragma once

#include "core/http/TlsFailure.h"

#include <QList>
#include <QObject>
#include <QSslError>

#include <optional>

class QNetworkReply;

namespace Tollgard::Core::Http {

// What a reply's TLS handshake met, watched from the reply's start, so that a
// reply that ended without an answer can say why by kind and reason: the
// chain's verification errors, and whether the handshake completed. Lives
// in the frame that awaits the reply; its connections end with it.
class ReplyTlsWatch {
public:
    explicit ReplyTlsWatch(QNetworkReply* reply);
    ReplyTlsWatch(const ReplyTlsWatch&) = delete;
    ReplyTlsWatch& operator=(const ReplyTlsWatch&) = delete;

    // The TLS failure that ended the reply, when one did: a chain that Qt's
    // verification refused (kind Failed, the first error with a reason of
    // its own), a failed handshake, or an HTTPS connection closed before
    // the handshake completed. None for any other outcome.
    std::optional<Failure> FailureOf(const QNetworkReply& reply) const;
    // Why a reply ended without an HTTP status: the TLS failure, else the
    // reply's own (ReplyFailureOf).
    Failure FailureWithoutStatus(const QNetworkReply& reply) const;

private:
    QObject m_scope;
    QList<QSslError> m_certificateErrors;
    bool m_encrypted = false;
};

} // namespace Tollgard::Core::Http
