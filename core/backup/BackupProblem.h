#pragma once

#include <QString>

#include <cstdint>

namespace Tollgard::Core::Backup {

// A value in the content of a backup (a file or a cloud copy) that no editor
// of this application would have stored. Such content is refused whole,
// before any store is touched.
struct BackupProblem {
    enum class Reason : std::int32_t {
        // A line break, a tab, a NUL or the like, in a value that reaches a
        // header, a form, an XML body, a command line or a path, or in a name.
        ControlCharacter = 0,
        // Outside what the editors offer: an unknown kind or sign-in method,
        // an interval outside the stepper's range, a MAC or broadcast
        // address that is none, a blank No-IP field.
        NotAccepted = 1,
        // Written by a version of the application that this one cannot read.
        Version = 2,
    };
    enum class Record : std::int32_t {
        Backup = 0,
        Endpoint = 1,
        Identity = 2,
        SshKey = 3,
        ApiKey = 4,
        WakeOnLanTarget = 5,
        NoIpAccount = 6,
    };
    enum class Field : std::int32_t {
        Version = 0,
        Name = 1,
        Kind = 2,
        Address = 3,
        UserName = 4,
        ApiToken = 5,
        Password = 6,
        SignInMethod = 7,
        RefreshInterval = 8,
        MacAddress = 9,
        BroadcastAddress = 10,
        Port = 11,
        HostName = 12,
    };

    Reason Why = Reason::NotAccepted;
    Record Kind = Record::Backup;
    // The record's name as stored (empty for the backup and the No-IP
    // account), or the backup's version as text.
    QString Name;
    Field Where = Field::Version;

    bool operator==(const BackupProblem&) const = default;
};

} // namespace Tollgard::Core::Backup
