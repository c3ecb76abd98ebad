#pragma once

#include "core/async/CancellationToken.h"
#include "core/host/HostPowerAction.h"
#include "core/ssh/SshClient.h"
#include "core/ssh/SshEndpointOperations.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Host {

// The exit status with which the Linux power command says that the account
// is not root and cannot use sudo without a password (sudo's own text, or
// that there is no sudo, on standard error).
inline constexpr int PowerNeedsPrivilegeStatus = 97;

// Runs the power command of a host of any kind (Linux, Backup Server node,
// Windows, ESXi). Its standard output when it exits with 0. A host that goes
// down takes the connection with it, often before the exit status leaves:
// a connection lost after the command was sent, or a command ended by a
// signal without a status, reports that the host is going down (as the
// result's data). Any other status fails with the host's reason; with
// `privilegeStatus`, PowerNeedsPrivilegeStatus says what the account lacks.
QCoro::Task<QString> RunPowerCommandAsync(Ssh::SshClient& client, QString command, HostPowerAction action,
                                          bool privilegeStatus, Async::CancellationToken token);

// RunPowerCommandAsync as the whole work of a connection.
Ssh::SshEndpointOperations::Work<QString> PowerWork(QString command, HostPowerAction action, bool privilegeStatus);

} // namespace Tollgard::Core::Host
