#pragma once

#include "core/common/Json.h"
#include "core/export/BackupPayload.h"

#include <QMap>
#include <QString>

#include <tuple>

namespace Tollgard::Core::Export {

// The records of a backup by identity ("endpoint/<id>", "identity/<id>", ...),
// each with the SHA-256 (hex) of its content. An endpoint's content includes
// its host-key pin, so a pin goes with its endpoint.
using RecordHashes = QMap<QString, QString>;

// A state of this device's data that was a copy in the folder (one it wrote,
// or one it took whole): the common ancestor of a later merge with any copy
// that has seen that write.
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

// What a device keeps of the synchronisation: how many copies it wrote, the
// latest write of every device that its data holds, and its latest snapshots
// (newest first). A base stored before copies had stamps reads as empty.
struct CloudSyncBase {
    qint64 Sequence = 0;
    QMap<QString, qint64> Seen;
    QList<CloudSyncSnapshot> Snapshots;
    // The passphrase changed: the own copy is written anew, sealed with it.
    bool Reseal = false;

    bool operator==(const CloudSyncBase&) const = default;
};

inline auto JsonFields(Json::Tag<CloudSyncBase>)
{
    using B = CloudSyncBase;
    return std::tuple{Json::Optional("Sequence", &B::Sequence), Json::Optional("Seen", &B::Seen),
                      Json::Optional("Snapshots", &B::Snapshots), Json::Optional("Reseal", &B::Reseal)};
}

struct CloudMergeResult {
    BackupPayload Merged;
    // Records the other device added or changed that this one takes.
    int FromOtherDevice = 0;
    // Records both sides changed: the other device's copy is kept beside
    // this device's, under a name that says so.
    int KeptTwice = 0;
    // When both sides changed the same field of the No-IP account: the name
    // of the credential that keeps the other device's account (this device's
    // stays the account). Empty otherwise.
    QString NoIpAccountCopy;

    bool operator==(const CloudMergeResult&) const = default;
};

struct CloudMerge {
    static RecordHashes HashesOf(const BackupPayload& payload);
    // How many records of `to` are new or changed against `from`; the fields
    // of the No-IP account count as one record.
    static int ChangedRecords(const RecordHashes& from, const RecordHashes& to);

    // Merges record by record against the base: a record changed on one side
    // only takes that side; one changed on both sides is kept twice (the
    // other device's copy under a new id, its name marked); one deleted on
    // one side and unchanged on the other is deleted; one deleted on one side
    // and changed on the other is kept. A record on both sides that the base
    // does not know counts as changed on both (an empty base merges two
    // devices that never synchronised: nothing is dropped). The single
    // No-IP account is merged field by field; a field changed on both sides
    // keeps this device's value, and the other device's account is kept as an
    // identity credential. The suffix marks the names of the other device's
    // copies.
    static CloudMergeResult Merge(const RecordHashes& base, const BackupPayload& local, const BackupPayload& other,
                                  const QString& otherSuffix);
};

} // namespace Tollgard::Core::Export
