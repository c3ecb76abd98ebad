#pragma once

#include "core/docker/DockerSshService.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "tests/app/shell/ShellFakes.h"

#include <QStringList>

namespace Tollgard::Tests {

// A Proxmox VE node that answers a guest's status, actions and
// configuration as the test sets them, holds callers at gates and keeps what
// it was asked ("status", "action:2", "config"). Everything else fails.
class FakeProxmoxGuests final : public Core::Proxmox::IProxmoxVeService {
public:
    template<typename T>
    using Result = Core::Monitoring::EndpointPollResult<T>;
    using EndpointConfig = Core::Endpoints::EndpointConfig;
    using CancellationToken = Core::Async::CancellationToken;
    using GuestType = Core::Proxmox::ProxmoxGuestType;

    Result<Core::Proxmox::ProxmoxGuestStatus> Status;
    Result<QString> ActionResult = Success(QStringLiteral("UPID:pve1:0012D000:0ABD0000:65532D00:qmstop:100:root@pam:"));
    Result<QString> Config = Success(QStringLiteral("{\n  \"cores\": 2\n}"));
    // The task an action started, as each status read finds it.
    Result<Core::Proxmox::ProxmoxTaskStatus> TaskStatus =
        Success(Core::Proxmox::ProxmoxTaskStatus{false, QStringLiteral("OK")});
    Gate Polls;
    Gate Acts;
    Gate Loads;
    QStringList Calls;

    template<typename T>
    static Result<T> Success(T data)
    {
        return Result<T>::Success({}, std::move(data), QDateTime::currentDateTimeUtc());
    }
    template<typename T = QString>
    static Result<T> Failure(
        QString message, Core::Monitoring::ConnectivityState state = Core::Monitoring::ConnectivityState::Unreachable)
    {
        return Result<T>::Failed({}, QDateTime::currentDateTimeUtc(),
                                 Core::Failure((state == Core::Monitoring::ConnectivityState::TrustMismatch
                                                    ? Core::FailureKind::IdentityChanged
                                                    : Core::FailureKind::Unreachable),
                                               std::move(message)));
    }

    QCoro::Task<Result<Core::Proxmox::ProxmoxGuestStatus>> GetGuestStatusAsync(EndpointConfig, int32_t, GuestType,
                                                                               CancellationToken token) override
    {
        Calls.append(QStringLiteral("status"));
        co_await Polls.PassAsync(token);
        auto answer = Status;
        co_return answer;
    }
    QCoro::Task<Result<QString>> PerformGuestActionAsync(EndpointConfig, int32_t, GuestType,
                                                         Core::Proxmox::ProxmoxGuestAction action,
                                                         CancellationToken token) override
    {
        Calls.append(QStringLiteral("action:%1").arg(static_cast<int>(action)));
        // Once sent, an action is the node's: the caller can only stop waiting.
        Q_UNUSED(token);
        co_await Acts.PassAsync(CancellationToken::None());
        auto answer = ActionResult;
        co_return answer;
    }
    QCoro::Task<Result<Core::Proxmox::ProxmoxTaskStatus>> GetTaskStatusAsync(EndpointConfig, QString,
                                                                             CancellationToken) override
    {
        Calls.append(QStringLiteral("task"));
        auto answer = TaskStatus;
        co_return answer;
    }
    QCoro::Task<Result<QString>> GetGuestConfigAsync(EndpointConfig, int32_t, GuestType,
                                                     CancellationToken token) override
    {
        Calls.append(QStringLiteral("config"));
        co_await Loads.PassAsync(token);
        auto answer = Config;
        co_return answer;
    }

