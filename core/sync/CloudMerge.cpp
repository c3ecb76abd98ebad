#include "core/sync/CloudMerge.h"

#include "core/sync/SyncTexts.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Sync {

namespace {

// An endpoint's content: the record and the host-key pin stored for it.
struct EndpointContent {
    Endpoints::EndpointConfig Endpoint;
    std::optional<QString> Pin;
};

auto JsonFields(Json::Tag<EndpointContent>)
{
    using C = EndpointContent;
    return std::tuple{Json::Required("Endpoint", &C::Endpoint), Json::Optional("Pin", &C::Pin)};
}

const QString EndpointKind = QStringLiteral("endpoint");
const QString IdentityKind = QStringLiteral("identity");
const QString SshKeyKind = QStringLiteral("sshkey");
const QString ApiKeyKind = QStringLiteral("apikey");
const QString WakeOnLanKind = QStringLiteral("wakeonlan");
const QString NoIpKind = QStringLiteral("noip");

const QString UsernameField = QStringLiteral("Username");
const QString PasswordField = QStringLiteral("Password");
const QString HostnameField = QStringLiteral("Hostname");
const QString EnabledField = QStringLiteral("Enabled");
const QStringList NoIpFields{UsernameField, PasswordField, HostnameField, EnabledField};
// The fields whose loss would lose something the user typed; a conflict over
// Enabled only shows the winner.
const QStringList NoIpAccountFields{UsernameField, PasswordField, HostnameField};

// The copies' ids live in a name space of their own.
const QUuid CopyNamespace = QUuid(QStringLiteral("6f2a4c1e-8d3b-4f7a-9c55-2b1e0d7a9f43"));

QString Sha256(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QString HashOfContent(const QString& content) { return Sha256(content.toUtf8()); }

QString IdText(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

QString DotOf(const QString& device, qint64 counter) { return device + QLatin1Char(':') + QString::number(counter); }

QString DotOf(const CloudVersion& version) { return DotOf(version.Device, version.Counter); }

QString KeyOf(const QString& kind, const QString& slot) { return kind + QLatin1Char('/') + slot; }

bool Covered(const QMap<QString, qint64>& context, const CloudVersion& version)
{
    return context.value(version.Device, 0) >= version.Counter;
}

bool ByDot(const CloudVersion& a, const CloudVersion& b)
{
    return std::tie(a.Device, a.Counter) < std::tie(b.Device, b.Counter);
}

// The order versions of one record are shown in: the newest by clock first,
// then by device and counter, so that every device picks the same winner.
bool Newer(const CloudVersion* a, const CloudVersion* b)
{
    return std::tie(a->Clock, a->Device, a->Counter) > std::tie(b->Clock, b->Device, b->Counter);
}

template<typename Record>
QString NameOf(const Record& record)
{
    if constexpr (requires { record.DisplayName; }) {
        return record.DisplayName;
    } else {
        return record.Name;
    }
}

template<typename Record>
void Rename(Record& record, const QString& suffix)
{
    if constexpr (requires { record.DisplayName; }) {
        record.DisplayName += suffix;
    } else {
        record.Name += suffix;
    }
}

// Each list of the payload under its kind.
template<typename Visit>
void ForEachList(Backup::BackupPayload& payload, Visit visit)
{
    visit(EndpointKind, payload.Endpoints);
    visit(IdentityKind, payload.Identities);
    visit(SshKeyKind, payload.SshKeys);
    visit(ApiKeyKind, payload.ApiKeys);
    visit(WakeOnLanKind, payload.WakeOnLanTargets);
}

template<typename Visit>
void ForEachList(const Backup::BackupPayload& payload, Visit visit)
{
    visit(EndpointKind, payload.Endpoints);
    visit(IdentityKind, payload.Identities);
    visit(SshKeyKind, payload.SshKeys);
    visit(ApiKeyKind, payload.ApiKeys);
    visit(WakeOnLanKind, payload.WakeOnLanTargets);
}

QString FieldText(const DynDns::NoIpCredentials& account, const QString& field)
{
    if (field == UsernameField) {
        return account.Username;
    }
    if (field == PasswordField) {
        return account.Password;
    }
    if (field == HostnameField) {
        return account.Hostname;
    }
    return account.Enabled ? QStringLiteral("true") : QStringLiteral("false");
}

void SetField(DynDns::NoIpCredentials& account, const QString& field, const QString& text)
{
    if (field == UsernameField) {
        account.Username = text;
    } else if (field == PasswordField) {
        account.Password = text;
    } else if (field == HostnameField) {
        account.Hostname = text;
    } else {
        account.Enabled = text != QLatin1String("false");
    }
}

// Every shown key of a payload with the content a version of it holds, in
// the payload's order.
QList<std::pair<QString, QString>> ContentsOf(const Backup::BackupPayload& payload)
{
    QList<std::pair<QString, QString>> contents;
    for (const auto& endpoint : payload.Endpoints) {
        const auto pin = payload.HostKeyFingerprints.constFind(endpoint.Id);
        const EndpointContent content{
            endpoint, pin == payload.HostKeyFingerprints.constEnd() ? std::nullopt : std::optional<QString>(*pin)};
        contents.append({KeyOf(EndpointKind, IdText(endpoint.Id)), QString::fromUtf8(Json::ToJsonText(content))});
    }
    const auto add = [&contents](const QString& kind, const auto& list) {
        if (kind == EndpointKind) {
            return;
        }
        for (const auto& record : list) {
            contents.append({KeyOf(kind, IdText(record.Id)), QString::fromUtf8(Json::ToJsonText(record))});
        }
    };
    ForEachList(payload, add);
    if (payload.NoIpCredentials) {
        for (const QString& field : NoIpFields) {
            contents.append({KeyOf(NoIpKind, field), FieldText(*payload.NoIpCredentials, field)});
        }
    }
    return contents;
}

// What a list of versions holds live, by shown key, as content hashes.
QHash<QString, QSet<QString>> LiveContents(const QList<CloudVersion>& versions)
{
    QHash<QString, QSet<QString>> live;
    for (const auto& version : versions) {
        live[KeyOf(version.Kind, version.Slot)].insert(HashOfContent(version.Content));
    }
    return live;
}

template<typename Record>
std::optional<Record> Parse(const QString& content)
{
    try {
        return Json::FromJsonText<Record>(content.toUtf8());
    } catch (const Error&) {
        return std::nullopt;
    }
}

// One record shown in the view: where it goes in its list, and with which clock.
template<typename Record>
struct Placed {
    Record Value;
    qint64 Clock = 0;
    QString Key;
};

// The shown lists are arranged as `order` holds them; records it does not
// hold follow, oldest clock first.
template<typename Record>
QList<Record> Arrange(QList<Placed<Record>> placed, const QList<Record>& order)
{
    QHash<QUuid, qsizetype> position;
    for (qsizetype i = 0; i < order.size(); ++i) {
        position.insert(order[i].Id, i);
    }
    std::stable_sort(placed.begin(), placed.end(), [&position](const Placed<Record>& a, const Placed<Record>& b) {
        const auto pa = position.constFind(a.Value.Id);
        const auto pb = position.constFind(b.Value.Id);
        const bool inA = pa != position.constEnd();
        const bool inB = pb != position.constEnd();
        if (inA != inB) {
            return inA;
        }
        if (inA) {
            return *pa < *pb;
        }
        return std::tie(a.Clock, a.Key) < std::tie(b.Clock, b.Key);
    });
    QList<Record> records;
    records.reserve(placed.size());
    for (auto& entry : placed) {
        records.append(std::move(entry.Value));
    }
    return records;
}

// The versions of one record (one kind and slot), newest first, grouped by
// their content: the first group is the winner.
struct ContentGroup {
    QString Content;
    QList<const CloudVersion*> Versions;
};

QList<ContentGroup> GroupByContent(QList<const CloudVersion*> versions)
{
    std::sort(versions.begin(), versions.end(), Newer);
    QList<ContentGroup> groups;
    for (const CloudVersion* version : versions) {
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&](const ContentGroup& group) { return group.Content == version->Content; });
        if (same == groups.end()) {
            groups.append(ContentGroup{version->Content, {version}});
        } else {
            same->Versions.append(version);
        }
    }
    return groups;
}

QStringList DotsOf(const QList<const CloudVersion*>& versions)
{
    QStringList dots;
    for (const CloudVersion* version : versions) {
        dots << DotOf(*version);
    }
    dots.sort();
    return dots;
}

// The id of the copy of a record's content that another device wrote: the
// same on every device, and not one any other record or copy is shown under.
QUuid CopyId(const QString& kind, const QString& slot, const CloudVersion& version, QSet<QString>& taken)
{
    QUuid id = QUuid::createUuidV5(CopyNamespace, KeyOf(kind, slot) + QLatin1Char('/') + version.Device);
    if (taken.contains(KeyOf(kind, IdText(id)))) {
        id = QUuid::createUuidV5(CopyNamespace, KeyOf(kind, slot) + QLatin1Char('/') + DotOf(version));
    }
    for (int more = 1; taken.contains(KeyOf(kind, IdText(id))); ++more) {
        id = QUuid::createUuidV5(CopyNamespace, KeyOf(kind, slot) + QLatin1Char('/') + DotOf(version) +
                                                    QLatin1Char('/') + QString::number(more));
    }
    taken.insert(KeyOf(kind, IdText(id)));
    return id;
}

using Groups = std::map<QString, QList<const CloudVersion*>>;

// Shows the records of one list kind.
template<typename Record>
QList<Placed<Record>> ShowList(const QString& kind, const Groups& groups, const QString& suffix, QSet<QString>& taken,
                               CloudView& view)
{
    QList<Placed<Record>> placed;
    for (const auto& [key, versions] : groups) {
        if (versions.front()->Kind != kind) {
            continue;
        }
        const QString slot = versions.front()->Slot;
        const QList<ContentGroup> contents = GroupByContent(versions);
        const auto parse = [](const QString& content) -> std::optional<std::pair<Record, std::optional<QString>>> {
            if constexpr (std::is_same_v<Record, Endpoints::EndpointConfig>) {
                const auto parsed = Parse<EndpointContent>(content);
                if (!parsed) {
                    return std::nullopt;
                }
                return std::pair{parsed->Endpoint, parsed->Pin};
            } else {
                const auto parsed = Parse<Record>(content);
                if (!parsed) {
                    return std::nullopt;
                }
                return std::pair{*parsed, std::optional<QString>()};
            }
        };
        const auto winner = parse(contents.front().Content);
        if (!winner) {
            continue;
        }
        const QUuid id = QUuid::fromString(slot);
        Record shown = winner->first;
        shown.Id = id;
        if (winner->second) {
            view.Payload.HostKeyFingerprints.insert(id, *winner->second);
        }
        view.Shown.insert(key, DotsOf(contents.front().Versions));
        placed.append(Placed<Record>{shown, contents.front().Versions.front()->Clock, key});
        for (qsizetype i = 1; i < contents.size(); ++i) {
            const auto other = parse(contents[i].Content);
            if (!other) {
                continue;
            }
            const QUuid copyId = CopyId(kind, slot, *contents[i].Versions.front(), taken);
            Record copy = other->first;
            copy.Id = copyId;
            Rename(copy, suffix);
            if (other->second) {
                view.Payload.HostKeyFingerprints.insert(copyId, *other->second);
            }
            const QString copyKey = KeyOf(kind, IdText(copyId));
            view.Shown.insert(copyKey, DotsOf(contents[i].Versions));
            view.Conflicts.append(CloudConflict{kind, copyKey, NameOf(shown), NameOf(copy)});
            placed.append(Placed<Record>{copy, contents[i].Versions.front()->Clock, copyKey});
        }
    }
    return placed;
}

// Shows the No-IP account: each field's winner; each device whose user
// name, password or host name lost keeps its account as an identity.
QList<Placed<Credentials::IdentityCredential>> ShowNoIp(const Groups& groups, const QString& suffix,
                                                        QSet<QString>& taken, CloudView& view)
{
    QList<Placed<Credentials::IdentityCredential>> copies;
    DynDns::NoIpCredentials account;
    bool any = false;
    qint64 clock = 0;
    // Device -> its losing content per field, and the versions they stand for.
    std::map<QString, std::pair<QMap<QString, QString>, QList<const CloudVersion*>>> losers;
    QMap<QString, QString> winners;
    for (const QString& field : NoIpFields) {
        const auto found = groups.find(KeyOf(NoIpKind, field));
        if (found == groups.end()) {
            continue;
        }
        any = true;
        const QList<ContentGroup> contents = GroupByContent(found->second);
        SetField(account, field, contents.front().Content);
        winners.insert(field, contents.front().Content);
        clock = std::max(clock, contents.front().Versions.front()->Clock);
        QList<const CloudVersion*> shown = contents.front().Versions;
        for (qsizetype i = 1; i < contents.size(); ++i) {
            if (NoIpAccountFields.contains(field)) {
                auto& loser = losers[contents[i].Versions.front()->Device];
                if (!loser.first.contains(field)) {
                    loser.first.insert(field, contents[i].Content);
                }
                loser.second += contents[i].Versions;
            } else {
                // Enabled: the winner stands for every version, so the next
                // change of it replaces them all.
                shown += contents[i].Versions;
            }
        }
        view.Shown.insert(KeyOf(NoIpKind, field), DotsOf(shown));
    }
    if (!any) {
        return copies;
    }
    view.Payload.NoIpCredentials = account;
    for (const auto& [device, loser] : losers) {
        const auto value = [&](const QString& field) { return loser.first.value(field, winners.value(field)); };
        CloudVersion named;
        named.Device = device;
        named.Counter = loser.second.front()->Counter;
        const QUuid id = CopyId(IdentityKind, QStringLiteral("noip-account"), named, taken);
        Credentials::IdentityCredential copy{id, SyncTexts::NoIpAccountCopyName(value(HostnameField)) + suffix,
                                             value(UsernameField), value(PasswordField)};
        const QString key = KeyOf(IdentityKind, IdText(id));
        view.Shown.insert(key, DotsOf(loser.second));
        view.Conflicts.append(
            CloudConflict{NoIpKind, key, SyncTexts::NoIpAccountCopyName(account.Hostname), copy.Name});
        copies.append(Placed<Credentials::IdentityCredential>{copy, clock, key});
    }
    return copies;
}

} // namespace

