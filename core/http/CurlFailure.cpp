#include "core/http/CurlFailure.h"

#include "core/http/CurlLibrary.h"
#include "core/http/TlsFailure.h"

#include <openssl/x509_vfy.h>

#include <cerrno>

namespace Tollgard::Core::Http {

namespace {

FailureKind KindOfCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FailureKind::HostNotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return FailureKind::TimedOut;
    case CURLE_LOGIN_DENIED:
        return FailureKind::LoginRefused;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return FailureKind::ConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return FailureKind::ProtocolError;
    case CURLE_URL_MALFORMAT:
        return FailureKind::InvalidInput;
    case CURLE_ABORTED_BY_CALLBACK:
        return FailureKind::Cancelled;
    default:
        return FailureKind::Unreachable;
    }
}

FailureStage StageOfCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_INTERFACE_FAILED:
    case CURLE_URL_MALFORMAT:
        return FailureStage::Connect;
    default:
        return FailureStage::Command;
    }
}

} // namespace

Failure CurlFailureOf(CURL* easy, CURLcode code, const char* errorBuffer)
{
    Failure failure(KindOfCurlCode(code),
                    QString::fromUtf8(errorBuffer && errorBuffer[0] ? errorBuffer : Curl().EasyStrerror(code)),
                    std::nullopt, StageOfCurlCode(code));
    switch (code) {
    case CURLE_COULDNT_CONNECT: {
        // libcurl has one code for every failed connect; the system's error
        // tells a refusal, a time-out and a missing route apart.
        long systemError = 0;
        if (easy) {
            Curl().EasyGetinfo(easy, CURLINFO_OS_ERRNO, &systemError);
        }
        if (systemError == ECONNREFUSED) {
            failure.Kind = FailureKind::Refused;
        } else if (systemError == ETIMEDOUT) {
            failure.Kind = FailureKind::TimedOut;
        } else if (systemError == ENETUNREACH || systemError == EHOSTUNREACH) {
            failure.Statement = UserText::Reason("net.noRoute");
        } else {
            failure.Statement = UserText::Reason("http.couldNotConnect");
        }
        break;
    }
    case CURLE_SSL_CONNECT_ERROR: {
        // libcurl quotes OpenSSL's codes; without one the handshake broke
        // off at the socket (SSL_ERROR_SYSCALL: the server closed or reset).
        const Failure tls = TlsFailureInMessage(failure.Message).value_or(TlsHandshakeCut(failure.Message));
        failure.Kind = tls.Kind;
        failure.Statement = tls.Statement;
        break;
    }
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verifyResult = X509_V_OK;
        if (easy) {
            Curl().EasyGetinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        }
        if (verifyResult == X509_V_ERR_CERT_REJECTED) {
            // A check of ours refused it (a pin).
            failure.Statement = UserText::Reason("tls.certificateRejected");
        } else {
            // The chain verified but the name did not match: libcurl checks
            // the name itself, after OpenSSL's verification.
            failure.Kind = FailureKind::Failed;
            failure.Statement =
                CertificateVerifyReason(verifyResult == X509_V_OK ? X509_V_ERR_HOSTNAME_MISMATCH : verifyResult);
        }
        break;
    }
    case CURLE_WEIRD_SERVER_REPLY:
        failure.Statement = UserText::Reason("http.notHttp");
        break;
    case CURLE_HTTP2:
        failure.Statement = UserText::Reason("http.exchangeFailed");
        break;
    case CURLE_UNSUPPORTED_PROTOCOL: {
        // For an HTTP address, a reply without an HTTP status line (libcurl
        // takes it for HTTP/0.9 and refuses it).
        const char* scheme = nullptr;
        if (easy) {
            Curl().EasyGetinfo(easy, CURLINFO_SCHEME, &scheme);
        }
        const QByteArray name = QByteArray(scheme ? scheme : "").toLower();
        if (name == "http" || name == "https") {
            failure.Statement = UserText::Reason("http.notHttp");
        } else {
            failure.Statement = UserText::Reason("http.unsupportedProtocol");
        }
        break;
    }
    case CURLE_URL_MALFORMAT:
        failure.Statement = UserText::Reason("http.badAddress");
        break;
    case CURLE_INTERFACE_FAILED:
        failure.Statement = UserText::Reason("http.interfaceFailed");
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_LOGIN_DENIED:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        // The kind's sentence says it all.
        break;
    default:
        failure.Statement = UserText::Reason(
            "http.failed", {QString::number(static_cast<int>(code)), QString::fromUtf8(Curl().EasyStrerror(code))});
        break;
    }
    return failure;
}

} // namespace Tollgard::Core::Http
