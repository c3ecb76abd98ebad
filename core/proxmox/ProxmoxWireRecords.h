#pragma once

// The replies of the Proxmox VE and Proxmox Backup Server REST APIs as they
// arrive: one envelope per reply (its "data" member) and the records inside.
// They are read by ProxmoxJsonContext and mapped into the domain records by
// the Map* functions of this folder. Members are in wire order; the JSON key
// of each is in ProxmoxJsonContext.cpp.
//
// A member the reply lacks (or sends as null) stays absent. Required texts are
// plain QString: a reply without them, or with null there, does not read.

#include "core/json/ParsedJsonValue.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

using Json::CompactJsonText;
using Json::JsonKind;
using Json::ParsedJsonValue;
using Json::ParseJsonValue;
using Json::PrettyPrintJson;

// ---- Nodes, node status and version ----

struct ProxmoxNodeRaw {
    QString Node; // required
    std::optional<QString> Status;
    std::optional<double> Cpu;
    std::optional<int32_t> MaxCpu;
    std::optional<int64_t> Mem;
    std::optional<int64_t> MaxMem;
    std::optional<int64_t> Uptime;

    bool operator==(const ProxmoxNodeRaw&) const = default;
};

struct ProxmoxNodesResponse {
    std::optional<QList<ProxmoxNodeRaw>> Data;

    bool operator==(const ProxmoxNodesResponse&) const = default;
};

struct ProxmoxMemoryRaw {
    std::optional<int64_t> Used;
    std::optional<int64_t> Total;

    bool operator==(const ProxmoxMemoryRaw&) const = default;
};

struct ProxmoxSwapRaw {
    std::optional<int64_t> Used;
    std::optional<int64_t> Total;

    bool operator==(const ProxmoxSwapRaw&) const = default;
};

struct ProxmoxCpuInfoRaw {
    std::optional<int32_t> Cpus;

    bool operator==(const ProxmoxCpuInfoRaw&) const = default;
};

struct ProxmoxStatusRaw {
    std::optional<double> Cpu;
    std::optional<ProxmoxMemoryRaw> Memory;
    std::optional<ProxmoxSwapRaw> Swap;
    std::optional<int64_t> Uptime;
    // Proxmox VE sends texts ("0.52"), the Backup Server numbers.
    std::optional<QList<ParsedJsonValue>> LoadAverage;
    std::optional<ProxmoxCpuInfoRaw> CpuInfo;
    std::optional<QString> PveVersion;
    std::optional<double> Wait;

    bool operator==(const ProxmoxStatusRaw&) const = default;
};

struct ProxmoxStatusResponse {
    std::optional<ProxmoxStatusRaw> Data;

    bool operator==(const ProxmoxStatusResponse&) const = default;
};

// One entry of a Proxmox VE cluster's status: the cluster itself (type
// "cluster") or one of its members (type "node"). A standalone server lists
// itself alone. The server sends its flags as 0 and 1.
struct ProxmoxClusterStatusEntryRaw {
    std::optional<QString> Type;
    std::optional<QString> Name;
    ParsedJsonValue Local; // the member that answered this request
    ParsedJsonValue Online;
    std::optional<QString> Ip; // the member's cluster address

    bool operator==(const ProxmoxClusterStatusEntryRaw&) const = default;
};

struct ProxmoxClusterStatusResponse {
    std::optional<QList<ProxmoxClusterStatusEntryRaw>> Data;

    bool operator==(const ProxmoxClusterStatusResponse&) const = default;
};

struct ProxmoxVersionRaw {
    std::optional<QString> Version;
    std::optional<QString> Release;

    bool operator==(const ProxmoxVersionRaw&) const = default;
};

struct ProxmoxVersionResponse {
    std::optional<ProxmoxVersionRaw> Data;

    bool operator==(const ProxmoxVersionResponse&) const = default;
};

// ---- Storage and datastores ----

struct ProxmoxStorageRaw {
    QString Storage; // required
    std::optional<int64_t> Used;
    std::optional<int64_t> Total;
    std::optional<int32_t> Active;

    bool operator==(const ProxmoxStorageRaw&) const = default;
};

struct ProxmoxStorageResponse {
    std::optional<QList<ProxmoxStorageRaw>> Data;

    bool operator==(const ProxmoxStorageResponse&) const = default;
};

struct PbsDatastoreRaw {
    QString Store; // required

    bool operator==(const PbsDatastoreRaw&) const = default;
};

struct PbsDatastoresResponse {
    std::optional<QList<PbsDatastoreRaw>> Data;

    bool operator==(const PbsDatastoresResponse&) const = default;
};

