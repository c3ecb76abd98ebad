#pragma once

#include "core/common/Json.h"
#include "core/backup/BackupPayload.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>

namespace Tollgard::Core::Sync {

// The records of a backup by the key they are shown under ("endpoint/<id>",
// "identity/<id>", "sshkey/<id>", "apikey/<id>", "wakeonlan/<id>", and
// "noip/<field>" for each field of the No-IP account), each with the SHA-256
// (hex) of its content. An endpoint's content includes its host-key pin, so a
// pin goes with its endpoint.
using RecordHashes = QMap<QString, QString>;

// One version of one record, as the device that wrote it saw the record: the
// dot (the device and its count of the versions it made, which no other
// version ever shares), a Lamport clock (past the clock of every version that
// device held when it wrote this one), and the record's content.
struct CloudVersion {
    QString Device;
    qint64 Counter = 0;
    qint64 Clock = 0;
    // "endpoint", "identity", "sshkey", "apikey", "wakeonlan" or "noip".
    QString Kind;
    // The id the record is shown under (lower-case, without braces), or the
    // field of the No-IP account ("Username", "Password", "Hostname",
    // "Enabled").
    QString Slot;
    // The record's JSON text, its id being the slot (an endpoint with its
    // pin); for a field of the No-IP account, the field's value.
    QString Content;

    bool operator==(const CloudVersion&) const = default;
};

inline auto JsonFields(Json::Tag<CloudVersion>)
{
    using V = CloudVersion;
    return std::tuple{Json::Required("Device", &V::Device), Json::Required("Counter", &V::Counter),
                      Json::Required("Clock", &V::Clock),   Json::Required("Kind", &V::Kind),
                      Json::Required("Slot", &V::Slot),     Json::Required("Content", &V::Content)};
}

// What one device holds of every record: the versions it keeps, and its
// causal context, for every device the count up to which it has taken in
// that device's versions. A version whose dot the context covers and that is
// not kept was replaced or deleted by someone who had it: that is how a
// deletion is kept, and it never grows with the number of deletions.
struct CloudSyncState {
    QMap<QString, qint64> Context;
    // Ordered by device, then counter.
    QList<CloudVersion> Versions;

    bool operator==(const CloudSyncState&) const = default;
};

inline auto JsonFields(Json::Tag<CloudSyncState>)
{
    using S = CloudSyncState;
    return std::tuple{Json::Required("Context", &S::Context), Json::Required("Versions", &S::Versions)};
}

// The state written before versions (one snapshot of a device's record
// hashes), read only to move a stored base over.
struct CloudSyncSnapshot {
    QString Device;
    qint64 Sequence = 0;
    RecordHashes Records;

    bool operator==(const CloudSyncSnapshot&) const = default;
};

inline auto JsonFields(Json::Tag<CloudSyncSnapshot>)
{
    using S = CloudSyncSnapshot;
    return std::tuple{Json::Required("Device", &S::Device), Json::Required("Sequence", &S::Sequence),
                      Json::Required("Records", &S::Records)};
}

// What a device keeps of the synchronisation, in its secure store (the
// versions hold credentials): its state, which versions each record it shows
// stands for and the hash of what its stores held once that was applied (so
// that what changed since is this device's own edit), the copies already
// merged, and what its own copy in the folder holds.
struct CloudSyncBase {
    // 2 since versions; 0 for a base written before them (which only holds
    // Seen and Snapshots, and is read once to tell the copies it saw).
    qint32 Format = 0;
    // This device's count of the versions it made, and of its own copy's writes.
    qint64 Counter = 0;
    qint64 Sequence = 0;
    CloudSyncState State;
    // Shown key -> the dots ("device:counter") of the versions the record stands for.
    QMap<QString, QStringList> Shown;
    RecordHashes ShownHashes;
    // Blob digest -> the hash of the state that copy holds, for every copy
    // merged (or found already held) that is still in the folder.
    QMap<QString, QString> Merged;
    // The hash of the state this device's own copy holds, and that copy's digest.
    QString Written;
    QString OwnDigest;
    // The writes of every device that the data held before versions (the
    // copies of that layout this device had merged already).
    QMap<QString, qint64> Seen;
    QList<CloudSyncSnapshot> Snapshots;
    // The passphrase changed: the own copy is written anew, sealed with it.
    bool Reseal = false;
    // The check of this device's passphrase that its copies' stamps carry.
    QByteArray KeySalt;
    QByteArray KeyCheck;

