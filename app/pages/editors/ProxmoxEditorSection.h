#pragma once

#include "app/pages/editors/EndpointEditorSection.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "app/pages/parts/credentials/TestStatusLine.h"

#include <QList>

namespace Tollgard::App::Pages::Editors {

// Proxmox VE and Backup Server: an https address with the kind's port, a
// certificate the test confirms before the API check sends the credential,
// and the optional SSH access to the node itself (its own port, method,
// credential and host key).
class ProxmoxEditorSection final : public EndpointEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the endpoint editor")
    // The node's host SSH access as the user types and picks it.
    Q_PROPERTY(QString hostSshPort READ HostSshPort WRITE SetHostSshPort NOTIFY hostSshPortChanged)
    Q_PROPERTY(QString hostSshUsername READ HostSshUsername WRITE SetHostSshUsername NOTIFY hostSshUsernameChanged)
    Q_PROPERTY(QStringList hostSshMethodItems READ HostSshMethodItems CONSTANT)
    Q_PROPERTY(
        int hostSshMethodIndex READ HostSshMethodIndex WRITE selectHostSshMethod NOTIFY hostSshMethodIndexChanged)
    // Which credential picker the chosen method shows ("no credential" first
    // in both: none takes host SSH off).
    Q_PROPERTY(bool hostSshIdentitySectionShown READ HostSshIdentitySectionShown NOTIFY hostSshMethodIndexChanged)
    Q_PROPERTY(bool hostSshKeySectionShown READ HostSshKeySectionShown NOTIFY hostSshMethodIndexChanged)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* hostSshIdentityChoice READ HostSshIdentityChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* hostSshKeyChoice READ HostSshKeyChoice CONSTANT)
    // The certificate test's line and the host SSH test's.
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* certTest READ CertTest CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* hostSshTest READ HostSshTest CONSTANT)

public:
    explicit ProxmoxEditorSection(EditorSectionContext context);

    QString HostSshPort() const { return m_hostSshPort; }
    QString HostSshUsername() const { return m_hostSshUsername; }
    // The fields as the user types them; a save error about host SSH goes
    // when one changes.
    void SetHostSshPort(const QString& text);
    void SetHostSshUsername(const QString& text);
    QStringList HostSshMethodItems() const { return m_hostSshMethod.Items; }
    int HostSshMethodIndex() const { return m_hostSshMethod.Index; }
    Q_INVOKABLE void selectHostSshMethod(int index);
    bool HostSshIdentitySectionShown() const
    {
        return SelectedHostSshMethod() == Core::Endpoints::AuthMethod::Identity;
    }
    bool HostSshKeySectionShown() const { return SelectedHostSshMethod() == Core::Endpoints::AuthMethod::SshKey; }
    CredentialChoice* HostSshIdentityChoice() { return &m_hostIdentityChoice; }
    CredentialChoice* HostSshKeyChoice() { return &m_hostKeyChoice; }
    std::optional<QUuid> SelectedHostSshIdentityId() const { return m_hostIdentityChoice.ChosenId(); }
    std::optional<QUuid> SelectedHostSshKeyId() const { return m_hostKeyChoice.ChosenId(); }
    TestStatusLine* CertTest() { return &m_certLine; }
    TestStatusLine* HostSshTest() { return &m_hostSshLine; }

    // Checks a Proxmox address: an absolute https URL with an explicit port
    // other than 443. A port other than the kind's own is accepted with a
    // warning. Errors go to the certificate test's line.
    // Why the address cannot be used, in the page's words; none when it can.
    std::optional<Framework::Failure> UrlProblem(Core::Endpoints::EndpointType type, std::optional<QString>& warning);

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
    // The node's stored SSH access of the edited endpoint, into the fields,
    // and its host-key pin.
    QCoro::Task<> LoadHostSshAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing);
    // The stored access into the fields and pickers, which list the stored
    // credentials; none: the pickers list them with nothing chosen.
    void ApplyStoredHostSsh(const std::optional<Core::Host::HostSshConfig>& config);

    std::optional<SaveBlocker> TestBlocker() const override;
    std::optional<SaveBlocker> AddressBlocker() override;
    void AddToPlan(EndpointSavePlan& plan) const override;
    QCoro::Task<> LoadPinsAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing) override;

Q_SIGNALS:
    void hostSshPortChanged();
    void hostSshUsernameChanged();
    void hostSshMethodIndexChanged();

private:
    // Moves the method picker; true when it moved.
    bool SetMethodIndex(int index);
    void Assign(QString& member, const QString& text, void (ProxmoxEditorSection::*changed)());
    // Host SSH is saved: a credential is chosen, on a real endpoint.
    bool HostSshSaved() const;
    ConfirmedFingerprint CertificateTarget(const EditorDraft& draft) const;
    ConfirmedFingerprint HostSshTarget(const EditorDraft& draft) const;
    using NodeCheck = Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxNodeStatus>;
    // The API check held to `pinned`, its result into `checked`: true when
    // the server showed another certificate.
    QCoro::Task<bool> CheckHeldAsync(TestStatusLine* line, std::optional<NodeCheck>* checked,
                                     Core::Endpoints::EndpointConfig endpoint, QString pinned,
                                     Core::Async::CancellationToken token);

    QString m_hostSshPort = QStringLiteral("22");
    QString m_hostSshUsername;
    Choice m_hostSshMethod;
    QList<Core::Endpoints::AuthMethod> m_hostSshMethodValues;
    CredentialChoice m_hostIdentityChoice{{true, false, true}, this};
    CredentialChoice m_hostKeyChoice{{true, false, true}, this};
    TestStatusLine m_certLine{this};
    TestStatusLine m_hostSshLine{this};
    TrustedPeer m_certificate;
    TrustedPeer m_hostSsh;
};

} // namespace Tollgard::App::Pages::Editors
