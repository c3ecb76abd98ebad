#pragma once

#include <QLatin1StringView>

namespace Tollgard::Core::Proxmox {

// Fixed words of the Proxmox APIs that several parts of the system compare
// replies with. Each is one constant so every comparison uses the same text.

// The status of a running guest; Docker containers report the same word.
inline constexpr QLatin1StringView GuestRunningStatus{"running"};

// What the servers write where a value is unknown (a disk's vendor, ...); the
// Docker listing shows the same word for a container whose image is missing.
inline constexpr QLatin1StringView UnknownValuePlaceholder{"unknown"};

// The status of a task that ended without error, on both servers; the
// terminal proxy answers its handshake with the same word.
inline constexpr QLatin1StringView TaskSuccessWord{"OK"};
// The status of a task that has ended, whatever its outcome.
inline constexpr QLatin1StringView TaskStoppedWord{"stopped"};
// Opens the exit status of a task that ended well but warned ("WARNINGS: 2").
inline constexpr QLatin1StringView TaskWarningsPrefix{"WARNINGS"};

// The first field of every task identifier (UPID).
inline constexpr QLatin1StringView UpidMarker{"UPID"};

// The type of a partition entry in a Proxmox VE disk list.
inline constexpr QLatin1StringView PartitionTypeWord{"partition"};

// What the servers print for a SMART attribute that never failed; also the
// separator of the version text.
inline constexpr QLatin1StringView NeverFailedMarker{"-"};

// A node of the node list that is up.
inline constexpr QLatin1StringView NodeOnlineStatus{"online"};

// The type of a cluster-status entry that is one member (the other is the
// cluster itself).
inline constexpr QLatin1StringView ClusterNodeEntryType{"node"};

} // namespace Tollgard::Core::Proxmox
