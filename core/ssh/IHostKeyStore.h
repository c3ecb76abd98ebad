#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Ssh {

// The pinned SSH host-key fingerprint of each endpoint (unpadded Base64 of
// the SHA-256 of the host-key blob, no prefix). Any text is stored and
// returned unchanged; an empty stored text is a pin that matches no key.
class IHostKeyStore {
public:
    virtual ~IHostKeyStore() = default;

    virtual QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) = 0;
    // Replaces any earlier pin of the endpoint.
    virtual QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) = 0;
};

} // namespace Tollgard::Core::Ssh
