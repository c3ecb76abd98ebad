#include "core/export/CloudMerge.h"

#include "core/export/ExportTexts.h"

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

// The No-IP account is one value that cannot be kept twice in its own store,
// so it is merged field by field. A base written before that holds one hash of
// the whole account under the old key.
const QString LegacyNoIpKey = QStringLiteral("noip/account");
const QString NoIpPrefix = QStringLiteral("noip/");

struct NoIpField {
    const char* key;
    QString (*text)(const DynDns::NoIpCredentials&);
    void (*take)(DynDns::NoIpCredentials& to, const DynDns::NoIpCredentials& from);
};

template<auto Member>
constexpr NoIpField TextField(const char* key)
{
    return {key, [](const DynDns::NoIpCredentials& c) { return c.*Member; },
            [](DynDns::NoIpCredentials& to, const DynDns::NoIpCredentials& from) { to.*Member = from.*Member; }};
}

const NoIpField NoIpFields[] = {
    TextField<&DynDns::NoIpCredentials::Username>("noip/Username"),
    TextField<&DynDns::NoIpCredentials::Password>("noip/Password"),
    TextField<&DynDns::NoIpCredentials::Hostname>("noip/Hostname"),
    {"noip/Enabled",
     [](const DynDns::NoIpCredentials& c) { return c.Enabled ? QStringLiteral("true") : QStringLiteral("false"); },
     [](DynDns::NoIpCredentials& to, const DynDns::NoIpCredentials& from) { to.Enabled = from.Enabled; }},
};

QString FieldHash(const NoIpField& field, const DynDns::NoIpCredentials& account)
{
    return Hash(field.text(account).toUtf8());
}

RecordHashes NoIpHashes(const std::optional<DynDns::NoIpCredentials>& account)
{
    RecordHashes hashes;
    if (account) {
        for (const auto& field : NoIpFields) {
            hashes.insert(QLatin1String(field.key), FieldHash(field, *account));
        }
    }
    return hashes;
}

bool NoIpUnchanged(const RecordHashes& base, const std::optional<DynDns::NoIpCredentials>& account)
{
    if (const auto legacy = base.constFind(LegacyNoIpKey); legacy != base.constEnd()) {
        return account && Hash(Json::ToJsonText(*account)) == *legacy;
    }
    RecordHashes before;
    for (auto it = base.lowerBound(NoIpPrefix); it != base.cend() && it.key().startsWith(NoIpPrefix); ++it) {
        before.insert(it.key(), it.value());
    }
    return before == NoIpHashes(account);
}

// The side that changed the account takes it; when both did, each field
// takes the side that changed it. A field both changed keeps this device's
// value, and the other device's account is kept whole as a credential, so
// its user name and password are not lost.
std::optional<DynDns::NoIpCredentials> MergeNoIp(const RecordHashes& base, const BackupPayload& local,
                                                 const BackupPayload& other, const QString& otherSuffix,
                                                 CloudMergeResult& result)
{
    const auto& mine = local.NoIpCredentials;
    const auto& theirs = other.NoIpCredentials;
    if (mine == theirs || NoIpUnchanged(base, theirs)) {
        return mine;
    }
    // Changed there only, or there only: an account is never dropped for the
    // lack of one on the other side (the store cannot delete it anyway).
    if (!mine || NoIpUnchanged(base, mine)) {
        if (theirs) {
            ++result.FromOtherDevice;
            return theirs;
        }
        return mine;
    }
    if (!theirs) {
        return mine;
    }
    DynDns::NoIpCredentials merged = *mine;
    bool taken = false;
    bool conflict = false;
    for (const auto& field : NoIpFields) {
        const QString mineHash = FieldHash(field, *mine);
        const QString theirsHash = FieldHash(field, *theirs);
        const auto before = base.constFind(QLatin1String(field.key));
        const std::optional<QString> baseHash =
            before == base.constEnd() ? std::nullopt : std::optional<QString>(*before);
        if (mineHash == theirsHash || theirsHash == baseHash) {
            continue;
        }
        if (mineHash == baseHash) {
            field.take(merged, *theirs);
            taken = true;
        } else {
            conflict = true;
        }
    }
    if (conflict) {
        Credentials::IdentityCredential copy{QUuid::createUuid(),
                                             ExportTexts::NoIpAccountCopyName(theirs->Hostname) + otherSuffix,
                                             theirs->Username, theirs->Password};
        result.NoIpAccountCopy = copy.Name;
        result.Merged.Identities.append(std::move(copy));
        ++result.KeptTwice;
    } else if (taken) {
        ++result.FromOtherDevice;
    }
    return merged;
}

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
    hashes.insert(NoIpHashes(payload.NoIpCredentials));
    return hashes;
}

int CloudMerge::ChangedRecords(const RecordHashes& from, const RecordHashes& to)
{
    int changed = 0;
    bool noIpChanged = false;
    for (auto it = to.cbegin(); it != to.cend(); ++it) {
        if (from.value(it.key()) == it.value()) {
            continue;
        }
        if (it.key().startsWith(NoIpPrefix)) {
            noIpChanged = true;
        } else {
            ++changed;
        }
    }
    return changed + (noIpChanged ? 1 : 0);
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

    merged.NoIpCredentials = MergeNoIp(base, local, other, otherSuffix, result);
    // The legacy device key is never exported: the merge leaves it alone.
    merged.DeviceSshKey = std::nullopt;
    return result;
}

} // namespace Tollgard::Core::Export