    QCoro::Task<Result<Core::Proxmox::ProxmoxGuestSummary>> GetGuestsAsync(EndpointConfig, CancellationToken) override
    {
        co_return Unused<Core::Proxmox::ProxmoxGuestSummary>();
    }
    QCoro::Task<Result<QList<Core::Proxmox::ProxmoxStorageSummary>>> GetStorageAsync(EndpointConfig,
                                                                                     CancellationToken) override
    {
        co_return Unused<QList<Core::Proxmox::ProxmoxStorageSummary>>();
    }
    QCoro::Task<Result<Core::Proxmox::ProxmoxVncTicket>> GetVncTicketAsync(EndpointConfig, int32_t,
                                                                           CancellationToken) override
    {
        co_return Unused<Core::Proxmox::ProxmoxVncTicket>();
    }
    QCoro::Task<Result<Core::Proxmox::ProxmoxTermProxyTicket>> GetTermProxyTicketAsync(EndpointConfig, int32_t,
                                                                                       CancellationToken) override
    {
        co_return Unused<Core::Proxmox::ProxmoxTermProxyTicket>();
    }
    QCoro::Task<Result<QList<QString>>> GetClusterNodeNamesAsync(EndpointConfig, CancellationToken) override
    {
        co_return Unused<QList<QString>>();
    }
    QCoro::Task<Result<int32_t>> GetNextVmIdAsync(EndpointConfig, CancellationToken) override
    {
        co_return Unused<int32_t>();
    }
    QCoro::Task<Result<QString>> CloneGuestAsync(EndpointConfig, int32_t, GuestType, int32_t, QString, bool,
                                                 CancellationToken) override
    {
        co_return Unused<QString>();
    }
    QCoro::Task<Result<QString>> MigrateGuestAsync(EndpointConfig, int32_t, GuestType, QString, bool,
                                                   CancellationToken) override
    {
        co_return Unused<QString>();
    }
    QCoro::Task<Result<QString>> DeleteGuestAsync(EndpointConfig, int32_t, GuestType, CancellationToken) override
    {
        co_return Unused<QString>();
    }
    QCoro::Task<Result<QString>> PerformHostActionAsync(EndpointConfig, Core::Host::HostPowerAction,
                                                        CancellationToken) override
    {
        co_return Unused<QString>();
    }
    QCoro::Task<Result<Core::Proxmox::ProxmoxNodeStatus>> GetNodeStatusAsync(EndpointConfig, CancellationToken) override
    {
        co_return Unused<Core::Proxmox::ProxmoxNodeStatus>();
    }
    QCoro::Task<Result<QList<Core::Proxmox::BackupTaskSummary>>> GetRecentBackupTasksAsync(EndpointConfig, int32_t,
                                                                                           CancellationToken) override
    {
        co_return Unused<QList<Core::Proxmox::BackupTaskSummary>>();
    }
    QCoro::Task<Result<QList<Core::Proxmox::BackupTaskSummary>>> GetRecentTasksAsync(EndpointConfig, int32_t,
                                                                                     CancellationToken) override
    {
        co_return Unused<QList<Core::Proxmox::BackupTaskSummary>>();
    }
    QCoro::Task<Result<QString>> GetTaskLogAsync(EndpointConfig, QString, CancellationToken) override
    {
        co_return Unused<QString>();
    }
    QCoro::Task<Result<QString>> GetVersionAsync(EndpointConfig, CancellationToken) override
    {
        co_return Unused<QString>();
    }
    QCoro::Task<Result<QList<Core::Proxmox::ProxmoxDiskSummary>>> GetDisksAsync(EndpointConfig,
                                                                                CancellationToken) override
    {
        co_return Unused<QList<Core::Proxmox::ProxmoxDiskSummary>>();
    }
    QCoro::Task<Result<Core::Proxmox::ProxmoxDiskSmartInfo>> GetDiskSmartAsync(EndpointConfig, QString,
                                                                               CancellationToken) override
    {
        co_return Unused<Core::Proxmox::ProxmoxDiskSmartInfo>();
    }

private:
    template<typename T>
    static Result<T> Unused()
    {
        return Failure<T>(QStringLiteral("not answered by this fake"));
    }
};

// The Docker host inside a guest: lists what the test sets and counts the
// listings (with the endpoint each was for); it acts on nothing.
class FakeGuestDocker final : public Core::Docker::IDockerSshService {
public:
    using Listing = Core::Monitoring::EndpointPollResult<QList<Core::Docker::DockerContainerSummary>>;
    using TextResult = Core::Monitoring::EndpointPollResult<QString>;

    Listing Containers;
    QList<Core::Endpoints::EndpointConfig> Listed;
    // Closed: the listing hangs as a docker that never returns does, until
    // the caller gives it up.
    Gate Lists;

    QCoro::Task<Listing> GetContainersAsync(Core::Endpoints::EndpointConfig endpoint,
                                            Core::Async::CancellationToken token) override
    {
        Listed.append(endpoint);
        co_await Lists.PassAsync(token);
        auto answer = Containers;
        co_return answer;
    }
    QCoro::Task<TextResult> StartContainerAsync(Core::Endpoints::EndpointConfig, QString,
                                                Core::Async::CancellationToken) override
    {
        co_return Refused();
    }
    QCoro::Task<TextResult> StopContainerAsync(Core::Endpoints::EndpointConfig, QString,
                                               Core::Async::CancellationToken) override
    {
        co_return Refused();
    }
    QCoro::Task<TextResult> RestartContainerAsync(Core::Endpoints::EndpointConfig, QString,
                                                  Core::Async::CancellationToken) override
    {
        co_return Refused();
    }
    QCoro::Task<TextResult> GetContainerLogsAsync(Core::Endpoints::EndpointConfig, QString,
                                                  Core::Async::CancellationToken) override
    {
        co_return Refused();
    }
    QCoro::Task<TextResult> InspectContainerAsync(Core::Endpoints::EndpointConfig, QString,
                                                  Core::Async::CancellationToken) override
    {
        co_return Refused();
    }

private:
    static TextResult Refused()
    {
        return TextResult::Failed(
            {}, QDateTime::currentDateTimeUtc(),
            Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("not answered by this fake")));
    }
};

} // namespace Tollgard::Tests
