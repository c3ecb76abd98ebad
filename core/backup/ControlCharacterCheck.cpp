#include "core/backup/ControlCharacterCheck.h"

#include "core/common/ControlCharacters.h"
#include "core/credentials/StoredValueCheck.h"
#include "core/dyndns/NoIpAccountCheck.h"
#include "core/endpoints/EndpointRules.h"
#include "core/network/WakeOnLanTargetCheck.h"

namespace Tollgard::Core::Backup {

namespace {

using Field = BackupProblem::Field;
using Reason = BackupProblem::Reason;
using Record = BackupProblem::Record;

Field FieldOf(Endpoints::CheckedField field)
{
    switch (field) {
    case Endpoints::CheckedField::Address:
        return Field::Address;
    case Endpoints::CheckedField::UserName:
        return Field::UserName;
    case Endpoints::CheckedField::ApiToken:
        return Field::ApiToken;
    case Endpoints::CheckedField::Password:
        break;
    }
    return Field::Password;
}

Field FieldOf(DynDns::NoIpField field)
{
    switch (field) {
    case DynDns::NoIpField::UserName:
        return Field::UserName;
    case DynDns::NoIpField::Password:
        return Field::Password;
    case DynDns::NoIpField::HostName:
        break;
    }
    return Field::HostName;
}

Field FieldOf(Network::WakeOnLanField field)
{
    switch (field) {
    case Network::WakeOnLanField::Name:
        return Field::Name;
    case Network::WakeOnLanField::MacAddress:
        return Field::MacAddress;
    case Network::WakeOnLanField::BroadcastAddress:
        return Field::BroadcastAddress;
    case Network::WakeOnLanField::Port:
        break;
    }
    return Field::Port;
}

std::optional<BackupProblem> ProblemIn(const Endpoints::EndpointConfig& endpoint)
{
    const auto problem = [&endpoint](Reason why, Field where) {
        return BackupProblem{why, Record::Endpoint, endpoint.DisplayName, where};
    };
    if (ControlCharacters::In(endpoint.DisplayName)) {
        return problem(Reason::ControlCharacter, Field::Name);
    }
    if (const auto field = Endpoints::FieldWithControlCharacter(endpoint)) {
        return problem(Reason::ControlCharacter, FieldOf(*field));
    }
    if (!Endpoints::IsKnownType(endpoint.Type)) {
        return problem(Reason::NotAccepted, Field::Kind);
    }
    if (!Endpoints::IsKnownMethod(endpoint.Auth.Method)) {
        return problem(Reason::NotAccepted, Field::SignInMethod);
    }
    if (!Endpoints::IsRefreshInRange(endpoint.RefreshIntervalSeconds)) {
        return problem(Reason::NotAccepted, Field::RefreshInterval);
    }
    return std::nullopt;
}

// A stored credential: a control character in its name, or in a field the
// credential check refuses at use.
template<typename Credential>
std::optional<BackupProblem> ProblemIn(const Credential& credential, Record kind)
{
    if (ControlCharacters::In(credential.Name)) {
        return BackupProblem{Reason::ControlCharacter, kind, credential.Name, Field::Name};
    }
    if constexpr (requires { Credentials::FieldWithControlCharacter(credential); }) {
        if (const auto field = Credentials::FieldWithControlCharacter(credential)) {
            return BackupProblem{Reason::ControlCharacter, kind, credential.Name, FieldOf(*field)};
        }
    }
    return std::nullopt;
}

std::optional<BackupProblem> ProblemIn(const Network::WakeOnLanTarget& target)
{
    if (const auto field = Network::FieldNotAccepted(target)) {
        const bool control = *field == Network::WakeOnLanField::Name && !target.Name.trimmed().isEmpty();
        return BackupProblem{control ? Reason::ControlCharacter : Reason::NotAccepted, Record::WakeOnLanTarget,
                             target.Name, FieldOf(*field)};
    }
    return std::nullopt;
}

std::optional<BackupProblem> ProblemIn(const DynDns::NoIpCredentials& account)
{
    if (const auto fault = DynDns::FaultIn(account)) {
        const Reason why = fault->Problem == DynDns::NoIpAccountProblem::ControlCharacter ? Reason::ControlCharacter
                                                                                          : Reason::NotAccepted;
        return BackupProblem{why, Record::NoIpAccount, {}, FieldOf(fault->Field)};
    }
    return std::nullopt;
}

template<typename Item, typename Check>
std::optional<BackupProblem> FirstIn(const QList<Item>& items, Check check)
{
    for (const Item& item : items) {
        if (auto problem = check(item)) {
            return problem;
        }
    }
    return std::nullopt;
}

QString FieldName(Field field)
{
    switch (field) {
    case Field::Version:
        return QStringLiteral("version");
    case Field::Name:
        return QStringLiteral("name");
    case Field::Kind:
        return QStringLiteral("kind");
    case Field::Address:
        return QStringLiteral("address");
    case Field::UserName:
        return QStringLiteral("user name");
    case Field::ApiToken:
        return QStringLiteral("API token");
    case Field::Password:
        return QStringLiteral("password");
    case Field::SignInMethod:
        return QStringLiteral("sign-in method");
    case Field::RefreshInterval:
        return QStringLiteral("refresh interval");
    case Field::MacAddress:
        return QStringLiteral("MAC address");
    case Field::BroadcastAddress:
        return QStringLiteral("broadcast address");
    case Field::Port:
        return QStringLiteral("port");
    case Field::HostName:
        break;
    }
    return QStringLiteral("host name");
}

// "the user name of \"nas\"", "the password of the No-IP account".
QString Where(const BackupProblem& problem)
{
    if (problem.Kind == Record::NoIpAccount) {
        return QStringLiteral("the %1 of the No-IP account").arg(FieldName(problem.Where));
    }
    return QStringLiteral("the %1 of \"%2\"").arg(FieldName(problem.Where), problem.Name);
}

QString Reasoned(const QString& opening, const BackupProblem& problem)
{
    switch (problem.Why) {
    case Reason::ControlCharacter:
        return opening + QStringLiteral(": %1 contains a control character (a line break, a tab or the like). Nothing "
                                        "was changed.")
                             .arg(Where(problem));
    case Reason::NotAccepted:
        return opening +
               QStringLiteral(": %1 is not a value this application accepts. Nothing was changed.").arg(Where(problem));
    case Reason::Version:
        break;
    }
    return opening + QStringLiteral(": it is of version %1, which this version of the application cannot read. "
                                    "Nothing was changed.")
                         .arg(problem.Name);
}

} // namespace

std::optional<BackupProblem> RecordProblemIn(const BackupPayload& payload)
{
    if (payload.Version < OldestReadVersion || payload.Version > NewestReadVersion) {
        return BackupProblem{Reason::Version, Record::Backup, QString::number(payload.Version), Field::Version};
    }
    const auto endpoint = [](const Endpoints::EndpointConfig& e) { return ProblemIn(e); };
    const auto identity = [](const Credentials::IdentityCredential& c) { return ProblemIn(c, Record::Identity); };
    const auto sshKey = [](const Credentials::SshKeyCredential& c) { return ProblemIn(c, Record::SshKey); };
    const auto apiKey = [](const Credentials::ApiKeyCredential& c) { return ProblemIn(c, Record::ApiKey); };
    const auto target = [](const Network::WakeOnLanTarget& t) { return ProblemIn(t); };
    if (auto problem = FirstIn(payload.Endpoints, endpoint)) {
        return problem;
    }
    if (auto problem = FirstIn(payload.Identities, identity)) {
        return problem;
    }
    if (auto problem = FirstIn(payload.SshKeys, sshKey)) {
        return problem;
    }
    if (auto problem = FirstIn(payload.ApiKeys, apiKey)) {
        return problem;
    }
    if (auto problem = FirstIn(payload.WakeOnLanTargets, target)) {
        return problem;
    }
    if (payload.NoIpCredentials) {
        return ProblemIn(*payload.NoIpCredentials);
    }
    return std::nullopt;
}

QString ImportRefused(const BackupProblem& problem)
{
    return Reasoned(QStringLiteral("The backup was not imported"), problem);
}

QString CloudRefused(const BackupProblem& problem)
{
    return Reasoned(QStringLiteral("The cloud copy was not merged"), problem);
}

} // namespace Tollgard::Core::Backup
