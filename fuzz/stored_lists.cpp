// The smaller stored values: the SSH-target and Wake-on-LAN lists, the legacy
// device key and the dynamic-DNS account. The first byte picks the reader.
#include "RecordRoundTrip.h"

#include "core/dyndns/NoIpCredentials.h"
#include "core/docker/GuestDockerConfig.h"
#include "core/hyperv/HyperVGuestSshConfig.h"
#include "core/network/WakeOnLanTarget.h"
#include "core/host/HostSshConfig.h"
#include "core/credentials/StoredSshKeyPair.h"

using namespace Tollgard::Core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const auto* rest = data + 1;
    const auto restSize = size - 1;
    switch (data[0] % 7) {
    case 0:
        CheckRecordRoundTrip<std::optional<QList<Host::HostSshConfig>>>(rest, restSize);
        break;
    case 1:
        CheckRecordRoundTrip<std::optional<QList<HyperV::HyperVGuestSshConfig>>>(rest, restSize);
        break;
    case 2:
        CheckRecordRoundTrip<std::optional<QList<Docker::StoredGuestDockerConfig<Docker::GuestHost::Proxmox>>>>(
            rest, restSize);
        break;
    case 3:
        CheckRecordRoundTrip<std::optional<QList<Docker::StoredGuestDockerConfig<Docker::GuestHost::Esxi>>>>(rest,
                                                                                                             restSize);
        break;
    case 4:
        CheckRecordRoundTrip<std::optional<QList<Network::WakeOnLanTarget>>>(rest, restSize);
        break;
    case 5:
        CheckRecordRoundTrip<std::optional<Credentials::StoredSshKeyPair>>(rest, restSize);
        break;
    default:
        CheckRecordRoundTrip<std::optional<DynDns::NoIpCredentials>>(rest, restSize);
        break;
    }
    return 0;
}
