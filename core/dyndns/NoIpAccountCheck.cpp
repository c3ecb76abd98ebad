#include "core/dyndns/NoIpAccountCheck.h"

#include "core/common/ControlCharacters.h"

namespace Tollgard::Core::DynDns {

std::optional<NoIpField> FieldWithControlCharacter(const NoIpCredentials& account)
{
    if (ControlCharacters::In(account.Username)) {
        return NoIpField::UserName;
    }
    if (ControlCharacters::In(account.Password)) {
        return NoIpField::Password;
    }
    if (ControlCharacters::In(account.Hostname)) {
        return NoIpField::HostName;
    }
    return std::nullopt;
}

std::optional<NoIpAccountFault> FaultIn(const NoIpCredentials& account)
{
    if (account.Username.trimmed().isEmpty()) {
        return NoIpAccountFault{NoIpAccountProblem::Blank, NoIpField::UserName};
    }
    if (account.Password.trimmed().isEmpty()) {
        return NoIpAccountFault{NoIpAccountProblem::Blank, NoIpField::Password};
    }
    if (account.Hostname.trimmed().isEmpty()) {
        return NoIpAccountFault{NoIpAccountProblem::Blank, NoIpField::HostName};
    }
    if (account.Username.contains(QLatin1Char(':'))) {
        return NoIpAccountFault{NoIpAccountProblem::ColonInUserName, NoIpField::UserName};
    }
    if (const auto field = FieldWithControlCharacter(account)) {
        return NoIpAccountFault{NoIpAccountProblem::ControlCharacter, *field};
    }
    return std::nullopt;
}

QString FieldName(NoIpField field)
{
    switch (field) {
    case NoIpField::UserName:
        return QStringLiteral("user name");
    case NoIpField::Password:
        return QStringLiteral("password");
    case NoIpField::HostName:
        break;
    }
    return QStringLiteral("host name");
}

QString ControlCharacterAtUse(NoIpField field)
{
    return QStringLiteral("The %1 of the No-IP account contains a control character (a line break, a tab or the "
                          "like), so nothing was sent. Remove it on the No-IP page.")
        .arg(FieldName(field));
}

UserText ControlCharacterStatement(NoIpField field)
{
    switch (field) {
    case NoIpField::UserName:
        return UserText::Of("noIp.controlCharacter.userName");
    case NoIpField::Password:
        return UserText::Of("noIp.controlCharacter.password");
    case NoIpField::HostName:
        break;
    }
    return UserText::Of("noIp.controlCharacter.hostName");
}

} // namespace Tollgard::Core::DynDns