struct PbsDatastoreStatusRaw {
    std::optional<int64_t> Total;
    std::optional<int64_t> Used;
    std::optional<int64_t> Avail;

    bool operator==(const PbsDatastoreStatusRaw&) const = default;
};

struct PbsDatastoreStatusResponse {
    std::optional<PbsDatastoreStatusRaw> Data;

    bool operator==(const PbsDatastoreStatusResponse&) const = default;
};

// ---- Tasks ----

struct ProxmoxTaskRaw {
    QString Upid; // required
    std::optional<QString> Id;
    std::optional<QString> Type;
    std::optional<QString> User;
    std::optional<QString> Status; // absent while the task runs
    int64_t StartTime = 0;         // Unix seconds; 0 when missing
    std::optional<int64_t> EndTime;

    bool operator==(const ProxmoxTaskRaw&) const = default;
};

struct ProxmoxTasksResponse {
    std::optional<QList<ProxmoxTaskRaw>> Data;

    bool operator==(const ProxmoxTasksResponse&) const = default;
};

// GET nodes/{node}/tasks/{upid}/status: "running" or "stopped", and once
// stopped the exit status ("OK", "WARNINGS: n", or the task's error text).
struct ProxmoxTaskStatusRaw {
    std::optional<QString> Status;
    std::optional<QString> ExitStatus;

    bool operator==(const ProxmoxTaskStatusRaw&) const = default;
};

struct ProxmoxTaskStatusResponse {
    std::optional<ProxmoxTaskStatusRaw> Data;

    bool operator==(const ProxmoxTaskStatusResponse&) const = default;
};

struct ProxmoxTaskLogLineRaw {
    std::optional<QString> Text;

    bool operator==(const ProxmoxTaskLogLineRaw&) const = default;
};

struct ProxmoxTaskLogResponse {
    std::optional<QList<ProxmoxTaskLogLineRaw>> Data;

    bool operator==(const ProxmoxTaskLogResponse&) const = default;
};

// ---- Disks and SMART ----

// A partition nested in its disk's entry (the Backup Server's shape).
struct ProxmoxDiskPartitionRaw {
    std::optional<QString> DevPath;
    std::optional<QString> Name;
    std::optional<int64_t> Size;
    std::optional<QString> Filesystem;
    std::optional<QString> Used;
    ParsedJsonValue Mounted;

    bool operator==(const ProxmoxDiskPartitionRaw&) const = default;
};

// One entry of a disk list: a disk, or on Proxmox VE also a partition entry
// of its own that names its disk in Parent.
struct ProxmoxDiskRaw {
    QString DevPath; // required
    std::optional<QString> Model;
    std::optional<QString> Vendor;
    std::optional<QString> Serial;
    std::optional<int64_t> Size;
    std::optional<QString> HealthPve;
    std::optional<QString> HealthPbs;
    std::optional<QString> TypePve;
    std::optional<QString> TypePbs;
    ParsedJsonValue Rpm;
    ParsedJsonValue Wearout;
    std::optional<QString> Used;
    ParsedJsonValue Gpt;
    ParsedJsonValue Mounted;
    std::optional<QString> Parent;
    std::optional<QList<ProxmoxDiskPartitionRaw>> Partitions;

    bool operator==(const ProxmoxDiskRaw&) const = default;
};

struct ProxmoxDisksResponse {
    std::optional<QList<ProxmoxDiskRaw>> Data;

    bool operator==(const ProxmoxDisksResponse&) const = default;
};

struct ProxmoxSmartAttributeRaw {
    std::optional<QString> Name;
    ParsedJsonValue Value;
    ParsedJsonValue Worst;
    ParsedJsonValue Threshold;
    ParsedJsonValue Raw;
    std::optional<QString> Fail;

    bool operator==(const ProxmoxSmartAttributeRaw&) const = default;
};

struct ProxmoxDiskSmartRaw {
    std::optional<QString> Health;
    std::optional<QString> Type;
    std::optional<QList<ProxmoxSmartAttributeRaw>> Attributes;
    std::optional<QString> Text;

    bool operator==(const ProxmoxDiskSmartRaw&) const = default;
};

struct ProxmoxDiskSmartResponse {
    std::optional<ProxmoxDiskSmartRaw> Data;

    bool operator==(const ProxmoxDiskSmartResponse&) const = default;
};

// ---- Guests ----

struct ProxmoxGuestRaw {
    int32_t VmId = 0; // 0 when missing
    std::optional<QString> Name;
    std::optional<QString> Status;

    bool operator==(const ProxmoxGuestRaw&) const = default;
};

struct ProxmoxGuestsResponse {
    std::optional<QList<ProxmoxGuestRaw>> Data;

    bool operator==(const ProxmoxGuestsResponse&) const = default;
};

