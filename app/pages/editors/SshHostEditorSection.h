#pragma once

#include "app/pages/editors/EndpointEditorSection.h"
#include "app/pages/parts/credentials/TestStatusLine.h"

namespace Tollgard::App::Pages::Editors {

// Hosts reached over SSH: Linux, Windows and ESXi. They sign in with a key
// (and a user name) or an identity, and the test confirms the host key
// before the credential goes to the host; a Windows host's test also runs
// PowerShell, through which every reading of it goes.
class SshHostEditorSection final : public EndpointEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the endpoint editor")
    // The line of the key login's test and of the identity's.
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* sshKeyTest READ SshKeyTest CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* identitySshTest READ IdentitySshTest CONSTANT)
    // The chosen login key's public line and fingerprint, shown below its
    // picker to be copied to the host.
    Q_PROPERTY(QString publicKeyLine READ PublicKeyLine NOTIFY publicKeyLineChanged)
    Q_PROPERTY(QString publicKeyFingerprint READ PublicKeyFingerprint NOTIFY publicKeyFingerprintChanged)

public:
    using EndpointEditorSection::EndpointEditorSection;

    TestStatusLine* SshKeyTest() { return &m_keyLine; }
    TestStatusLine* IdentitySshTest() { return &m_identityLine; }
    QString PublicKeyLine() const { return m_publicKeyLine; }
    QString PublicKeyFingerprint() const { return m_publicKeyFingerprint; }
    // The login key the form's picker chose now (none: nothing to show).
    void ShowPublicKey(const std::optional<Core::Credentials::SshKeyCredential>& key);
    Q_INVOKABLE void copyPublicKey();

    // A host key is confirmed by the test and pinned for the form's login.
    bool PinNeeded() const;
    const std::optional<ConfirmedFingerprint>& Trusted() const { return m_host.Confirmed; }
    bool ProbeFailed() const { return m_host.ProbeFailed; }

    QCoro::Task<> TestSshKeyAsync();
    QCoro::Task<> TestIdentityAsync();

    std::optional<SaveBlocker> TestBlocker() const override;
    std::optional<SaveBlocker> AddressBlocker() override;
    void AddToPlan(EndpointSavePlan& plan) const override;
    QCoro::Task<> LoadPinsAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing) override;

Q_SIGNALS:
    void publicKeyLineChanged();
    void publicKeyFingerprintChanged();

private:
    QCoro::Task<> RunAsync(TestStatusLine& line, SshLogin login);
    ConfirmedFingerprint Target() const;

    TestStatusLine m_keyLine{this};
    TestStatusLine m_identityLine{this};
    TrustedPeer m_host;
    QString m_publicKeyLine;
    QString m_publicKeyFingerprint;
};

} // namespace Tollgard::App::Pages::Editors
