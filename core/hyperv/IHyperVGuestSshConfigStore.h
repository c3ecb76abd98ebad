#pragma once

#include "core/hyperv/HyperVGuestSshConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Tollgard::Core::HyperV {

// SSH access to Windows guests of Hyper-V hosts, keyed by host endpoint id and
// VM name (compared exactly, letter case included).
class IHyperVGuestSshConfigStore {
public:
    virtual ~IHyperVGuestSshConfigStore() = default;

    virtual QCoro::Task<std::optional<HyperVGuestSshConfig>> GetAsync(QUuid hyperVEndpointId, QString vmName) = 0;
    virtual QCoro::Task<QList<HyperVGuestSshConfig>> GetAllAsync() = 0;
    // Replaces the first configuration with the same key in its place, or appends.
    virtual QCoro::Task<> SaveAsync(HyperVGuestSshConfig config) = 0;
    virtual QCoro::Task<> DeleteAsync(QUuid hyperVEndpointId, QString vmName) = 0;
};

} // namespace Tollgard::Core::HyperV
