#pragma once

#include "app/pages/consoles/VncConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "core/tls/ICertificateTrustStore.h"

namespace Tollgard::App::Pages {

// The console of one ESXi virtual machine: a WebMKS ticket from the host's
// web-services API, the endpoint's pinned certificate and the host's WebMKS
// WebSocket, drawn by the VNC web client.
class EsxiConsoleViewModel : public VncConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the ESXi VM page")

public:
    EsxiConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId, const QString& vmName,
                         Core::Esxi::IEsxiConsoleTicketService& tickets, Core::Tls::ICertificateTrustStore& trust);

    QCoro::Task<> ConnectAsync() override;

private:
    Core::Endpoints::EndpointConfig m_endpoint;
    int32_t m_vmId;
    QString m_vmName;
    Core::Esxi::IEsxiConsoleTicketService& m_tickets;
    Core::Tls::ICertificateTrustStore& m_trust;
};

} // namespace Tollgard::App::Pages
