#pragma once

#include "core/host/HostPowerAction.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Tollgard::Core::Host {

// The system's fixed texts of host statistics, processes and power actions.
struct HostTexts {
    static QString UptimeOutOfRange() { return QStringLiteral("The host reported an uptime that is out of range."); }
    static QString WrongSectionCount(qsizetype found)
    {
        return QStringLiteral("The statistics output had %1 sections instead of the 12 expected.").arg(found);
    }
    static QString NoStatistics() { return QStringLiteral("The host printed no statistics."); }

    // A power command whose connection closed before its exit status came.
    static QString HostGoingDown(HostPowerAction action)
    {
        return action == HostPowerAction::Restart
                   ? QStringLiteral("The host is restarting: the connection closed after the restart command was sent.")
                   : QStringLiteral(
                         "The host is shutting down: the connection closed after the shutdown command was sent.");
    }
    // A Linux account that is not root and has no password-less sudo; the
    // host's own words (sudo's message) follow in brackets.
    static QString PowerNeedsPrivilege(HostPowerAction action, const QString& hostText)
    {
        const QString what =
            action == HostPowerAction::Restart
                ? QStringLiteral("Restarting the host needs root, or sudo without a password for reboot")
                : QStringLiteral("Shutting down the host needs root, or sudo without a password for poweroff");
        return what +
               (hostText.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + hostText + QStringLiteral(")."));
    }

    // The Linux process list when neither ps nor /proc served; the host's
    // reason follows.
    static QString ProcessListFailed(const QString& reason)
    {
        return QStringLiteral("The process list could not be read: ") + reason;
    }

    // A kill the host refused: the process is there, the account may not end it.
    static QString KillRefused(std::int32_t pid)
    {
        return QStringLiteral("The account may not end process %1.").arg(pid);
    }
    // A kill of an id no process has (any more).
    static QString NoSuchProcess(std::int32_t pid) { return QStringLiteral("No process has the id %1.").arg(pid); }

    // Readings of a Windows host that its script could not take, named by
    // what they come from.
    static QString UnavailableReadings(const QStringList& sources)
    {
        return QStringLiteral("Not read from the host: ") + sources.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
};

} // namespace Tollgard::Core::Host
