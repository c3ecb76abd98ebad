#pragma once

#include "app/pages/parts/rows/HostRows.h"
#include "core/async/CancellationToken.h"
#include "core/docker/DockerSshService.h"
#include "core/docker/IGuestDockerConfigStore.h"
#include "core/proxmox/ProxmoxGuests.h"

#include <QMap>

#include <optional>

// The Docker containers inside the guests of a Proxmox VE node, through the
// Docker access stored for each guest: what the node's body shows in its
// containers section after every poll of the node.
namespace Tollgard::App::Pages::Detail::GuestContainers {

using GuestLookup = QMap<int32_t, Core::Proxmox::ProxmoxGuestDetail>;

// The label of a guest's cards: its tag and name when the node's guest list
// knows it, else a short prefix and the id.
QString GuestLabel(int32_t vmId, const std::optional<GuestLookup>& guests);

// The cards of every guest of the node with stored Docker access, in stored
// order and each guest's containers in its own order (a guest whose request
// failed adds none); none at all when no guest of the node has access
// stored (the section is hidden then). All guests are asked at once. What the
// store or a request raises ends the poll.
QCoro::Task<std::optional<QList<HostRows::ContainerCardViewModel>>> PollAsync(
    Core::Docker::IGuestDockerConfigStore& configs, Core::Docker::IDockerSshService& docker, QUuid nodeId,
    std::optional<GuestLookup> guests, Core::Async::CancellationToken token);

} // namespace Tollgard::App::Pages::Detail::GuestContainers
