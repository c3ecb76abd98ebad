#pragma once

#include "core/proxmox/ProxmoxWireRecords.h"

#include <QByteArrayView>

#include <optional>

namespace Tollgard::Core::Proxmox {

// The one reading contract for every Proxmox reply. It is strict: the body
// must be standard UTF-8 JSON; keys match exactly, letter case included, and
// unknown keys are skipped; a number member takes only a JSON number (an
// integer member only one written as a whole number within its range); a
// text member only a JSON text; a list only an array; a record only an
// object. Required members must be present and not null, and task times must
// lie within the years 1 to 9999. Nesting is limited to 64 levels.
class ProxmoxJsonContext {
public:
    // Reads a reply body as TResponse. Nothing when the body is the JSON
    // literal null; FormatError, whose message names the place, when the body
    // is not JSON or does not fit the contract.
    template<class TResponse>
    static std::optional<TResponse> Read(QByteArrayView body);
};

#define TOLLGARD_PROXMOX_RESPONSES(X)                                                                                  \
    X(ProxmoxNodesResponse)                                                                                            \
    X(ProxmoxClusterStatusResponse)                                                                                    \
    X(ProxmoxStatusResponse)                                                                                           \
    X(ProxmoxVersionResponse)                                                                                          \
    X(ProxmoxStorageResponse)                                                                                          \
    X(PbsDatastoresResponse)                                                                                           \
    X(PbsDatastoreStatusResponse)                                                                                      \
    X(ProxmoxTasksResponse)                                                                                            \
    X(ProxmoxTaskLogResponse)                                                                                          \
    X(ProxmoxTaskStatusResponse)                                                                                       \
    X(ProxmoxDisksResponse)                                                                                            \
    X(ProxmoxDiskSmartResponse)                                                                                        \
    X(ProxmoxGuestsResponse)                                                                                           \
    X(ProxmoxGuestStatusResponse)                                                                                      \
    X(ProxmoxGuestConfigResponse)                                                                                      \
    X(ProxmoxLxcInterfacesResponse)                                                                                    \
    X(ProxmoxQemuAgentNetworkResponse)                                                                                 \
    X(ProxmoxNextIdResponse)                                                                                           \
    X(ProxmoxVncProxyResponse)                                                                                         \
    X(ProxmoxTermProxyResponse)                                                                                        \
    X(ProxmoxTicketResponse)                                                                                           \
    X(ProxmoxUpidResponse)

#define TOLLGARD_DECLARE_PROXMOX_READ(Response)                                                                        \
    extern template std::optional<Response> ProxmoxJsonContext::Read<Response>(QByteArrayView);
TOLLGARD_PROXMOX_RESPONSES(TOLLGARD_DECLARE_PROXMOX_READ)
#undef TOLLGARD_DECLARE_PROXMOX_READ

} // namespace Tollgard::Core::Proxmox
