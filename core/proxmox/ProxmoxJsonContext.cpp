#include "core/proxmox/ProxmoxJsonContext.h"

#include "core/json/JsonContractReader.h"
#include "core/proxmox/ProxmoxTasks.h"

#include <cmath>
#include <limits>

// The JSON key of every member, as the public Proxmox VE and Backup Server
// API documentation names the fields. Inner records come before the records
// that hold them.

namespace Tollgard::Core::Json::Wire {

using namespace Tollgard::Core::Proxmox;

// A task time: refused when outside what the system represents, so a bogus
// figure fails the read instead of reaching the mapping.
template<class T>
struct UnixSecondsSlot {
    static const char* Scalar(void* slot, const ScalarEvent& event)
    {
        if (const char* refused = Json::Wire::Slot<T>::Scalar(slot, event)) {
            return refused;
        }
        const T& value = *static_cast<const T*>(slot);
        if constexpr (std::is_same_v<T, int64_t>) {
            return IsRepresentableUnixSeconds(value) ? nullptr : OutOfRange;
        } else {
            return !value || IsRepresentableUnixSeconds(*value) ? nullptr : OutOfRange;
        }
    }
    static constexpr const char* OutOfRange = "the time lies outside the years 1 to 9999";
    static constexpr SlotOps Ops{&Scalar, Json::Wire::Slot<T>::Ops.BeginObject, Json::Wire::Slot<T>::Ops.BeginArray};
};

template<auto M>
constexpr MemberInfo UnixSecondsMember(std::string_view key)
{
    return Member<M, UnixSecondsSlot<typename MemberPointer<decltype(M)>::Type>>(key);
}

// A guest's CPU count. A container with a CPU limit reports the limit, which
// may be a fraction (1.5 CPUs); it reads as the whole CPUs that limit needs,
// rounded up, so one such container does not fail its whole status.
struct CpuCountSlot {
    using Plain = Slot<std::optional<int32_t>>;
    static const char* Scalar(void* slot, const ScalarEvent& event)
    {
        if (event.EventType != ScalarEvent::Type::Float) {
            return Plain::Scalar(slot, event);
        }
        const double whole = std::ceil(event.Float);
        if (!(whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max())) {
            return OutOfRange;
        }
        *static_cast<std::optional<int32_t>*>(slot) = static_cast<int32_t>(whole);
        return nullptr;
    }
    static constexpr const char* OutOfRange = "expected a number within the 32-bit range";
    static constexpr SlotOps Ops{&Scalar, Plain::Ops.BeginObject, Plain::Ops.BeginArray};
};

// A guest id. Proxmox VE before 8.2 sends a container's id as a numeric
// string in the container list ("vmid":"101"); digits only, within range, read
// like the number. Anything else stays refused.
struct NumericTextIdSlot {
    using Plain = Slot<int32_t>;
    static const char* Scalar(void* slot, const ScalarEvent& event)
    {
        if (event.EventType != ScalarEvent::Type::String) {
            return Plain::Scalar(slot, event);
        }
        const std::string_view text = event.Text;
        if (text.empty() || text.size() > 10) {
            return NotAnId;
        }
        int64_t value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                return NotAnId;
            }
            value = value * 10 + (c - '0');
        }
        if (value > std::numeric_limits<int32_t>::max()) {
            return NotAnId;
        }
        *static_cast<int32_t*>(slot) = static_cast<int32_t>(value);
        return nullptr;
    }
    static constexpr const char* NotAnId = "expected a number within the 32-bit range, or its digits as text";
    static constexpr SlotOps Ops{&Scalar, Plain::Ops.BeginObject, Plain::Ops.BeginArray};
};

// Every envelope reads its one member from the same key.
template<class Envelope>
struct EnvelopeContract {
    static constexpr MemberInfo Members[] = {Member<&Envelope::Data>("data")};
};

// ---- Nodes, node status and version ----

template<>
struct Contract<ProxmoxNodeRaw> {
    static constexpr MemberInfo Members[] = {
        RequiredMember<&ProxmoxNodeRaw::Node>("node"), Member<&ProxmoxNodeRaw::Status>("status"),
        Member<&ProxmoxNodeRaw::Cpu>("cpu"),           Member<&ProxmoxNodeRaw::MaxCpu>("maxcpu"),
        Member<&ProxmoxNodeRaw::Mem>("mem"),           Member<&ProxmoxNodeRaw::MaxMem>("maxmem"),
        Member<&ProxmoxNodeRaw::Uptime>("uptime"),
    };
};