CloudSyncState CloudMerge::Join(const CloudSyncState& a, const CloudSyncState& b)
{
    CloudSyncState joined;
    joined.Context = a.Context;
    for (auto it = b.Context.cbegin(); it != b.Context.cend(); ++it) {
        if (joined.Context.value(it.key(), 0) < it.value()) {
            joined.Context.insert(it.key(), it.value());
        }
    }
    QSet<QString> inA;
    for (const auto& version : a.Versions) {
        inA.insert(DotOf(version));
    }
    QSet<QString> inB;
    for (const auto& version : b.Versions) {
        inB.insert(DotOf(version));
    }
    for (const auto& version : a.Versions) {
        if (inB.contains(DotOf(version)) || !Covered(b.Context, version)) {
            joined.Versions.append(version);
        }
    }
    for (const auto& version : b.Versions) {
        if (!inA.contains(DotOf(version)) && !Covered(a.Context, version)) {
            joined.Versions.append(version);
        }
    }
    std::sort(joined.Versions.begin(), joined.Versions.end(), ByDot);
    return joined;
}

CloudView CloudMerge::ViewOf(const CloudSyncState& state, const QString& otherSuffix,
                             const Backup::BackupPayload& order)
{
    CloudView view;
    view.Payload.Version = order.Version;
    Groups groups;
    QSet<QString> taken;
    for (const auto& version : state.Versions) {
        const QString key = KeyOf(version.Kind, version.Slot);
        groups[key].append(&version);
        taken.insert(key);
    }
    view.Payload.Endpoints =
        Arrange(ShowList<Endpoints::EndpointConfig>(EndpointKind, groups, otherSuffix, taken, view), order.Endpoints);
    auto identities = ShowList<Credentials::IdentityCredential>(IdentityKind, groups, otherSuffix, taken, view);
    view.Payload.SshKeys =
        Arrange(ShowList<Credentials::SshKeyCredential>(SshKeyKind, groups, otherSuffix, taken, view), order.SshKeys);
    view.Payload.ApiKeys =
        Arrange(ShowList<Credentials::ApiKeyCredential>(ApiKeyKind, groups, otherSuffix, taken, view), order.ApiKeys);
    view.Payload.WakeOnLanTargets = Arrange(
        ShowList<Network::WakeOnLanTarget>(WakeOnLanKind, groups, otherSuffix, taken, view), order.WakeOnLanTargets);
    identities += ShowNoIp(groups, otherSuffix, taken, view);
    view.Payload.Identities = Arrange(std::move(identities), order.Identities);
    return view;
}