struct ProxmoxGuestStatusRaw {
    std::optional<QString> Status;
    std::optional<QString> Name;
    std::optional<int64_t> Uptime;
    std::optional<double> Cpu;
    std::optional<int32_t> Cpus;
    std::optional<int64_t> Mem;
    std::optional<int64_t> MaxMem;
    std::optional<int64_t> Swap;
    std::optional<int64_t> MaxSwap;
    std::optional<int64_t> Disk;
    std::optional<int64_t> MaxDisk;

    bool operator==(const ProxmoxGuestStatusRaw&) const = default;
};

struct ProxmoxGuestStatusResponse {
    std::optional<ProxmoxGuestStatusRaw> Data;

    bool operator==(const ProxmoxGuestStatusResponse&) const = default;
};

struct ProxmoxLxcInterfaceRaw {
    std::optional<QString> Name;
    std::optional<QString> Inet;

    bool operator==(const ProxmoxLxcInterfaceRaw&) const = default;
};

struct ProxmoxLxcInterfacesResponse {
    std::optional<QList<ProxmoxLxcInterfaceRaw>> Data;

    bool operator==(const ProxmoxLxcInterfacesResponse&) const = default;
};

struct ProxmoxQemuAgentIpAddressRaw {
    std::optional<QString> IpAddress;
    std::optional<QString> IpAddressType;

    bool operator==(const ProxmoxQemuAgentIpAddressRaw&) const = default;
};

struct ProxmoxQemuAgentInterfaceRaw {
    std::optional<QString> Name;
    std::optional<QList<ProxmoxQemuAgentIpAddressRaw>> IpAddresses;

    bool operator==(const ProxmoxQemuAgentInterfaceRaw&) const = default;
};

// What the guest agent answered in place of a result: it does not support
// the command, or it is not running.
struct ProxmoxQemuAgentErrorRaw {
    std::optional<QString> Class;
    std::optional<QString> Desc;

    bool operator==(const ProxmoxQemuAgentErrorRaw&) const = default;
};

// The agent's reply: "result" holds either its interfaces or, when the agent
// refused, an object with its error ({"error":{"class":...,"desc":...}}).
struct ProxmoxQemuAgentNetworkResult {
    std::optional<QList<ProxmoxQemuAgentInterfaceRaw>> Result;
    std::optional<ProxmoxQemuAgentErrorRaw> Error;

    bool operator==(const ProxmoxQemuAgentNetworkResult&) const = default;
};

struct ProxmoxQemuAgentNetworkResponse {
    std::optional<ProxmoxQemuAgentNetworkResult> Data;

    bool operator==(const ProxmoxQemuAgentNetworkResponse&) const = default;
};

// The whole configuration object of a guest, kept as received.
struct ProxmoxGuestConfigResponse {
    ParsedJsonValue Data;

    bool operator==(const ProxmoxGuestConfigResponse&) const = default;
};

struct ProxmoxNextIdResponse {
    std::optional<QString> Data;

    bool operator==(const ProxmoxNextIdResponse&) const = default;
};

// ---- Console proxies ----

struct ProxmoxVncProxyRaw {
    ParsedJsonValue Port; // a number or a text holding one; see ReadConsolePort
    std::optional<QString> Ticket;
    std::optional<QString> Cert;

    bool operator==(const ProxmoxVncProxyRaw&) const = default;
};

struct ProxmoxVncProxyResponse {
    std::optional<ProxmoxVncProxyRaw> Data;

    bool operator==(const ProxmoxVncProxyResponse&) const = default;
};

struct ProxmoxTermProxyRaw {
    ParsedJsonValue Port;
    std::optional<QString> Ticket;
    std::optional<QString> User;

    bool operator==(const ProxmoxTermProxyRaw&) const = default;
};

struct ProxmoxTermProxyResponse {
    std::optional<ProxmoxTermProxyRaw> Data;

    bool operator==(const ProxmoxTermProxyResponse&) const = default;
};

// ---- Login ticket and started actions ----

struct ProxmoxTicketRaw {
    std::optional<QString> Ticket;
    std::optional<QString> CsrfPreventionToken;
    std::optional<QString> Username;

    bool operator==(const ProxmoxTicketRaw&) const = default;
};

struct ProxmoxTicketResponse {
    std::optional<ProxmoxTicketRaw> Data;

    bool operator==(const ProxmoxTicketResponse&) const = default;
};

// The task identifier (UPID) of an action the server started.
struct ProxmoxUpidResponse {
    std::optional<QString> Data;

    bool operator==(const ProxmoxUpidResponse&) const = default;
};

} // namespace Tollgard::Core::Proxmox
