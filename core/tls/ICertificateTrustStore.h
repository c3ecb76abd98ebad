#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUuid>

#include <optional>

namespace Tollgard::Core::Tls {

// The pinned TLS certificate fingerprint of each id (normally an endpoint id).
// Any text is stored and returned unchanged; pins are never deleted.
class ICertificateTrustStore {
public:
    virtual ~ICertificateTrustStore() = default;

    virtual QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) = 0;
    virtual QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) = 0;
};

} // namespace Tollgard::Core::Tls
