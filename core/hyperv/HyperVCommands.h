#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>

#include <cstdint>

// The PowerShell commands that act on one Hyper-V virtual machine by its id,
// and on every running machine of a host (the Windows host's shut-down).
//
// Each action script is a fixed opening text, the VM's id as a single-quoted
// literal and the action's fixed text; the whole script is sent
// Base64-encoded (see PowerShell.h).
namespace Tollgard::Core::HyperV {

enum class HyperVVmAction : std::int32_t {
    Start = 0,
    // An orderly shut-down through the guest's integration services.
    Shutdown = 1,
    // Turning the machine off.
    Stop = 2,
    Reboot = 3,
};

// What an action that ended well did.
enum class HyperVActionOutcome : std::int32_t {
    Done = 0,
    // A reboot the guest took no orderly restart for: the machine was reset,
    // as by its reset button.
    HardReset = 1,
};

// The state word that Hyper-V gives a running VM, exactly as the state
// command prints it.
inline constexpr const char* HyperVRunningState = "Running";

namespace HyperVCommands {

// What a reboot prints when the guest took no orderly restart and the
// machine was reset instead.
inline constexpr const char* ResetMarker = "reset";
// What an action script raises when no machine, or more than one, has the id.
inline constexpr const char* NoSuchVmMarker = "tollgard:no-such-vm";

// The script of an action on the VM with id `vmId`. Fails on the host, with
// the reason on standard error, when no VM has that id or the action fails.
// An action outside 0..3 raises ArgumentOutOfRangeError.
QString ActionScript(const QUuid& vmId, HyperVVmAction action);

// ActionScript as the command line to run over SSH.
QString ActionCommand(const QUuid& vmId, HyperVVmAction action);

// Prints the names of the running VMs as a JSON array of texts, UTF-8;
// fails (status 1, reason on standard error) on a host without Hyper-V.
QString RunningVmListCommand();

// Shuts every running VM down, all at once, and waits until they have
// stopped or `bound` has passed.
QString ShutdownRunningVmsCommand(std::chrono::seconds bound);

} // namespace HyperVCommands

} // namespace Tollgard::Core::HyperV
