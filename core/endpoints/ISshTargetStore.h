#pragma once

#include <qcoro/qcorotask.h>

#include <QList>

#include <optional>

namespace Tollgard::Core::Endpoints {

// A stored list of SSH-target records (the node behind a Proxmox endpoint, a
// guest's Docker host, a Hyper-V guest), each found by the members that make
// its key: one key for the host SSH configuration (the endpoint id), two for
// a guest (the host endpoint's id and the VM's id or name). Keys compare
// exactly, texts by code units, letter case included; a record's own Id takes
// no part in matching.
template<typename Record, typename... Key>
class ISshTargetStore {
public:
    virtual ~ISshTargetStore() = default;

    // The first record with the key, or nothing.
    virtual QCoro::Task<std::optional<Record>> GetAsync(Key... key) = 0;
    // Every record, in stored order.
    virtual QCoro::Task<QList<Record>> GetAllAsync() = 0;
    // Replaces the first record with the same key in its place, or appends.
    virtual QCoro::Task<> SaveAsync(Record record) = 0;
    // Removes every record with the key.
    virtual QCoro::Task<> DeleteAsync(Key... key) = 0;
};

} // namespace Tollgard::Core::Endpoints
