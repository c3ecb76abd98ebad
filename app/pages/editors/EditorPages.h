#pragma once

#include "app/pages/editors/CredentialEditorViewModel.h"
#include "app/pages/editors/CredentialManagerViewModel.h"
#include "app/pages/editors/EndpointEditorViewModel.h"

#include <memory>

namespace Tollgard::App::Shell {
class AppServices;
}

namespace Tollgard::App::Pages::Editors {

// Until the RDP certificate probe is part of the application, an RDP test
// reports that it cannot run, so no RDP certificate is ever confirmed
// unchecked.
class UnavailableRdpProbe final : public IRdpCertificateProbe {
public:
    QCoro::Task<Core::Tls::TlsProbeResult> ProbeAsync(QString host, std::int32_t port,
                                                      Core::Async::CancellationToken token) override;
};

// Makes the endpoint editor, the credential manager, the credential editors
// and the quick identity form with their services from the application's
// composition. The shell owns one; the dashboard, search and detail pages
// open the endpoint editor through it and subscribe to EndpointAdded.
class EditorPages {
public:
    EditorPages(Shell::AppServices& services, Framework::Navigator& navigator, Framework::DialogService& dialogs);

    std::unique_ptr<EndpointEditorViewModel>
    EndpointEditor(std::optional<Core::Endpoints::EndpointConfig> existing = std::nullopt);
    std::unique_ptr<CredentialManagerViewModel> CredentialManager();
    std::unique_ptr<CredentialEditorViewModel> CredentialEditor(CredentialKind kind,
                                                                std::optional<SavedCredential> existing = {},
                                                                CredentialEditorViewModel::OnSaved onSaved = {});
    std::unique_ptr<CredentialEditorViewModel> QuickIdentity(CredentialEditorViewModel::OnSaved onSaved);

    CredentialServices Credentials();

private:
    Shell::AppServices& m_services;
    Framework::Navigator& m_navigator;
    Framework::DialogService& m_dialogs;
    PinnedNodeCheck m_apiCheck;
    UnavailableRdpProbe m_rdpProbe;
};

} // namespace Tollgard::App::Pages::Editors
