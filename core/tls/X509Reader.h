#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>

namespace Tollgard::Core::Tls {

// Certificate fields that Qt does not render the way the certificate tool
// shows them, read with OpenSSL from the certificate's DER encoding.
class X509Reader {
public:
    // "CN=host, O=Org, C=CH": RFC 2253 order, ", " between attributes, UTF-8.
    static QString SubjectName(const QSslCertificate& certificate);
    static QString IssuerName(const QSslCertificate& certificate);
    // Upper-case hexadecimal digits, most significant first, no separators
    // (as `openssl x509 -serial` prints them).
    static QString SerialNumber(const QSslCertificate& certificate);
    // The algorithm's name, else its dotted OID; none when the certificate
    // names no algorithm.
    static std::optional<QString> SignatureAlgorithm(const QSslCertificate& certificate);
    // The first subject-alternative-name extension on one line
    // ("DNS:a.example, IP Address:127.0.0.1"); none without one.
    static std::optional<QString> SubjectAlternativeNameText(const QSslCertificate& certificate);

    // The chain that validation builds for the server certificate: the
    // certificate, then its issuers found among those the server sent and the
    // authorities the system trusts (also those added to Qt's default TLS
    // configuration), as far as it leads. Built also when validation fails.
    static QList<QSslCertificate> BuildChain(const QSslCertificate& server, const QList<QSslCertificate>& sent);
};

} // namespace Tollgard::Core::Tls
