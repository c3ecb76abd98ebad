#pragma once

#include "app/pages/editors/EndpointEditorSection.h"

namespace Tollgard::App::Pages::Editors {

// Hosts reached over SSH: Linux, Windows and ESXi. They sign in with a key
// (and a user name) or an identity, and the test confirms the host key
// before the credential goes to the host; a Windows host's test also runs
// PowerShell, through which every reading of it goes.
class SshHostEditorSection final : public EndpointEditorSection {
public:
    using EndpointEditorSection::EndpointEditorSection;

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

private:
    QCoro::Task<> RunAsync(TestStatusLine& line, SshLogin login);
    ConfirmedFingerprint Target() const;

    TrustedPeer m_host;
};

} // namespace Tollgard::App::Pages::Editors
