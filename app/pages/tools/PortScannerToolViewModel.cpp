#include "app/pages/tools/PortScannerToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/parts/EndpointTypeDisplay.h"
#include "app/pages/tools/ToolTexts.h"

#include <QPointer>

namespace Tollgard::App::Pages {

using Localization::PluralText;
using Localization::Text;

PortScannerToolViewModel::PortScannerToolViewModel(Core::Diagnostics::ITcpPortProbeService& probe) : m_probe(probe)
{
    SetTitle(Text("tools.portScanner"));
}

const QList<CommonPort>& PortScannerToolViewModel::CommonPorts()
{
    static const QList<CommonPort> ports = {
        {21, QStringLiteral("FTP")},
        {22, QStringLiteral("SSH")},
        {23, QStringLiteral("Telnet")},
        {25, QStringLiteral("SMTP")},
        {53, QStringLiteral("DNS")},
        {80, QStringLiteral("HTTP")},
        {110, QStringLiteral("POP3")},
        {111, QStringLiteral("RPC")},
        {135, QStringLiteral("MS RPC")},
        {139, QStringLiteral("NetBIOS")},
        {143, QStringLiteral("IMAP")},
        {443, QStringLiteral("HTTPS")},
        {445, QStringLiteral("SMB")},
        {993, QStringLiteral("IMAPS")},
        {995, QStringLiteral("POP3S")},
        {1433, QStringLiteral("SQL Server")},
        {2049, QStringLiteral("NFS")},
        {3306, QStringLiteral("MySQL")},
        {3389, QStringLiteral("RDP")},
        {5432, QStringLiteral("PostgreSQL")},
        {5900, QStringLiteral("VNC")},
        {6379, QStringLiteral("Redis")},
        {8006, EndpointTypeDisplay::Label(Core::Endpoints::EndpointType::ProxmoxVe)},
        {8080, QStringLiteral("HTTP alternate")},
        {8443, QStringLiteral("HTTPS alternate")},
        {9100, QStringLiteral("Printer")},
        {27017, QStringLiteral("MongoDB")},
    };
    return ports;
}

std::optional<QList<int>> PortScannerToolViewModel::ParseRange(const QString& text)
{
    const auto parts = text.split(QLatin1Char('-'));
    if (text.trimmed().isEmpty() || parts.size() != 2) {
        return std::nullopt;
    }
    bool firstOk = false;
    bool lastOk = false;
    const int first = parts.at(0).trimmed().toInt(&firstOk, 10);
    const int last = parts.at(1).trimmed().toInt(&lastOk, 10);
    if (!firstOk || !lastOk || first < 1 || last > 65535 || first > last || last - first + 1 > MaxRangePorts) {
        return std::nullopt;
    }
    QList<int> ports;
    ports.reserve(last - first + 1);
    for (int port = first; port <= last; ++port) {
        ports.append(port);
    }
    return ports;
}

QString PortScannerToolViewModel::RowText(int port)
{
    QString label;
    for (const auto& common : CommonPorts()) {
        if (common.Port == port) {
            label = common.Label;
            break;
        }
    }
    auto text = QString::number(port) + ToolTexts::Separator() + label;
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

void PortScannerToolViewModel::setHost(const QString& host)
{
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

void PortScannerToolViewModel::setRangeMode(bool rangeMode)
{
    if (rangeMode != m_rangeMode) {
        m_rangeMode = rangeMode;
        Q_EMIT rangeModeChanged();
    }
}

void PortScannerToolViewModel::setRange(const QString& range)
{
    if (range != m_range) {
        m_range = range;
        Q_EMIT rangeChanged();
    }
}

QString PortScannerToolViewModel::RangeHint() const { return Text("portScanner.rangeHint", {MaxRangePorts}); }

QCoro::Task<> PortScannerToolViewModel::ScanAsync()
{
    auto guard = Alive();
    const auto host = ToolTexts::Host(m_host);
    if (m_scanning) {
        co_return;
    }
    if (host.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("tools.hostRequired"));
        co_return;
    }
    QList<int> ports;
    if (m_rangeMode) {
        const auto range = ParseRange(m_range);
        if (!range) {
            ShowFailure(Framework::Failures::Invalid("portScanner.invalidRange", {MaxRangePorts}));
            m_rows.Clear();
            co_return;
        }
        ports = *range;
    } else {
        for (const auto& common : CommonPorts()) {
            ports.append(common.Port);
        }
    }
    SetScanning(true);
    SetProgress(0);
    ShowStatus(PluralText("portScanner.scanning", ports.size()), Theme::Tone::Neutral);
    m_rows.Clear();
    QPointer<PortScannerToolViewModel> self(this);
    auto progress = [self](int probed, int total) {
        if (self && total > 0) {
            self->SetProgress(static_cast<double>(probed) / total);
        }
    };
    QList<int> open;
    try {
        open = co_await m_probe.ScanPortsAsync(host, ports, TimeoutMs, Concurrency, progress, guard.Token());
    } catch (...) {
        if (!guard) {
            throw;
        }
        SetScanning(false);
        auto failure = Framework::Failures::FromException(std::current_exception());
        if (failure.Kind == Framework::Outcome::Cancelled) {
            throw;
        }
        // A name that does not resolve was probed on no port: say so, not
        // that nothing is open.
        failure.Action = Text("portScanner.action");
        failure.Host = host;
        ShowFailure(failure);
        co_return;
    }
    if (!guard) {
        co_return;
    }
    SetScanning(false);
    if (open.isEmpty()) {
        ShowStatus(Text("portScanner.nothingOpen"), Theme::Tone::Neutral);
    } else {
        ShowStatus(PluralText("portScanner.summary", open.size(), {ports.size()}), Theme::Tone::Success);
    }
    for (const int port : open) {
        m_rows.Append({RowText(port), Theme::Tone::None});
    }
}

void PortScannerToolViewModel::SetScanning(bool scanning)
{
    if (scanning != m_scanning) {
        m_scanning = scanning;
        Q_EMIT scanningChanged();
    }
}

void PortScannerToolViewModel::SetProgress(double progress)
{
    if (progress != m_progress) {
        m_progress = progress;
        Q_EMIT progressChanged();
    }
}

} // namespace Tollgard::App::Pages
