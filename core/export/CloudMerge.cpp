#include "core/export/CloudMerge.h"

#include <QCryptographicHash>
#include <QSet>

#include <optional>

namespace Tollgard::Core::Export {

namespace {

QString Hash(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QString KeyOf(const char* kind, const QUuid& id)
{
    return QLatin1String(kind) + QLatin1Char('/') + id.toString(QUuid::WithoutBraces);
}

// An endpoint with its pin: the pin goes where the endpoint goes.
QString EndpointHash(const Endpoints::EndpointConfig& endpoint, const std::optional<QString>& pin)
{
    QByteArray content = Json::ToJsonText(endpoint);
    if (pin) {
        content += '\n' + pin->toUtf8();
    }
    return Hash(content);
}

std::optional<QString> PinOf(const BackupPayload& payload, const QUuid& id)
{
    const auto found = payload.HostKeyFingerprints.constFind(id);
    return found == payload.HostKeyFingerprints.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

template<typename Record>
const Record* Find(const QList<Record>& records, const QUuid& id)
{
    for (const auto& record : records) {
        if (record.Id == id) {
            return &record;
        }
    }
    return nullptr;
}

// The merge of one list; `hash` gives a record's content hash in its payload,
// `rename` marks the other device's copy, `taken` reports a record taken from
// the other side (its id in the merged list, and the id it had there).
template<typename Record, typename HashFn, typename RenameFn, typename TakenFn>
QList<Record> MergeList(const char* kind, const RecordHashes& base, const QList<Record>& local,
                        const QList<Record>& other, HashFn hash, RenameFn rename, TakenFn taken,
                        CloudMergeResult& result)
{
    QList<QUuid> ids;
    QSet<QUuid> seen;
    for (const auto* list : {&local, &other}) {
        for (const auto& record : *list) {
            if (!seen.contains(record.Id)) {
                seen.insert(record.Id);
                ids.append(record.Id);
            }
        }
    }
    QList<Record> merged;
    for (const QUuid& id : ids) {
        const Record* mine = Find(local, id);
        const Record* theirs = Find(other, id);
        const auto baseHash = base.constFind(KeyOf(kind, id));
        const std::optional<QString> before =
            baseHash == base.constEnd() ? std::nullopt : std::optional<QString>(*baseHash);
        const std::optional<QString> mineHash = mine ? std::optional<QString>(hash(*mine, true)) : std::nullopt;
        const std::optional<QString> theirsHash = theirs ? std::optional<QString>(hash(*theirs, false)) : std::nullopt;
        if (mine && theirs) {
            if (mineHash == theirsHash || theirsHash == before) {
                merged.append(*mine);
            } else if (mineHash == before) {
                merged.append(*theirs);
                taken(*theirs, id);
                ++result.FromOtherDevice;
            } else {
                // Changed on both sides: nothing is lost, both stay.
                merged.append(*mine);
                Record copy = *theirs;
                copy.Id = QUuid::createUuid();
                rename(copy);
                merged.append(copy);
                taken(copy, id);
                ++result.KeptTwice;
            }
        } else if (mine) {
            // Gone on the other side: deleted there only if unchanged here.
            if (!before || mineHash != before) {
                merged.append(*mine);
            }
        } else if (theirs) {
            if (!before || theirsHash != before) {
                merged.append(*theirs);
                taken(*theirs, id);
                ++result.FromOtherDevice;
            }
        }
    }
    return merged;
}

template<typename Record>
void AddHashes(RecordHashes& hashes, const char* kind, const QList<Record>& records)
{
    for (const auto& record : records) {
        hashes.insert(KeyOf(kind, record.Id), Hash(Json::ToJsonText(record)));
    }
}

const QString NoIpKey = QStringLiteral("noip/account");

} // namespace

RecordHashes CloudMerge::HashesOf(const BackupPayload& payload)
{
    RecordHashes hashes;
    for (const auto& endpoint : payload.Endpoints) {
        hashes.insert(KeyOf("endpoint", endpoint.Id), EndpointHash(endpoint, PinOf(payload, endpoint.Id)));
    }
    AddHashes(hashes, "identity", payload.Identities);
    AddHashes(hashes, "sshkey", payload.SshKeys);
    AddHashes(hashes, "apikey", payload.ApiKeys);
    AddHashes(hashes, "wakeonlan", payload.WakeOnLanTargets);
    if (payload.NoIpCredentials) {
        hashes.insert(NoIpKey, Hash(Json::ToJsonText(*payload.NoIpCredentials)));
    }
    return hashes;
}

CloudMergeResult CloudMerge::Merge(const RecordHashes& base, const BackupPayload& local, const BackupPayload& other,
                                   const QString& otherSuffix)
{
    CloudMergeResult result;
    BackupPayload& merged = result.Merged;
    merged.Version = local.Version;

    const auto plain = [](const auto& record, bool) { return Hash(Json::ToJsonText(record)); };
    const auto renamed = [&otherSuffix](auto& record) { record.Name += otherSuffix; };
    const auto nothing = [](const auto&, const QUuid&) {};

    // Pins follow the endpoint record they were merged with.
    QMap<QUuid, QString> pins;
    const auto endpointHash = [&](const Endpoints::EndpointConfig& endpoint, bool mine) {
        return EndpointHash(endpoint, PinOf(mine ? local : other, endpoint.Id));
    };
    const auto endpointRenamed = [&otherSuffix](Endpoints::EndpointConfig& endpoint) {
        endpoint.DisplayName += otherSuffix;
    };
    QSet<QUuid> fromOther;
    const auto endpointTaken = [&](const Endpoints::EndpointConfig& endpoint, const QUuid& idThere) {
        fromOther.insert(endpoint.Id);
        if (const auto pin = PinOf(other, idThere)) {
            pins.insert(endpoint.Id, *pin);
        }
    };
    merged.Endpoints = MergeList("endpoint", base, local.Endpoints, other.Endpoints, endpointHash, endpointRenamed,
                                 endpointTaken, result);
    for (const auto& endpoint : merged.Endpoints) {
        if (!fromOther.contains(endpoint.Id)) {
            if (const auto pin = PinOf(local, endpoint.Id)) {
                pins.insert(endpoint.Id, *pin);
            }
        }
    }
    merged.HostKeyFingerprints = pins;

    merged.Identities =
        MergeList("identity", base, local.Identities, other.Identities, plain, renamed, nothing, result);
    merged.SshKeys = MergeList("sshkey", base, local.SshKeys, other.SshKeys, plain, renamed, nothing, result);
    merged.ApiKeys = MergeList("apikey", base, local.ApiKeys, other.ApiKeys, plain, renamed, nothing, result);
    merged.WakeOnLanTargets =
        MergeList("wakeonlan", base, local.WakeOnLanTargets, other.WakeOnLanTargets, plain, renamed, nothing, result);

    // The one no-ip account: the side that changed it, this device's when both did.
    const auto noIpHash = [](const BackupPayload& payload) -> std::optional<QString> {
        return payload.NoIpCredentials ? std::optional<QString>(Hash(Json::ToJsonText(*payload.NoIpCredentials)))
                                       : std::nullopt;
    };
    const auto before = base.constFind(NoIpKey);
    const std::optional<QString> baseNoIp = before == base.constEnd() ? std::nullopt : std::optional<QString>(*before);
    merged.NoIpCredentials = local.NoIpCredentials;
    if (noIpHash(local) == baseNoIp && noIpHash(other) != baseNoIp && other.NoIpCredentials) {
        merged.NoIpCredentials = other.NoIpCredentials;
        ++result.FromOtherDevice;
    }
    // The legacy device key is never exported: the merge leaves it alone.
    merged.DeviceSshKey = std::nullopt;
    return result;
}

} // namespace Tollgard::Core::Export
