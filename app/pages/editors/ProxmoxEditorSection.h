#pragma once

#include "app/pages/editors/EndpointEditorSection.h"

#include <QList>

namespace Tollgard::App::Pages::Editors {

// Proxmox VE and Backup Server: an https address with the kind's port, a
// certificate the test confirms before the API check sends the credential,
// and the optional SSH access to the node itself (its own port, method,
// credential and host key).
class ProxmoxEditorSection final : public EndpointEditorSection {
public:
    using EndpointEditorSection::EndpointEditorSection;

    // The node's host SSH fields as the user types and picks them (the
    // credentials are the page's pickers).
    QString HostSshPort = QStringLiteral("22");
    QString HostSshUsername;
    Choice HostSshMethod;
    QList<Core::Endpoints::AuthMethod> HostSshMethodValues;

    // Checks a Proxmox address: an absolute https URL with an explicit port
    // other than 443. A port other than the kind's own is accepted with a
    // warning. Errors go to the certificate test's line.
    bool ValidateUrl(Core::Endpoints::EndpointType type, std::optional<QString>& warning);

    Core::Endpoints::AuthMethod SelectedHostSshMethod() const;
    // The host-SSH port as typed: a number of at least 1, else the SSH
    // default. Range is checked by the save.
    std::int32_t HostSshPortValue() const;
    // A credential is chosen for the node's SSH access.
    bool HostSshInUse() const;

    const std::optional<ConfirmedFingerprint>& TrustedCertificate() const { return m_certificate.Confirmed; }
    const std::optional<ConfirmedFingerprint>& TrustedHostSsh() const { return m_hostSsh.Confirmed; }
    bool HostSshProbeFailed() const { return m_hostSsh.ProbeFailed; }

    QCoro::Task<> TestCertificateAsync();
    QCoro::Task<> TestHostSshAsync();
    // The node's stored SSH access of the edited endpoint, into the form,
    // and its host-key pin.
    QCoro::Task<> LoadHostSshAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing);

    std::optional<SaveBlocker> TestBlocker() const override;
    std::optional<SaveBlocker> AddressBlocker() override;
    void AddToPlan(EndpointSavePlan& plan) const override;
    QCoro::Task<> LoadPinsAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing) override;

private:
    // Host SSH is saved: a credential is chosen, on a real endpoint.
    bool HostSshSaved() const;
    ConfirmedFingerprint CertificateTarget() const;
    ConfirmedFingerprint HostSshTarget() const;
    using NodeCheck = Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxNodeStatus>;
    // The API check held to `pinned`, its result into `checked`: true when
    // the server showed another certificate.
    QCoro::Task<bool> CheckHeldAsync(TestStatusLine* line, std::optional<NodeCheck>* checked,
                                     Core::Endpoints::EndpointConfig endpoint, QString pinned,
                                     Core::Async::CancellationToken token);

    TrustedPeer m_certificate;
    TrustedPeer m_hostSsh;
};

} // namespace Tollgard::App::Pages::Editors