CloudSyncState CloudMerge::Record(const CloudSyncState& base, const QMap<QString, QStringList>& shown,
                                  const RecordHashes& shownHashes, const Backup::BackupPayload& current,
                                  const CloudSyncState& remote, const QString& device, qint64& counter)
{
    CloudSyncState state = base;
    qint64 clock = 0;
    for (const auto* versions : {&base.Versions, &remote.Versions}) {
        for (const auto& version : *versions) {
            clock = std::max(clock, version.Clock);
        }
    }
    ++clock;
    QSet<QString> replaced;
    const auto replace = [&replaced](const QString& key, const QMap<QString, QStringList>& map) {
        for (const QString& dot : map.value(key)) {
            replaced.insert(dot);
        }
    };
    const auto contents = ContentsOf(current);
    QSet<QString> present;
    QList<std::pair<QString, QString>> added;
    for (const auto& [key, content] : contents) {
        present.insert(key);
        if (shown.contains(key)) {
            if (shownHashes.value(key) == HashOfContent(content)) {
                continue;
            }
            replace(key, shown);
        }
        added.append({key, content});
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        // The account cannot be deleted: one that is not there was never
        // stored here, and stays what the others hold.
        if (!present.contains(it.key()) && !it.key().startsWith(NoIpKind + QLatin1Char('/'))) {
            replace(it.key(), shown);
        }
    }
    state.Versions.removeIf([&replaced](const CloudVersion& version) { return replaced.contains(DotOf(version)); });

    QList<CloudVersion> kept = state.Versions;
    kept += remote.Versions;
    const auto live = LiveContents(kept);
    for (const auto& [key, content] : added) {
        if (live.value(key).contains(HashOfContent(content))) {
            // Held already as it is: taken, not written again.
            continue;
        }
        const auto slash = key.indexOf(QLatin1Char('/'));
        CloudVersion version{device, ++counter, clock, key.left(slash), key.mid(slash + 1), content};
        state.Versions.append(std::move(version));
    }
    if (counter > 0) {
        state.Context.insert(device, std::max(state.Context.value(device, 0), counter));
    }
    std::sort(state.Versions.begin(), state.Versions.end(), ByDot);
    return state;
}