template<>
struct Contract<ProxmoxMemoryRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxMemoryRaw::Used>("used"),
        Member<&ProxmoxMemoryRaw::Total>("total"),
    };
};

template<>
struct Contract<ProxmoxSwapRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxSwapRaw::Used>("used"),
        Member<&ProxmoxSwapRaw::Total>("total"),
    };
};

template<>
struct Contract<ProxmoxCpuInfoRaw> {
    static constexpr MemberInfo Members[] = {Member<&ProxmoxCpuInfoRaw::Cpus>("cpus")};
};

template<>
struct Contract<ProxmoxStatusRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxStatusRaw::Cpu>("cpu"),
        Member<&ProxmoxStatusRaw::Memory>("memory"),
        Member<&ProxmoxStatusRaw::Swap>("swap"),
        Member<&ProxmoxStatusRaw::Uptime>("uptime"),
        Member<&ProxmoxStatusRaw::LoadAverage>("loadavg"),
        Member<&ProxmoxStatusRaw::CpuInfo>("cpuinfo"),
        Member<&ProxmoxStatusRaw::PveVersion>("pveversion"),
        Member<&ProxmoxStatusRaw::Wait>("wait"),
    };
};

template<>
struct Contract<ProxmoxClusterStatusEntryRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxClusterStatusEntryRaw::Type>("type"),   Member<&ProxmoxClusterStatusEntryRaw::Name>("name"),
        Member<&ProxmoxClusterStatusEntryRaw::Local>("local"), Member<&ProxmoxClusterStatusEntryRaw::Online>("online"),
        Member<&ProxmoxClusterStatusEntryRaw::Ip>("ip"),
    };
};

template<>
struct Contract<ProxmoxVersionRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxVersionRaw::Version>("version"),
        Member<&ProxmoxVersionRaw::Release>("release"),
    };
};

// ---- Storage and datastores ----

template<>
struct Contract<ProxmoxStorageRaw> {
    static constexpr MemberInfo Members[] = {
        RequiredMember<&ProxmoxStorageRaw::Storage>("storage"),
        Member<&ProxmoxStorageRaw::Used>("used"),
        Member<&ProxmoxStorageRaw::Total>("total"),
        Member<&ProxmoxStorageRaw::Active>("active"),
    };
};

template<>
struct Contract<PbsDatastoreRaw> {
    static constexpr MemberInfo Members[] = {RequiredMember<&PbsDatastoreRaw::Store>("store")};
};

template<>
struct Contract<PbsDatastoreStatusRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&PbsDatastoreStatusRaw::Total>("total"),
        Member<&PbsDatastoreStatusRaw::Used>("used"),
        Member<&PbsDatastoreStatusRaw::Avail>("avail"),
    };
};

// ---- Tasks ----

template<>
struct Contract<ProxmoxTaskRaw> {
    static constexpr MemberInfo Members[] = {
        RequiredMember<&ProxmoxTaskRaw::Upid>("upid"),
        Member<&ProxmoxTaskRaw::Id>("id"),
        Member<&ProxmoxTaskRaw::Type>("type"),
        Member<&ProxmoxTaskRaw::User>("user"),
        Member<&ProxmoxTaskRaw::Status>("status"),
        UnixSecondsMember<&ProxmoxTaskRaw::StartTime>("starttime"),
        UnixSecondsMember<&ProxmoxTaskRaw::EndTime>("endtime"),
    };
};

template<>
struct Contract<ProxmoxTaskStatusRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxTaskStatusRaw::Status>("status"),
        Member<&ProxmoxTaskStatusRaw::ExitStatus>("exitstatus"),
    };
};

template<>
struct Contract<ProxmoxTaskLogLineRaw> {
    static constexpr MemberInfo Members[] = {Member<&ProxmoxTaskLogLineRaw::Text>("t")};
};

// ---- Disks and SMART ----

