#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUuid>

#include <optional>

namespace Tollgard::Core::Ssh {

// The pinned SSH host-key fingerprint of each endpoint (or SSH target
// configuration) id. Any text is stored and returned unchanged; pins are never
// deleted.
class IHostKeyStore {
public:
    virtual ~IHostKeyStore() = default;

    virtual QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) = 0;
    virtual QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) = 0;
};

} // namespace Tollgard::Core::Ssh
