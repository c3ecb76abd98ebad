#pragma once

#include "core/docker/IGuestDockerConfigStore.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/hyperv/IHyperVGuestSshConfigStore.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace Tollgard::App::Pages {

// How one guest is reached over SSH, whatever list keeps it: the members the
// guest SSH panel edits, under the record's own id (the key of its host-key
// pin).
struct GuestSshConnection {
    QUuid Id;
    // An address or host name, optionally with a port (22 when none).
    QString IpAddress;
    Core::Endpoints::AuthMethod Method = Core::Endpoints::AuthMethod::SshKey;
    QUuid CredentialId;
    // Only with the SSH-key method; an identity carries its own user name.
    std::optional<QString> Username;

    bool operator==(const GuestSshConnection&) const = default;
};

// One guest's place in its store (a Proxmox guest's or an ESXi machine's
// Docker host, a Hyper-V machine's Windows guest): the page fixes the host
// endpoint and the guest when it makes it.
class GuestSshTarget {
public:
    virtual ~GuestSshTarget() = default;

    // The host endpoint is a demonstration one: nothing is read or stored,
    // and the guest is the canned endpoint of DemoEndpoint().
    virtual bool IsDemo() const = 0;
    virtual Core::Endpoints::EndpointConfig DemoEndpoint() const = 0;

    virtual QCoro::Task<std::optional<GuestSshConnection>> LoadAsync() = 0;
    // Replaces the guest's record (same host and guest), or adds it.
    virtual QCoro::Task<> SaveAsync(GuestSshConnection connection) = 0;
    virtual QCoro::Task<> DeleteAsync() = 0;
    // The SSH endpoint of a stored connection, under the connection's id.
    virtual Core::Endpoints::EndpointConfig EndpointOf(const GuestSshConnection& connection) const = 0;
};

// The Docker host inside a Proxmox guest or an ESXi virtual machine (a Linux
// endpoint), kept in that host kind's store.
std::unique_ptr<GuestSshTarget> DockerGuestTarget(Core::Docker::IGuestDockerConfigStore& store,
                                                  const Core::Endpoints::EndpointConfig& host, std::int32_t vmId);

// The Windows guest of a Hyper-V virtual machine, by the machine's name.
std::unique_ptr<GuestSshTarget> HyperVGuestTarget(Core::HyperV::IHyperVGuestSshConfigStore& store,
                                                  const Core::Endpoints::EndpointConfig& host, const QString& vmName);

} // namespace Tollgard::App::Pages
