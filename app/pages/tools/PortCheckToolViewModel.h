#pragma once

#include "app/framework/PageViewModel.h"
#include "core/diagnostics/ITcpPortProbeService.h"

namespace Tollgard::App::Pages {

// Whether one TCP port of a host accepts a connection: the connect time and
// the server's greeting, or why not. The outcome is the page's status line;
// the greeting shows below it.
class PortCheckToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString port READ Port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(bool checking READ Checking NOTIFY checkingChanged)
    Q_PROPERTY(QString banner READ Banner NOTIFY bannerChanged)

public:
    static constexpr int TimeoutMs = 5000;

    explicit PortCheckToolViewModel(Core::Diagnostics::ITcpPortProbeService& probe);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/PortCheckToolPage.qml")); }

    QString Host() const { return m_host; }
    void setHost(const QString& host);
    QString Port() const { return m_port; }
    void setPort(const QString& port);
    bool Checking() const { return m_checking; }
    // The greeting of the last open port; empty when there was none.
    QString Banner() const { return m_banner; }

    Q_INVOKABLE void check() { Run(CheckAsync()); }
    QCoro::Task<> CheckAsync();

Q_SIGNALS:
    void hostChanged();
    void portChanged();
    void checkingChanged();
    void bannerChanged();

private:
    void SetChecking(bool checking);
    void SetBanner(const QString& banner);

    Core::Diagnostics::ITcpPortProbeService& m_probe;
    QString m_host;
    QString m_port;
    bool m_checking = false;
    QString m_banner;
};

} // namespace Tollgard::App::Pages
