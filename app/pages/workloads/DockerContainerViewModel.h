#pragma once

#include "app/framework/DialogService.h"
#include "app/pages/parts/objects/ObjectPageViewModel.h"
#include "core/docker/DockerSshService.h"
#include "core/endpoints/EndpointConfig.h"

#include <QStringListModel>

#include <chrono>

namespace Tollgard::App::Pages {

// One Docker container of a Docker host (a Linux host, or the Docker SSH
// target of a Proxmox or ESXi guest): its image, state and usage, polled
// every ten seconds while shown; start, stop and restart; its logs and its
// inspection output on request.
class DockerContainerViewModel : public ObjectPageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(QString image READ Image NOTIFY displayChanged)
    Q_PROPERTY(QString stateText READ StateText NOTIFY displayChanged)
    Q_PROPERTY(int stateTone READ StateTone NOTIFY displayChanged)
    Q_PROPERTY(double cpuPercentage READ CpuPercentage NOTIFY displayChanged)
    Q_PROPERTY(QString cpuText READ CpuText NOTIFY displayChanged)
    Q_PROPERTY(double memoryPercentage READ MemoryPercentage NOTIFY displayChanged)
    Q_PROPERTY(QString memoryText READ MemoryText NOTIFY displayChanged)
    Q_PROPERTY(Tollgard::App::Pages::ObjectActionGroup* actions READ Actions CONSTANT)
    Q_PROPERTY(QString logs READ Logs NOTIFY logsChanged)
    // The same texts as lines, for a view that draws only the lines in sight
    // (megabytes of log stay responsive).
    Q_PROPERTY(QStringListModel* logLines READ LogLines CONSTANT)
    Q_PROPERTY(QStringListModel* inspectionLines READ InspectionLines CONSTANT)
    Q_PROPERTY(bool logsLoading READ LogsLoading NOTIFY logsChanged)
    Q_PROPERTY(QString inspection READ Inspection NOTIFY inspectionChanged)
    Q_PROPERTY(bool inspectionLoading READ InspectionLoading NOTIFY inspectionChanged)

public:
    DockerContainerViewModel(Core::Endpoints::EndpointConfig endpoint, QString containerId, QString title,
                             Core::Docker::IDockerSshService& docker, Framework::DialogService& dialogs,
                             std::chrono::milliseconds settleDelay = ObjectActionGroup::DefaultSettleDelay);

    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/workloads/DockerContainerPage.qml"));
    }

    QString Image() const { return m_image; }
    QString StateText() const { return m_stateText; }
    int StateTone() const { return static_cast<int>(m_stateTone); }
    double CpuPercentage() const { return m_cpuPercentage; }
    QString CpuText() const { return m_cpuText; }
    double MemoryPercentage() const { return m_memoryPercentage; }
    QString MemoryText() const { return m_memoryText; }
    ObjectActionGroup* Actions() { return &m_actions; }
    QString Logs() const { return m_logs; }
    QStringListModel* LogLines() { return &m_logLines; }
    QStringListModel* InspectionLines() { return &m_inspectionLines; }
    bool LogsLoading() const { return m_logsLoading; }
    QString Inspection() const { return m_inspection; }
    bool InspectionLoading() const { return m_inspectionLoading; }

    Q_INVOKABLE void start() { Run(StartAsync()); }
    Q_INVOKABLE void stop() { Run(StopAsync()); }
    Q_INVOKABLE void restart() { Run(RestartAsync()); }
    Q_INVOKABLE void loadLogs() { Run(LoadLogsAsync()); }
    Q_INVOKABLE void loadInspection() { Run(LoadInspectionAsync()); }

    QCoro::Task<> StartAsync();
    QCoro::Task<> StopAsync();
    QCoro::Task<> RestartAsync();
    QCoro::Task<> LoadLogsAsync();
    QCoro::Task<> LoadInspectionAsync();

Q_SIGNALS:
    void displayChanged();
    void logsChanged();
    void inspectionChanged();

protected:
    QCoro::Task<> PollObjectAsync(Framework::Guard guard) override;

private:
    QCoro::Task<> ActAsync(QString label, std::optional<QString> confirm,
                           QCoro::Task<ObjectActionGroup::Result> (Core::Docker::IDockerSshService::*call)(
                               Core::Endpoints::EndpointConfig, QString, Core::Async::CancellationToken));
    void ShowContainer(const Core::Docker::DockerContainerSummary& container);
    void SetLogs(const QString& text, bool loading);
    void SetInspection(const QString& text, bool loading);

    Core::Endpoints::EndpointConfig m_endpoint;
    QString m_containerId;
    Core::Docker::IDockerSshService& m_docker;
    Framework::Generation m_logLoads{PageLifetime()};
    Framework::Generation m_inspectLoads{PageLifetime()};
    ObjectActionGroup m_actions;

    QString m_image;
    QString m_stateText;
    Theme::Tone m_stateTone = Theme::Tone::None;
    double m_cpuPercentage = 0;
    QString m_cpuText;
    double m_memoryPercentage = 0;
    QString m_memoryText;
    QString m_logs;
    QStringListModel m_logLines;
    QStringListModel m_inspectionLines;
    bool m_logsLoading = false;
    QString m_inspection;
    bool m_inspectionLoading = false;
};

} // namespace Tollgard::App::Pages
