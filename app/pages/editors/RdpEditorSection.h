#pragma once

#include "app/pages/editors/EndpointEditorSection.h"
#include "app/pages/parts/credentials/TestStatusLine.h"

namespace Tollgard::App::Pages::Editors {

// Windows hosts reached over RDP alone: an identity, and the server's
// certificate, which the test confirms and the save pins where the RDP
// console reads it.
class RdpEditorSection final : public EndpointEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the endpoint editor")
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* rdpTest READ RdpTest CONSTANT)

public:
    using EndpointEditorSection::EndpointEditorSection;

    TestStatusLine* RdpTest() { return &m_line; }
    const std::optional<ConfirmedFingerprint>& Trusted() const { return m_server.Confirmed; }

    QCoro::Task<> TestAsync();

    std::optional<SaveBlocker> TestBlocker() const override;
    std::optional<SaveBlocker> AddressBlocker() override;
    void AddToPlan(EndpointSavePlan& plan) const override;
    QCoro::Task<> LoadPinsAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing) override;

private:
    ConfirmedFingerprint Target() const;

    TestStatusLine m_line{this};
    TrustedPeer m_server;
};

} // namespace Tollgard::App::Pages::Editors
