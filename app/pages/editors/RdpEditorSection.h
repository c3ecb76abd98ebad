#pragma once

#include "app/pages/editors/EndpointEditorSection.h"

namespace Tollgard::App::Pages::Editors {

// Windows hosts reached over RDP alone: an identity, and the server's
// certificate, which the test confirms and the save pins where the RDP
// console reads it.
class RdpEditorSection final : public EndpointEditorSection {
public:
    using EndpointEditorSection::EndpointEditorSection;

    const std::optional<ConfirmedFingerprint>& Trusted() const { return m_server.Confirmed; }

    QCoro::Task<> TestAsync();

    std::optional<SaveBlocker> TestBlocker() const override;
    std::optional<SaveBlocker> AddressBlocker() override;
    void AddToPlan(EndpointSavePlan& plan) const override;
    QCoro::Task<> LoadPinsAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing) override;

private:
    ConfirmedFingerprint Target() const;

    TrustedPeer m_server;
};

} // namespace Tollgard::App::Pages::Editors