template<>
struct Contract<ProxmoxDiskPartitionRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxDiskPartitionRaw::DevPath>("devpath"),
        Member<&ProxmoxDiskPartitionRaw::Name>("name"),
        Member<&ProxmoxDiskPartitionRaw::Size>("size"),
        Member<&ProxmoxDiskPartitionRaw::Filesystem>("filesystem"),
        Member<&ProxmoxDiskPartitionRaw::Used>("used"),
        Member<&ProxmoxDiskPartitionRaw::Mounted>("mounted"),
    };
};

template<>
struct Contract<ProxmoxDiskRaw> {
    static constexpr MemberInfo Members[] = {
        RequiredMember<&ProxmoxDiskRaw::DevPath>("devpath"),
        Member<&ProxmoxDiskRaw::Model>("model"),
        Member<&ProxmoxDiskRaw::Vendor>("vendor"),
        Member<&ProxmoxDiskRaw::Serial>("serial"),
        Member<&ProxmoxDiskRaw::Size>("size"),
        Member<&ProxmoxDiskRaw::HealthPve>("health"),
        Member<&ProxmoxDiskRaw::HealthPbs>("status"),
        Member<&ProxmoxDiskRaw::TypePve>("type"),
        Member<&ProxmoxDiskRaw::TypePbs>("disk-type"),
        Member<&ProxmoxDiskRaw::Rpm>("rpm"),
        Member<&ProxmoxDiskRaw::Wearout>("wearout"),
        Member<&ProxmoxDiskRaw::Used>("used"),
        Member<&ProxmoxDiskRaw::Gpt>("gpt"),
        Member<&ProxmoxDiskRaw::Mounted>("mounted"),
        Member<&ProxmoxDiskRaw::Parent>("parent"),
        Member<&ProxmoxDiskRaw::Partitions>("partitions"),
    };
};

template<>
struct Contract<ProxmoxSmartAttributeRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxSmartAttributeRaw::Name>("name"),   Member<&ProxmoxSmartAttributeRaw::Value>("value"),
        Member<&ProxmoxSmartAttributeRaw::Worst>("worst"), Member<&ProxmoxSmartAttributeRaw::Threshold>("threshold"),
        Member<&ProxmoxSmartAttributeRaw::Raw>("raw"),     Member<&ProxmoxSmartAttributeRaw::Fail>("fail"),
    };
};

template<>
struct Contract<ProxmoxDiskSmartRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxDiskSmartRaw::Health>("health"),
        Member<&ProxmoxDiskSmartRaw::Type>("type"),
        Member<&ProxmoxDiskSmartRaw::Attributes>("attributes"),
        Member<&ProxmoxDiskSmartRaw::Text>("text"),
    };
};

// ---- Guests ----

template<>
struct Contract<ProxmoxGuestRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxGuestRaw::VmId, NumericTextIdSlot>("vmid"),
        Member<&ProxmoxGuestRaw::Name>("name"),
        Member<&ProxmoxGuestRaw::Status>("status"),
    };
};

template<>
struct Contract<ProxmoxGuestStatusRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxGuestStatusRaw::Status>("status"),           Member<&ProxmoxGuestStatusRaw::Name>("name"),
        Member<&ProxmoxGuestStatusRaw::Uptime>("uptime"),           Member<&ProxmoxGuestStatusRaw::Cpu>("cpu"),
        Member<&ProxmoxGuestStatusRaw::Cpus, CpuCountSlot>("cpus"), Member<&ProxmoxGuestStatusRaw::Mem>("mem"),
        Member<&ProxmoxGuestStatusRaw::MaxMem>("maxmem"),           Member<&ProxmoxGuestStatusRaw::Swap>("swap"),
        Member<&ProxmoxGuestStatusRaw::MaxSwap>("maxswap"),         Member<&ProxmoxGuestStatusRaw::Disk>("disk"),
        Member<&ProxmoxGuestStatusRaw::MaxDisk>("maxdisk"),
    };
};

template<>
struct Contract<ProxmoxLxcInterfaceRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxLxcInterfaceRaw::Name>("name"),
        Member<&ProxmoxLxcInterfaceRaw::Inet>("inet"),
    };
};

