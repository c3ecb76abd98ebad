#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/tools/ToolRowModel.h"
#include "core/diagnostics/ITcpPortProbeService.h"

#include <optional>

namespace Tollgard::App::Pages {

// One well-known port and the service that usually listens on it.
struct CommonPort {
    int Port;
    QString Label;
};

// Which TCP ports of a host accept a connection: the common service ports or
// a typed range, tried in one call; the open ones listed with their service.
// A scan ends when the page closes.
class PortScannerToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool rangeMode READ RangeMode WRITE setRangeMode NOTIFY rangeModeChanged)
    Q_PROPERTY(QString range READ Range WRITE setRange NOTIFY rangeChanged)
    Q_PROPERTY(QString rangeHint READ RangeHint CONSTANT)
    Q_PROPERTY(bool scanning READ Scanning NOTIFY scanningChanged)
    // Share of the ports tried so far, 0 to 1, while scanning.
    Q_PROPERTY(double progress READ Progress NOTIFY progressChanged)
    Q_PROPERTY(ToolRowModel* rows READ Rows CONSTANT)

public:
    static constexpr int MaxRangePorts = 4096;
    static constexpr int TimeoutMs = 1500;
    static constexpr int Concurrency = 20;

    explicit PortScannerToolViewModel(Core::Diagnostics::ITcpPortProbeService& probe);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/PortScannerToolPage.qml")); }

    // The common ports, in scan order.
    static const QList<CommonPort>& CommonPorts();
    // "first-last", each part a port, at most MaxRangePorts of them.
    static std::optional<QList<int>> ParseRange(const QString& text);
    // A result line: the port, and its service when it is a common one.
    static QString RowText(int port);

    QString Host() const { return m_host; }
    void setHost(const QString& host);
    bool RangeMode() const { return m_rangeMode; }
    void setRangeMode(bool rangeMode);
    QString Range() const { return m_range; }
    void setRange(const QString& range);
    QString RangeHint() const;
    bool Scanning() const { return m_scanning; }
    double Progress() const { return m_progress; }
    ToolRowModel* Rows() { return &m_rows; }

    Q_INVOKABLE void scan() { Run(ScanAsync()); }
    QCoro::Task<> ScanAsync();

Q_SIGNALS:
    void hostChanged();
    void rangeModeChanged();
    void rangeChanged();
    void scanningChanged();
    void progressChanged();

private:
    void SetScanning(bool scanning);
    void SetProgress(double progress);

    Core::Diagnostics::ITcpPortProbeService& m_probe;
    QString m_host;
    bool m_rangeMode = false;
    QString m_range;
    bool m_scanning = false;
    double m_progress = 0;
    ToolRowModel m_rows;
};

} // namespace Tollgard::App::Pages
