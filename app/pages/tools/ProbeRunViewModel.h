#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/tools/ToolRowModel.h"

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Pages {

// A tool page that probes one typed host in runs, a line per result (ping,
// traceroute). The button starts a run with the typed host (nothing when it
// is blank) and stops the running one; a run stops too whenever the page
// stops being shown, and what a stopped run still receives never lands, not
// even in a newer run.
class ProbeRunViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the ping and traceroute pages")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool running READ Running NOTIFY runningChanged)
    Q_PROPERTY(QString startStopText READ StartStopText NOTIFY runningChanged)
    Q_PROPERTY(ToolRowModel* rows READ Rows CONSTANT)

public:
    QString Host() const { return m_host; }
    void setHost(const QString& host);
    bool Running() const { return m_running; }
    QString StartStopText() const;
    ToolRowModel* Rows() { return &m_rows; }

    // Starts a run with the typed host (nothing when it is blank), or stops
    // the running one.
    Q_INVOKABLE void startStop();

Q_SIGNALS:
    void hostChanged();
    void runningChanged();

protected:
    ProbeRunViewModel() = default;

    // A run starts, its rows already cleared: what the last one counted goes.
    virtual void OnRunStarting() {}
    // One run's probes of the host; the guard is the run's.
    virtual QCoro::Task<> RunProbesAsync(Framework::Guard guard, QString host) = 0;

    void OnDisappearing() override { Stop(); }
    void SetRunning(bool running);

private:
    // Drops the run: its pending probe or pause ends, and whatever it still
    // receives is not recorded.
    void Stop();

    QString m_host;
    bool m_running = false;
    ToolRowModel m_rows;
    Framework::Generation m_runs{PageLifetime()};
};

} // namespace Tollgard::App::Pages
