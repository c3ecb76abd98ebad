#pragma once

#include "app/pages/tools/ProbeRunViewModel.h"
#include "app/pages/tools/ToolRowModel.h"
#include "core/diagnostics/ITracerouteService.h"

namespace Tollgard::App::Pages {

// The route to a host, one time-to-live after another up to 30: a line per
// hop until the destination answers. A run stops when the button is pressed
// again or the page stops being shown; what a stopped run still receives
// never lands, not even in a newer run.
class TracerouteToolViewModel : public ProbeRunViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")

public:
    static constexpr int MaxHops = 30;

    explicit TracerouteToolViewModel(Core::Diagnostics::ITracerouteService& traceroute, int probeTimeoutMs = 3000);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/TracerouteToolPage.qml")); }

    // The line of one probe.
    static ToolRow HopRow(const Core::Diagnostics::TracerouteHopResult& hop, const QString& host);

protected:
    QCoro::Task<> RunProbesAsync(Framework::Guard guard, QString host) override;

private:
    Core::Diagnostics::ITracerouteService& m_traceroute;
    int m_probeTimeoutMs;
};

} // namespace Tollgard::App::Pages