CloudSyncState CloudMerge::Replacing(const Backup::BackupPayload& current, const CloudSyncState& remote,
                                     const CloudSyncState& base, const QString& device, qint64& counter)
{
    CloudSyncState state = Record({}, {}, {}, current, remote, device, counter);
    QSet<std::pair<QString, QString>> held;
    for (const auto& [key, content] : ContentsOf(current)) {
        held.insert({key, HashOfContent(content)});
    }
    QSet<QString> taken;
    for (const auto& version : remote.Versions) {
        const std::pair<QString, QString> entry{KeyOf(version.Kind, version.Slot), HashOfContent(version.Content)};
        if (held.contains(entry) && !taken.contains(entry.first)) {
            taken.insert(entry.first);
            state.Versions.append(version);
        }
    }
    state.Context = Join(Join(state, remote), base).Context;
    std::sort(state.Versions.begin(), state.Versions.end(), ByDot);
    return state;
}

CloudSyncState CloudMerge::FromPlain(const Backup::BackupPayload& payload, const QString& device)
{
    CloudSyncState state;
    qint64 counter = 0;
    for (const auto& [key, content] : ContentsOf(payload)) {
        const auto slash = key.indexOf(QLatin1Char('/'));
        state.Versions.append(CloudVersion{device, ++counter, 0, key.left(slash), key.mid(slash + 1), content});
    }
    if (counter > 0) {
        state.Context.insert(device, counter);
    }
    std::sort(state.Versions.begin(), state.Versions.end(), ByDot);
    return state;
}

