#include "core/http/TlsFailure.h"

#include <QRegularExpression>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace Tollgard::Core::Http {

namespace {

QString ReasonWords(unsigned long code)
{
    const char* words = code ? ERR_reason_error_string(code) : nullptr;
    return words ? QString::fromLatin1(words) : QStringLiteral("unknown error");
}

Failure TlsFailed(FailureKind kind, UserText reason, QString message)
{
    return Failure(kind, std::move(message), std::move(reason), FailureStage::Connect);
}

// The reasons with a sentence of their own; none for the rest.
std::optional<Failure> Known(unsigned long code, long verifyResult, const QString& message)
{
    if (ERR_GET_LIB(code) != ERR_LIB_SSL) {
        return std::nullopt;
    }
    switch (ERR_GET_REASON(code)) {
    // A plain-text reply to the hello (an HTTP server, an RDP listener
    // without TLS): its first bytes do not parse as a TLS record.
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_HTTP_REQUEST:
    case SSL_R_HTTPS_PROXY_REQUEST:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
    case SSL_R_UNKNOWN_PROTOCOL:
        return TlsNotSpoken(message);
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_VERSION_TOO_LOW:
        return TlsFailed(FailureKind::ProtocolError, UserText::Reason("tls.noSharedVersion"), message);
    // A server that finds nothing acceptable in the hello answers with the
    // handshake_failure alert.
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY:
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_NO_CIPHERS_AVAILABLE:
    case SSL_R_NO_SHARED_GROUPS:
    case SSL_R_NO_SUITABLE_KEY_SHARE:
    case SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM:
        return TlsFailed(FailureKind::ProtocolError, UserText::Reason("tls.noSharedCipher"), message);
    case SSL_R_UNEXPECTED_EOF_WHILE_READING:
        return TlsHandshakeCut(message);
    case SSL_R_CERTIFICATE_VERIFY_FAILED:
        return TlsFailed(FailureKind::Failed, CertificateVerifyReason(verifyResult), message);
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

Failure TlsFailureOfCode(unsigned long code, long verifyResult)
{
    const QString words = ReasonWords(code);
    if (std::optional<Failure> known = Known(code, verifyResult, words)) {
        return *known;
    }
    // The alerts a server ends the handshake with (SSL_AD_REASON_OFFSET plus
    // the alert's number): OpenSSL's name of the alert is all there is.
    const int reason = ERR_GET_REASON(code);
    if (ERR_GET_LIB(code) == ERR_LIB_SSL && reason >= SSL_AD_REASON_OFFSET && reason < SSL_AD_REASON_OFFSET + 256) {
        return TlsFailed(FailureKind::ProtocolError, UserText::Reason("tls.alert", {words}), words);
    }
    return TlsFailed(FailureKind::ProtocolError, UserText::Reason("tls.failed", {words}), words);
}

std::optional<Failure> TlsFailureInMessage(const QString& message)
{
    static const QRegularExpression codes(QStringLiteral("error:([0-9A-Fa-f]{8}):"));
    std::optional<Failure> first;
    for (const QRegularExpressionMatch& match : codes.globalMatch(message)) {
        bool ok = false;
        const unsigned long code = match.captured(1).toULong(&ok, 16);
        if (!ok) {
            continue;
        }
        if (std::optional<Failure> known = Known(code, X509_V_OK, message)) {
            return known;
        }
        if (!first) {
            first = TlsFailureOfCode(code);
            first->Message = message;
        }
    }
    return first;
}

Failure TlsFailureOfHandshakeMessage(const QString& message)
{
    if (std::optional<Failure> found = TlsFailureInMessage(message)) {
        return *found;
    }
    return TlsFailed(FailureKind::ProtocolError, UserText::Reason("tls.failed", {message}), message);
}

Failure TlsHandshakeCut(const QString& message)
{
    return TlsFailed(FailureKind::ProtocolError, UserText::Reason("tls.handshakeCut"), message);
}

Failure TlsNotSpoken(const QString& message)
{
    return TlsFailed(FailureKind::ProtocolError, UserText::Reason("tls.notTls"), message);
}

UserText CertificateVerifyReason(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return UserText::Reason("tls.certificate.expired");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return UserText::Reason("tls.certificate.notYetValid");
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return UserText::Reason("tls.certificate.selfSigned");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return UserText::Reason("tls.certificate.unknownIssuer");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return UserText::Reason("tls.certificate.wrongName");
    case X509_V_OK:
        return UserText::Reason("tls.certificate.untrusted");
    default:
        break;
    }
    return UserText::Reason("tls.certificate.rejected",
                            {QString::fromLatin1(X509_verify_cert_error_string(verifyResult))});
}

UserText CertificateErrorsReason(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::CertificateExpired:
            return UserText::Reason("tls.certificate.expired");
        case QSslError::CertificateNotYetValid:
            return UserText::Reason("tls.certificate.notYetValid");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            return UserText::Reason("tls.certificate.selfSigned");
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
            return UserText::Reason("tls.certificate.unknownIssuer");
        case QSslError::HostNameMismatch:
            return UserText::Reason("tls.certificate.wrongName");
        default:
            break;
        }
    }
    return UserText::Reason("tls.certificate.untrusted");
}

} // namespace Tollgard::Core::Http
