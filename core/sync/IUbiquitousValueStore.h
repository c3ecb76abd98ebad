#pragma once

#include "core/common/Json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <tuple>

namespace Tollgard::Core::Sync {

// What a copy says of itself beside it, readable without the passphrase: the
// device that wrote it, that device's count of its own writes, and the
// copy's causal context (for every device, how many of its versions the copy
// has taken in). The merge does not rely on it: the copy itself carries its
// versions and context; the stamp tells whether a copy holds anything this
// device has not seen without opening it.
struct CloudCopyStamp {
    QString Device;
    qint64 Sequence = 0;
    QMap<QString, qint64> Seen;
    // Tells whether a copy that does not open is sealed with another
    // passphrase or damaged: a salt and the HMAC-SHA-256, under the key the
    // writer's passphrase derives with that salt (as a backup's key is), of a
    // fixed text. It costs a guesser what the copy itself does.
    QByteArray KeySalt;
    QByteArray KeyCheck;

    // Whether this copy went into `other` (or into one `other` went into).
    bool SeenBy(const QMap<QString, qint64>& other) const { return other.value(Device, 0) >= Sequence; }

    bool operator==(const CloudCopyStamp&) const = default;
};

inline auto JsonFields(Json::Tag<CloudCopyStamp>)
{
    using S = CloudCopyStamp;
    return std::tuple{Json::Required("Device", &S::Device), Json::Required("Sequence", &S::Sequence),
                      Json::Required("Seen", &S::Seen), Json::Optional("KeySalt", &S::KeySalt),
                      Json::Optional("KeyCheck", &S::KeyCheck)};
}

// One copy in the shared folder: a device's own, or one a synchronising
// client left beside it (a conflict copy, a copy of an older version).
struct CloudCopy {
    // The file that holds the backup, and the one that holds its stamp.
    QString Name;
    QString StampName;
    QByteArray Blob;
    // None while its stamp has not arrived (a client delivers the two files
    // one by one), and for a copy written before copies had stamps.
    std::optional<CloudCopyStamp> Stamp;
    // The stamp under the copy's own name, whether or not it names this blob
    // (a blob damaged since it was written, or one whose stamp is on its way).
    std::optional<CloudCopyStamp> NamedStamp;
    // Not the device's own file under its own name: a client's conflict copy,
    // or the copy of the old single-file layout. Whoever merged it removes it.
    bool Stray = false;
    // This device's own file under its own name.
    bool Own = false;
};

// The user's cloud key-value store as cloud synchronisation uses it: a folder
// the user's devices share, where each device writes only its own copy (an
// encrypted backup, unchanged, and its stamp) and reads everyone's. No two
// devices ever write the same file, so a folder without compare-and-swap (a
// synchronising client, a network mount) never loses a write to another.
// Failures raise.
class IUbiquitousValueStore {
public:
    virtual ~IUbiquitousValueStore() = default;

    virtual bool IsSupported() const = 0;
    // Where the copies live; empty while none is chosen, and then every read
    // and write raises.
    virtual QString Location() const = 0;
    virtual void SetLocation(const QString& location) = 0;
    // This device's name in the stamps; the same for the life of its settings.
    virtual QString DeviceId() const = 0;
    // Every copy in the folder, this device's own among them.
    virtual QCoro::Task<QList<CloudCopy>> GetCopiesAsync() = 0;
    // Replaces this device's own copy: a reader sees the old one or the new
    // one, never half of either.
    virtual QCoro::Task<> SetOwnCopyAsync(QByteArray blob, CloudCopyStamp stamp) = 0;
    // Removes stray copies that were merged (their blob and stamp files).
    virtual QCoro::Task<> RemoveStrayCopiesAsync(QList<CloudCopy> copies) = 0;
    // Removes this device's own copy.
    virtual QCoro::Task<> RemoveAsync() = 0;
};

} // namespace Tollgard::Core::Sync
