#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Tls {

// One pinned TLS certificate fingerprint (CertificateFingerprint's form) per
// id, normally an endpoint id. Written when the user confirms a certificate;
// read by every TLS connection to a managed system. Pins are never deleted.
class ICertificateTrustStore {
public:
    virtual ~ICertificateTrustStore() = default;

    // The stored pin, or none.
    virtual QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) = 0;
    // Stores the pin, replacing any earlier one.
    virtual QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) = 0;
};

} // namespace Tollgard::Core::Tls
