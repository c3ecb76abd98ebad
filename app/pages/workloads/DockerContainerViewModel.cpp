#include "app/pages/workloads/DockerContainerViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/objects/ObjectFigures.h"

namespace Tollgard::App::Pages {

using Core::Docker::DockerContainerState;
using Core::Docker::DockerContainerSummary;
using Core::Monitoring::ConnectivityState;
using Localization::Text;

DockerContainerViewModel::DockerContainerViewModel(Core::Endpoints::EndpointConfig endpoint, QString containerId,
                                                   QString title, Core::Docker::IDockerSshService& docker,
                                                   Framework::DialogService& dialogs,
                                                   std::chrono::milliseconds settleDelay)
    : m_endpoint(std::move(endpoint)), m_containerId(std::move(containerId)), m_docker(docker),
      m_actions(dialogs, this, settleDelay)
{
    SetTitle(title);
    if (m_endpoint.IsDemo) {
        m_actions.Disable(Text("detail.actions.demoHint"));
    }
}

QCoro::Task<> DockerContainerViewModel::PollObjectAsync(Framework::Guard guard)
{
    const auto result = co_await m_docker.GetContainersAsync(m_endpoint, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        ShowPollFailure(result);
        co_return;
    }
    // The id as the host lists it: another letter case is another container.
    for (const auto& container : result.Data) {
        if (container.Id == m_containerId) {
            ShowContainer(container);
            co_return;
        }
    }
    ShowMessage(Text("docker.notListed"), Theme::Tone::Warning);
}

void DockerContainerViewModel::ShowContainer(const DockerContainerSummary& container)
{
    ShowObject();
    SetTitle(container.Name);
    m_image = container.Image;
    m_stateText = container.StatusText;
    const bool running = container.State == DockerContainerState::Running;
    m_stateTone = running ? Theme::Tone::Success : Theme::Tone::Neutral;
    m_actions.FollowState(running);

    const double cpu = container.CpuUsagePercent.value_or(0);
    m_cpuPercentage = ObjectFigures::GaugePercentage(cpu);
    m_cpuText = ObjectFigures::Figure(cpu) + QLatin1Char('%');

    if (container.MemoryUsageBytes && container.MemoryLimitBytes && *container.MemoryLimitBytes >= 1) {
        const double percent =
            static_cast<double>(*container.MemoryUsageBytes) * 100.0 / static_cast<double>(*container.MemoryLimitBytes);
        m_memoryPercentage = ObjectFigures::GaugePercentage(percent);
        m_memoryText = Text("docker.memoryOf", {ObjectFigures::Figure(percent),
                                                Controls::DisplayFormat::BytesAdaptive(*container.MemoryUsageBytes),
                                                Controls::DisplayFormat::BytesAdaptive(*container.MemoryLimitBytes)});
    } else {
        m_memoryPercentage = 0;
        m_memoryText = Controls::DisplayFormat::Load(std::nullopt);
    }
    Q_EMIT displayChanged();
}

QCoro::Task<> DockerContainerViewModel::ActAsync(
    QString label, std::optional<QString> confirm,
    QCoro::Task<ObjectActionGroup::Result> (Core::Docker::IDockerSshService::*call)(Core::Endpoints::EndpointConfig,
                                                                                    QString,
                                                                                    Core::Async::CancellationToken))
{
    ObjectActionGroup::Request request;
    request.Label = label;
    if (confirm) {
        request.ConfirmTitle = Text("object.confirmTitle", {label, Title()});
        request.ConfirmMessage = confirm;
    }
    request.Run = [this, call](Core::Async::CancellationToken token) {
        return (m_docker.*call)(m_endpoint, m_containerId, token);
    };
    co_await RunActionAsync(m_actions, std::move(request));
}

QCoro::Task<> DockerContainerViewModel::StartAsync()
{
    return ActAsync(Text("object.start"), std::nullopt, &Core::Docker::IDockerSshService::StartContainerAsync);
}

QCoro::Task<> DockerContainerViewModel::StopAsync()
{
    return ActAsync(Text("object.stop"), Text("docker.confirmStop"),
                    &Core::Docker::IDockerSshService::StopContainerAsync);
}

QCoro::Task<> DockerContainerViewModel::RestartAsync()
{
    return ActAsync(Text("object.restart"), Text("docker.confirmRestart"),
                    &Core::Docker::IDockerSshService::RestartContainerAsync);
}

namespace {

QString OutputText(const ObjectActionGroup::Result& result, const char* actionKey)
{
    if (result.State != ConnectivityState::Reachable) {
        return Framework::Failures::Sentence(Framework::Failures::FromPoll(result, Text(actionKey)));
    }
    const QString output = result.Data;
    return output.isEmpty() ? Text("docker.noOutput") : output;
}

} // namespace

namespace {

QStringList Lines(const QString& text)
{
    auto lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

} // namespace

void DockerContainerViewModel::SetLogs(const QString& text, bool loading)
{
    m_logs = text;
    m_logsLoading = loading;
    m_logLines.setStringList(Lines(text));
    Q_EMIT logsChanged();
}

void DockerContainerViewModel::SetInspection(const QString& text, bool loading)
{
    m_inspection = text;
    m_inspectionLoading = loading;
    m_inspectionLines.setStringList(Lines(text));
    Q_EMIT inspectionChanged();
}

QCoro::Task<> DockerContainerViewModel::LoadLogsAsync()
{
    auto guard = m_logLoads.Next();
    SetLogs(Text("docker.loading"), true);
    const auto result = co_await m_docker.GetContainerLogsAsync(m_endpoint, m_containerId, guard.Token());
    if (!guard) {
        co_return;
    }
    SetLogs(OutputText(result, "docker.logsAction"), false);
}

QCoro::Task<> DockerContainerViewModel::LoadInspectionAsync()
{
    auto guard = m_inspectLoads.Next();
    SetInspection(Text("docker.loading"), true);
    const auto result = co_await m_docker.InspectContainerAsync(m_endpoint, m_containerId, guard.Token());
    if (!guard) {
        co_return;
    }
    SetInspection(OutputText(result, "docker.inspectAction"), false);
}

} // namespace Tollgard::App::Pages
