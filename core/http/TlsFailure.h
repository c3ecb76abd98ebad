#pragma once

#include "core/common/Failure.h"
#include "core/common/UserText.h"

#include <QList>
#include <QSslError>
#include <QString>

#include <optional>

namespace Tollgard::Core::Http {

// Why a TLS handshake or connection failed, as the user reads it, made here
// as a Core::Failure of the Connect stage: the kind, and always a statement,
// the reason in the application's own words (a UserText::Reason), where
// OpenSSL has only an English phrase ("wrong version number"). OpenSSL's
// phrase stays in the message, for the logs, and is quoted in the reason
// only where no reason of ours says more (an alert the server sent).

// The failure OpenSSL's packed error code (ERR_get_error) stands for. The
// common outcomes have reasons of their own: a peer that does not speak TLS,
// no TLS version or cipher in common, the handshake cut off, a certificate
// that failed verification (then verifyResult, SSL_get_verify_result's code,
// says why; X509_V_OK when unknown).
Failure TlsFailureOfCode(unsigned long code, long verifyResult = 0);

// The failure a message names by OpenSSL's packed codes ("error:0A00010B:SSL
// routines::wrong version number"), as Qt's TLS backend and libcurl quote
// them; the first code with a reason of its own wins. None when the message
// quotes no code.
std::optional<Failure> TlsFailureInMessage(const QString& message);

// As TlsFailureInMessage, for a handshake that failed (Qt's
// SslHandshakeFailedError): a message without a code is quoted whole.
Failure TlsFailureOfHandshakeMessage(const QString& message);

// The server closed the connection before the handshake was complete.
Failure TlsHandshakeCut(const QString& message);

// The peer answered the client's hello with something that is not TLS, or
// spoke before it.
Failure TlsNotSpoken(const QString& message);

// Why a certificate failed verification, by OpenSSL's verify code
// (X509_V_ERR_...): expired, not yet valid, self-signed, unknown issuer, a
// name it is not issued for; any other code quotes OpenSSL's words.
UserText CertificateVerifyReason(long verifyResult);

// The same for Qt's verification of a chain (a reply's sslErrors): the
// first error that has a reason of its own.
UserText CertificateErrorsReason(const QList<QSslError>& errors);

} // namespace Tollgard::Core::Http