    bool operator==(const CloudSyncBase&) const = default;
};

inline auto JsonFields(Json::Tag<CloudSyncBase>)
{
    using B = CloudSyncBase;
    return std::tuple{Json::Optional("Format", &B::Format),       Json::Optional("Counter", &B::Counter),
                      Json::Optional("Sequence", &B::Sequence),   Json::Optional("State", &B::State),
                      Json::Optional("Shown", &B::Shown),         Json::Optional("ShownHashes", &B::ShownHashes),
                      Json::Optional("Merged", &B::Merged),       Json::Optional("Written", &B::Written),
                      Json::Optional("OwnDigest", &B::OwnDigest), Json::Optional("Seen", &B::Seen),
                      Json::Optional("Snapshots", &B::Snapshots), Json::Optional("Reseal", &B::Reseal),
                      Json::Optional("KeySalt", &B::KeySalt),     Json::Optional("KeyCheck", &B::KeyCheck)};
}

// A record kept twice because two devices changed it without seeing each
// other's change: its name (as the user knows it) and the name of the copy.
struct CloudConflict {
    QString Kind;
    // The key the copy is shown under.
    QString CopyKey;
    QString Name;
    QString CopyName;

    bool operator==(const CloudConflict&) const = default;
};

// What a state shows: the device's data as the stores hold it, which versions
// each shown record stands for, and the records kept twice.
struct CloudView {
    Backup::BackupPayload Payload;
    QMap<QString, QStringList> Shown;
    QList<CloudConflict> Conflicts;
};

// The merge rule. Every function is deterministic: devices that hold the
// same versions show the same records, whatever order they took them in.
struct CloudMerge {
    static constexpr qint32 Format = 2;

    // The join of two states: a version is kept when both keep it, or when
    // one keeps it and the other has not seen it (so a deletion or a newer
    // version wins only over what its writer had seen); the contexts are
    // joined. Commutative, associative and idempotent.
    static CloudSyncState Join(const CloudSyncState& a, const CloudSyncState& b);

    // The records a state shows. Versions of one record that have not seen
    // each other are a conflict: the one with the highest clock (then device,
    // then counter) is shown under the record's id; each other content is
    // shown once as a copy whose id derives from the record's id and the
    // writing device (so every device makes the same copy), its name marked
    // with `otherSuffix`. A field of the No-IP account in conflict shows the
    // winner's value, and the other device's user name and password as an
    // identity credential named by SyncTexts::NoIpAccountCopyName. Lists
    // come in the order of `order` for the ids it holds, the rest after them
    // by clock.
    static CloudView ViewOf(const CloudSyncState& state, const QString& otherSuffix,
                            const Backup::BackupPayload& order);

    // The device's own changes since its base, as new versions: a shown
    // record that changed replaces the versions it stood for, one that went
    // deletes them, and a new one is a new version, unless `remote` already
    // holds that very content under its id (a device that took part before its
    // base was kept, or two devices whose data were the same) which it takes
    // instead. `counter` is the device's count of its versions, advanced for
    // each new one.
    static CloudSyncState Record(const CloudSyncState& base, const QMap<QString, QStringList>& shown,
                                 const RecordHashes& shownHashes, const Backup::BackupPayload& current,
                                 const CloudSyncState& remote, const QString& device, qint64& counter);

    // The device's data as the state every other one gives way to: its
    // records, as the versions `remote` holds where they are the same and as
    // new versions where not, with a context that has seen everything
    // `remote` and `base` hold, so that what it lacks goes everywhere.
    static CloudSyncState Replacing(const Backup::BackupPayload& current, const CloudSyncState& remote,
                                    const CloudSyncState& base, const QString& device, qint64& counter);

    // A copy without versions (written before them, or a backup file): each
    // record becomes a version of a device named after the copy, which has
    // seen nothing else, so it drops nothing, what it holds as this device
    // does shows once, and what differs is kept twice.
    static CloudSyncState FromPlain(const Backup::BackupPayload& payload, const QString& device);

    // The shown keys of a payload with the hashes of their content.
    static RecordHashes HashesOf(const Backup::BackupPayload& payload);
    // A short fingerprint of a state, the same on every device that holds it.
    static QString HashOf(const CloudSyncState& state);

    // Whether every version of the state parses as its kind's record, with
    // the slot as its id.
    static bool IsWellFormed(const CloudSyncState& state);
};

} // namespace Tollgard::Core::Sync
