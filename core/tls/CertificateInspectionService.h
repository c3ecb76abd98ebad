#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tollgard::Core::Tls {

// One certificate, field by field, as the certificate tool shows it.
struct CertificateDetails {
    QString Subject;
    QString Issuer;
    // In the device's local time, with its offset at that instant.
    QDateTime NotBefore;
    QDateTime NotAfter;
    QString SerialNumber;
    QString SignatureAlgorithm;
    QString FingerprintSha256;
    QList<QString> SubjectAlternativeNames;
    QByteArray RawData;

    bool operator==(const CertificateDetails&) const = default;
};

// The server's certificate and the rest of its chain, leaf side first;
// none when the chain held nothing besides the server's own certificate.
struct InspectedCertificate {
    CertificateDetails Certificate;
    std::optional<QList<CertificateDetails>> Chain;

    bool operator==(const InspectedCertificate&) const = default;
};

// The certificate, or why there is none (the connect, the handshake or a
// server that presented none, all at the Connect stage), with the reason in
// the application's words where the message is OpenSSL's or ours in
// English.
using CertificateInspectionResult = Result<InspectedCertificate>;

class ICertificateInspectionService {
public:
    virtual ~ICertificateInspectionService() = default;
    // Connects, completes a TLS handshake that accepts any certificate, and
    // describes the server's certificate and chain. Network failures, the
    // time-out and cancellation are results.
    virtual QCoro::Task<CertificateInspectionResult> InspectAsync(QString host, int port,
                                                                  Async::CancellationToken token) = 0;
};

class CertificateInspectionService : public ICertificateInspectionService {
public:
    // Name resolution, connect and handshake together.
    static constexpr std::chrono::milliseconds InspectionTimeout{8000};

    explicit CertificateInspectionService(std::chrono::milliseconds timeout = InspectionTimeout) : m_timeout(timeout) {}

    // Raises ArgumentError for an empty host and ArgumentOutOfRangeError for
    // a port outside 0 to 65535.
    QCoro::Task<CertificateInspectionResult> InspectAsync(QString host, int port,
                                                          Async::CancellationToken token) override;

    static CertificateDetails ToDetails(const QSslCertificate& certificate);
    // The subject-alternative-name entries in certificate order, each with its
    // kind as OpenSSL labels it ("DNS:host", "IP Address:10.0.0.1").
    static QList<QString> ExtractSubjectAlternativeNames(const QSslCertificate& certificate);

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace Tollgard::Core::Tls
