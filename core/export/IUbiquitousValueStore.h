#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tollgard::Core::Export {

// The user's cloud key-value store as cloud synchronisation uses it: one
// backup blob and one revision text. Failures raise.
class IUbiquitousValueStore {
public:
    virtual ~IUbiquitousValueStore() = default;

    virtual bool IsSupported() const = 0;
    // Where the copy lives; empty while none is chosen, and then every read
    // and write raises.
    virtual QString Location() const = 0;
    virtual void SetLocation(const QString& location) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> GetAsync() = 0;
    virtual QCoro::Task<> SetAsync(QByteArray data) = 0;
    // Removes the blob and then the revision.
    virtual QCoro::Task<> RemoveAsync() = 0;
    virtual QCoro::Task<std::optional<QString>> GetRevisionAsync() = 0;
    virtual QCoro::Task<> SetRevisionAsync(QString revision) = 0;
};

} // namespace Tollgard::Core::Export
