#pragma once

#include "core/async/CancellationToken.h"
#include "core/credentials/Credentials.h"
#include "core/credentials/ICredentialStore.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/docker/IGuestDockerConfigStore.h"
#include "core/host/IHostSshConfigStore.h"
#include "core/hyperv/IHyperVGuestSshConfigStore.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/proxmox/ProxmoxHttpClient.h"
#include "core/proxmox/ProxmoxNodeStatus.h"
#include "core/proxmox/ProxmoxTicketAuthService.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/ssh/IHostKeyStore.h"
#include "core/tls/CertificateProbeService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <functional>
#include <memory>
#include <variant>

namespace Tollgard::App::Framework {
class Navigator;
class DialogService;
} // namespace Tollgard::App::Framework

namespace Tollgard::App::Pages::Editors {

// The API check of the certificate test: the node status read with the form's
// credential while held to the certificate the user has just confirmed (and
// not to whatever the trust store holds for the id, which for a new endpoint
// is nothing, so any certificate would do).
class IPinnedNodeCheck {
public:
    virtual ~IPinnedNodeCheck() = default;
    virtual Core::Monitoring::PollTask<Core::Proxmox::ProxmoxNodeStatus> CheckAsync(
        Core::Endpoints::EndpointConfig endpoint, QString confirmedCertificate,
        Core::Async::CancellationToken token) = 0;
};

// The check over the application's own Proxmox clients: a client made for the
// one call over a trust store that holds just the confirmed certificate.
class PinnedNodeCheck final : public IPinnedNodeCheck {
public:
    explicit PinnedNodeCheck(Core::Credentials::ICredentialStore& credentials,
                             Core::Proxmox::HttpHandlerFactory handlerFactory = {});

    Core::Monitoring::PollTask<Core::Proxmox::ProxmoxNodeStatus> CheckAsync(
        Core::Endpoints::EndpointConfig endpoint, QString confirmedCertificate,
        Core::Async::CancellationToken token) override;

private:
    Core::Credentials::ICredentialStore& m_credentials;
    Core::Proxmox::HttpHandlerFactory m_handlerFactory;
};

enum class CredentialKind : std::int32_t { Identity = 0, SshKey = 1, ApiKey = 2 };
using SavedCredential = std::variant<Core::Credentials::IdentityCredential, Core::Credentials::SshKeyCredential,
                                     Core::Credentials::ApiKeyCredential>;
// Opens the add form of a credential kind; onSaved runs with the stored
// credential once that form has saved it (never when it is left unsaved).
using OpenCredentialEditor = std::function<void(CredentialKind kind, std::function<void(SavedCredential)> onSaved)>;

// What the endpoint editor works with. References outlive the page.
struct EndpointEditorServices {
    Core::Endpoints::IEndpointStore& Endpoints;
    Core::Credentials::ICredentialStore& Credentials;
    Core::Ssh::IHostKeyVerificationService& HostKeyProbe;
    Core::Ssh::IHostKeyStore& HostKeys;
    Core::Tls::ICertificateProbeService& CertificateProbe;
    Core::Tls::ICertificateTrustStore& CertificateTrust;
    Core::Rdp::IRdpCertificateProbeService& RdpProbe;
    IPinnedNodeCheck& ApiCheck;
    Core::Proxmox::IProxmoxTicketAuthService& Tickets;
    Core::Host::IHostSshConfigStore& HostSsh;
    Framework::Navigator& Navigator;
    Framework::DialogService& Dialogs;
    OpenCredentialEditor OpenEditor;
};

} // namespace Tollgard::App::Pages::Editors