RecordHashes CloudMerge::HashesOf(const Backup::BackupPayload& payload)
{
    RecordHashes hashes;
    for (const auto& [key, content] : ContentsOf(payload)) {
        hashes.insert(key, HashOfContent(content));
    }
    return hashes;
}

QString CloudMerge::HashOf(const CloudSyncState& state) { return Sha256(Json::ToJsonText(state)).left(32); }

bool CloudMerge::IsWellFormed(const CloudSyncState& state)
{
    QSet<QString> dots;
    for (const auto& version : state.Versions) {
        if (version.Device.isEmpty() || version.Counter <= 0 || !Covered(state.Context, version) ||
            dots.contains(DotOf(version))) {
            return false;
        }
        dots.insert(DotOf(version));
        if (version.Kind == NoIpKind) {
            if (!NoIpFields.contains(version.Slot)) {
                return false;
            }
            continue;
        }
        const QUuid slot = QUuid::fromString(version.Slot);
        if (slot.isNull() || IdText(slot) != version.Slot) {
            return false;
        }
        const auto idOf = [&version]<typename Record>(Json::Tag<Record>) -> std::optional<QUuid> {
            const auto parsed = Parse<Record>(version.Content);
            if (!parsed) {
                return std::nullopt;
            }
            if constexpr (std::is_same_v<Record, EndpointContent>) {
                return parsed->Endpoint.Id;
            } else {
                return parsed->Id;
            }
        };
        std::optional<QUuid> id;
        if (version.Kind == EndpointKind) {
            id = idOf(Json::Tag<EndpointContent>{});
        } else if (version.Kind == IdentityKind) {
            id = idOf(Json::Tag<Credentials::IdentityCredential>{});
        } else if (version.Kind == SshKeyKind) {
            id = idOf(Json::Tag<Credentials::SshKeyCredential>{});
        } else if (version.Kind == ApiKeyKind) {
            id = idOf(Json::Tag<Credentials::ApiKeyCredential>{});
        } else if (version.Kind == WakeOnLanKind) {
            id = idOf(Json::Tag<Network::WakeOnLanTarget>{});
        }
        if (id != slot) {
            return false;
        }
    }
    return true;
}

} // namespace Tollgard::Core::Sync