template<>
struct Contract<ProxmoxQemuAgentIpAddressRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxQemuAgentIpAddressRaw::IpAddress>("ip-address"),
        Member<&ProxmoxQemuAgentIpAddressRaw::IpAddressType>("ip-address-type"),
    };
};

template<>
struct Contract<ProxmoxQemuAgentInterfaceRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxQemuAgentInterfaceRaw::Name>("name"),
        Member<&ProxmoxQemuAgentInterfaceRaw::IpAddresses>("ip-addresses"),
    };
};

template<>
struct Contract<ProxmoxQemuAgentErrorRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxQemuAgentErrorRaw::Class>("class"),
        Member<&ProxmoxQemuAgentErrorRaw::Desc>("desc"),
    };
};

// The agent's "result": a list of interfaces, or an object that carries the
// agent's error instead. The slot is the whole record; a list fills its
// interfaces, an object is read on with a table that knows only "error".
struct AgentResultSlot {
    static constexpr MemberInfo ErrorMembers[] = {Member<&ProxmoxQemuAgentNetworkResult::Error>("error")};
    static constexpr RecordTable ErrorTable{ErrorMembers, std::size(ErrorMembers)};

    static const char* Scalar(void*, const ScalarEvent& event)
    {
        return event.EventType == ScalarEvent::Type::Null ? nullptr : ListOrError;
    }
    static const char* BeginObject(void* slot, ContractReader& reader)
    {
        reader.PushRecord(slot, ErrorTable);
        return nullptr;
    }
    static const char* BeginArray(void* slot, ContractReader& reader)
    {
        auto& record = *static_cast<ProxmoxQemuAgentNetworkResult*>(slot);
        reader.PushList(&record.Result.emplace(), ListOpsOf<ProxmoxQemuAgentInterfaceRaw>());
        return nullptr;
    }
    static constexpr const char* ListOrError = "expected a list, or an object with the agent's error";
    static constexpr SlotOps Ops{&Scalar, &BeginObject, &BeginArray};
};

template<>
struct Contract<ProxmoxQemuAgentNetworkResult> {
    static constexpr MemberInfo Members[] = {
        MemberInfo{"result", false, &AgentResultSlot::Ops, [](void* record) { return record; }},
    };
};

// ---- Console proxies, login ticket ----

template<>
struct Contract<ProxmoxVncProxyRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxVncProxyRaw::Port>("port"),
        Member<&ProxmoxVncProxyRaw::Ticket>("ticket"),
        Member<&ProxmoxVncProxyRaw::Cert>("cert"),
    };
};

template<>
struct Contract<ProxmoxTermProxyRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxTermProxyRaw::Port>("port"),
        Member<&ProxmoxTermProxyRaw::Ticket>("ticket"),
        Member<&ProxmoxTermProxyRaw::User>("user"),
    };
};

template<>
struct Contract<ProxmoxTicketRaw> {
    static constexpr MemberInfo Members[] = {
        Member<&ProxmoxTicketRaw::Ticket>("ticket"),
        Member<&ProxmoxTicketRaw::CsrfPreventionToken>("CSRFPreventionToken"),
        Member<&ProxmoxTicketRaw::Username>("username"),
    };
};

// ---- Envelopes ----

#define TOLLGARD_ENVELOPE_CONTRACT(Response)                                                                           \
    template<>                                                                                                         \
    struct Contract<Response> : EnvelopeContract<Response> {};
TOLLGARD_PROXMOX_RESPONSES(TOLLGARD_ENVELOPE_CONTRACT)
#undef TOLLGARD_ENVELOPE_CONTRACT

} // namespace Tollgard::Core::Json::Wire

namespace Tollgard::Core::Proxmox {

template<class TResponse>
std::optional<TResponse> ProxmoxJsonContext::Read(QByteArrayView body)
{
    return Json::Wire::Read<TResponse>(body);
}

#define TOLLGARD_DEFINE_PROXMOX_READ(Response)                                                                         \
    template std::optional<Response> ProxmoxJsonContext::Read<Response>(QByteArrayView);
TOLLGARD_PROXMOX_RESPONSES(TOLLGARD_DEFINE_PROXMOX_READ)
#undef TOLLGARD_DEFINE_PROXMOX_READ

} // namespace Tollgard::Core::Proxmox
