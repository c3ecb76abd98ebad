// Feeds arbitrary bytes to every Proxmox reply reader and mapping. The first
// byte picks the reader; the rest is the reply body. A reader may refuse a
// body with FormatError; anything else (a crash, a sanitizer report, another
// exception) is a fault.

#include "core/common/Errors.h"
#include "core/json/ParsedJsonValue.h"
#include "core/proxmox/ProxmoxDisks.h"
#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxJsonContext.h"
#include "core/proxmox/ProxmoxNodeStatus.h"
#include "core/proxmox/ProxmoxStorage.h"
#include "core/proxmox/ProxmoxTasks.h"
#include "core/proxmox/ProxmoxValueReaders.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Proxmox;

namespace {

template<class TResponse, class Map>
void ReadAndMap(QByteArrayView body, Map map)
{
    if (const auto reply = ProxmoxJsonContext::Read<TResponse>(body)) {
        map(*reply);
    }
}

void ExerciseValue(const ParsedJsonValue& value)
{
    ExtractOptionalInt(value);
    ExtractOptionalBool(value);
    FormatJsonScalar(value);
    ReadConsolePort(value);
    ParseLoad(QList<ParsedJsonValue>{value}, 0);
    if (value.Kind != JsonKind::Undefined) {
        PrettyPrintJson(value);
        CompactJsonText(value);
    }
}

using Reader = void (*)(QByteArrayView);

// The order is the seed files' first byte (fuzz/corpus/proxmox_replies).
const Reader Readers[] = {
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxNodesResponse>(
            b, [](const auto& r) { PreferredListedNode(r.Data.value_or(QList<ProxmoxNodeRaw>{})); });
    },
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxStatusResponse>(b, [](const auto& r) { MapNodeStatus(QStringLiteral("n"), r); });
    },
    [](QByteArrayView b) { ReadAndMap<ProxmoxVersionResponse>(b, [](const auto&) {}); },
    [](QByteArrayView b) { ReadAndMap<ProxmoxStorageResponse>(b, [](const auto& r) { MapStorages(r); }); },
    [](QByteArrayView b) {
        ReadAndMap<PbsDatastoresResponse>(b, [](const auto& r) {
            for (const PbsDatastoreRaw& store : r.Data.value_or(QList<PbsDatastoreRaw>{})) {
                MapDatastore(store, PbsDatastoreStatusRaw{});
            }
        });
    },
    [](QByteArrayView b) {
        ReadAndMap<PbsDatastoreStatusResponse>(
            b, [](const auto& r) { MapDatastore(PbsDatastoreRaw{}, r.Data.value_or(PbsDatastoreStatusRaw{})); });
    },
    [](QByteArrayView b) { ReadAndMap<ProxmoxTasksResponse>(b, [](const auto& r) { MapBackupTasks(r); }); },
    [](QByteArrayView b) { ReadAndMap<ProxmoxTaskLogResponse>(b, [](const auto& r) { JoinTaskLog(r); }); },
    [](QByteArrayView b) { ReadAndMap<ProxmoxDisksResponse>(b, [](const auto& r) { MapDisks(r); }); },
    [](QByteArrayView b) { ReadAndMap<ProxmoxDiskSmartResponse>(b, [](const auto& r) { MapSmart(r); }); },
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxGuestsResponse>(b, [](const auto& r) {
            const auto list = MapGuestList(r);
            BuildGuestSummary(list, list);
        });
    },
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxGuestStatusResponse>(b, [](const auto& r) {
            BuildGuestStatus(r.Data.value_or(ProxmoxGuestStatusRaw{}), 1, ProxmoxGuestType::Lxc, std::nullopt,
                             std::nullopt);
        });
    },
    [](QByteArrayView b) { ReadAndMap<ProxmoxGuestConfigResponse>(b, [](const auto& r) { ExerciseValue(r.Data); }); },
    [](QByteArrayView b) { ReadAndMap<ProxmoxLxcInterfacesResponse>(b, [](const auto& r) { ExtractLxcIp(r.Data); }); },
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxQemuAgentNetworkResponse>(b, [](const auto& r) { ReadQemuAgentAddress(r); });
    },
    [](QByteArrayView b) { ReadAndMap<ProxmoxNextIdResponse>(b, [](const auto& r) { ParseNextVmId(r); }); },
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxVncProxyResponse>(b, [](const auto& r) {
            if (r.Data) {
                ReadConsolePort(r.Data->Port);
            }
        });
    },
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxTermProxyResponse>(b, [](const auto& r) {
            if (r.Data) {
                ReadConsolePort(r.Data->Port);
            }
        });
    },
    [](QByteArrayView b) { ReadAndMap<ProxmoxTicketResponse>(b, [](const auto&) {}); },
    [](QByteArrayView b) { ReadAndMap<ProxmoxUpidResponse>(b, [](const auto&) {}); },
    [](QByteArrayView b) { ExerciseValue(ParseJsonValue(b)); },
    [](QByteArrayView b) {
        ReadAndMap<ProxmoxClusterStatusResponse>(b, [](const auto& r) {
            const auto entries = r.Data.value_or(QList<ProxmoxClusterStatusEntryRaw>{});
            LocalClusterNode(entries);
            ClusterNodeAtAddress(entries, QStringLiteral("192.0.2.7"));
        });
    },
    [](QByteArrayView b) { ReadAndMap<ProxmoxTaskStatusResponse>(b, [](const auto& r) { MapTaskStatus(r); }); },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const Reader reader = Readers[data[0] % std::size(Readers)];
    try {
        reader(QByteArrayView(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
    } catch (const FormatError&) {
        // A refused reply is the expected outcome for most inputs.
    }
    return 0;
}
