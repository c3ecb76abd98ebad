#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/tools/ToolRowModel.h"
#include "core/diagnostics/ITracerouteService.h"

namespace Tollgard::App::Pages {

// The route to a host, one time-to-live after another up to 30: a line per
// hop until the destination answers. A run stops when the button is pressed
// again or the page stops being shown; what a stopped run still receives
// never lands, not even in a newer run.
class TracerouteToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool running READ Running NOTIFY runningChanged)
    Q_PROPERTY(QString startStopText READ StartStopText NOTIFY runningChanged)
    Q_PROPERTY(ToolRowModel* rows READ Rows CONSTANT)

public:
    static constexpr int MaxHops = 30;

    explicit TracerouteToolViewModel(Core::Diagnostics::ITracerouteService& traceroute, int probeTimeoutMs = 3000);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/TracerouteToolPage.qml")); }

    QString Host() const { return m_host; }
    void setHost(const QString& host);
    bool Running() const { return m_running; }
    QString StartStopText() const;
    ToolRowModel* Rows() { return &m_rows; }

    Q_INVOKABLE void startStop();
    // The line of one probe.
    static ToolRow HopRow(const Core::Diagnostics::TracerouteHopResult& hop, const QString& host);

Q_SIGNALS:
    void hostChanged();
    void runningChanged();

protected:
    void OnDisappearing() override { Stop(); }

private:
    QCoro::Task<> RunAsync(QString host);
    void Stop();
    void SetRunning(bool running);

    Core::Diagnostics::ITracerouteService& m_traceroute;
    int m_probeTimeoutMs;
    QString m_host;
    bool m_running = false;
    ToolRowModel m_rows;
    Framework::Generation m_runs{PageLifetime()};
};

} // namespace Tollgard::App::Pages
