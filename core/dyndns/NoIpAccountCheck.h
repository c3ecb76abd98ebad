#pragma once

#include "core/common/UserText.h"
#include "core/dyndns/NoIpCredentials.h"

#include <QString>

#include <optional>

namespace Tollgard::Core::DynDns {

// The No-IP account's fields, in the order the page shows them.
enum class NoIpField { UserName, Password, HostName };

// Why the No-IP page would not have saved an account.
enum class NoIpAccountProblem {
    // Empty or spaces only (the page trims the names; a password of spaces
    // only is no password).
    Blank,
    // Basic authentication joins user and password with ':', so a user name
    // holding one would be split at the wrong place.
    ColonInUserName,
    // A line break, a NUL or the like: the values go into a header and a
    // query.
    ControlCharacter,
};

struct NoIpAccountFault {
    NoIpAccountProblem Problem = NoIpAccountProblem::Blank;
    NoIpField Field = NoIpField::UserName;

    bool operator==(const NoIpAccountFault&) const = default;
};

// The first field holding a control character (ControlCharacters::In).
std::optional<NoIpField> FieldWithControlCharacter(const NoIpCredentials& account);

// The page's rules, for the page, the backup import and the cloud merge:
// blanks first, then the ':' in the user name, then control characters.
std::optional<NoIpAccountFault> FaultIn(const NoIpCredentials& account);

// A field's name in a sentence ("user name", "password", "host name").
QString FieldName(NoIpField field);

// Why a stored account was not sent: for the log, and by key for the page.
QString ControlCharacterAtUse(NoIpField field);
UserText ControlCharacterStatement(NoIpField field);

} // namespace Tollgard::Core::DynDns
