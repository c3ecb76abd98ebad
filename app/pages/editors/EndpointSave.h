#pragma once

#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/host/IHostSshConfigStore.h"
#include "core/ssh/IHostKeyStore.h"
#include "core/tls/ICertificateTrustStore.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Pages::Editors {

// The stores one save of the endpoint editor writes to.
struct EndpointSaveStores {
    Core::Endpoints::IEndpointStore& Endpoints;
    Core::Ssh::IHostKeyStore& HostKeys;
    Core::Tls::ICertificateTrustStore& CertificateTrust;
    Core::Host::IHostSshConfigStore& HostSsh;
};

// Everything one save writes: the endpoint and the pins its kind confirmed.
struct EndpointSavePlan {
    Core::Endpoints::EndpointConfig Endpoint;
    // An update of a stored endpoint; otherwise it is added.
    bool Editing = false;
    // The host key of an endpoint reached over SSH.
    std::optional<QString> SshPin;
    // The certificate of a Proxmox address.
    std::optional<QString> CertificatePin;
    // The certificate of an RDP server, kept under the key the RDP console reads.
    std::optional<QString> RdpPin;
    // A Proxmox node's host SSH access: stored with its host-key pin when
    // set, removed when not (a Proxmox endpoint saved without it had it
    // taken off); untouched for other kinds.
    bool HostSshApplies = false;
    std::optional<Core::Host::HostSshConfig> HostSsh;
    std::optional<QString> HostSshPin;
};

// Writes a plan in an order that never leaves a stored endpoint trusting
// less than the user confirmed: the pins first, then the host SSH access,
// the endpoint last. The first write that fails ends the save with its
// error; what was written before it is kept (a pin stored for an endpoint id
// that no endpoint has yet is never read), nothing after it is written.
QCoro::Task<> SaveEndpointAsync(EndpointSaveStores stores, EndpointSavePlan plan);

// Deletes an endpoint: its host SSH access first (left behind, it would
// name a credential that then could never be deleted), the endpoint last.
QCoro::Task<> DeleteEndpointAsync(EndpointSaveStores stores, QUuid id);

} // namespace Tollgard::App::Pages::Editors
