// Pages in the real window, closed while their work is still out: the work
// ends after the page is gone, the view model is deleted only after its QML
// page, and no binding meets a view model that died first (a QML warning
// fails the test).
//
// The page is popped from the test's own code, outside any event handler,
// so the deletion of its QML item waits for a running event loop; the
// page's work then ends inside an event handler (a reply, a timer), whose
// deletions the pumping takes at once. That is the order in which a view
// model that went when its work ended died under its item's bindings
// ("Cannot read property ... of null", dozens per page).
#include "app/pages/esxi/EsxiVmViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/pages/hyperv/HyperVVmViewModel.h"
#include "app/pages/proxmox/ProxmoxGuestViewModel.h"
#include "app/pages/workloads/DockerContainerViewModel.h"
#include "app/pages/workloads/IisSiteViewModel.h"
#include "core/docker/DockerDemoData.h"
#include "core/hyperv/HyperVDemoData.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Async::CancellationToken;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::EndpointPollResult;
using Core::Monitoring::PollTask;
using TextResult = EndpointPollResult<QString>;

namespace {

// What the page is polled with comes from the demonstration data (the
// services answer a demonstration copy of the endpoint), while the page
// itself sees a managed endpoint, so its actions are offered. Every action
// waits at the gate, failing once let through.
struct Held {
    Tests::Gate Gate;
    int Sent = 0;

    static EndpointConfig Demo(EndpointConfig endpoint)
    {
        endpoint.IsDemo = true;
        return endpoint;
    }
    template<typename T = QString>
    PollTask<T> ActAsync(EndpointConfig endpoint)
    {
        ++Sent;
        // Once sent, an action is the host's: the page's token does not reach it.
        co_await Gate.PassAsync(CancellationToken::None());
        co_return Core::Monitoring::EndpointPollResult<T>::Failed(
            endpoint, QDateTime::currentDateTimeUtc(),
            Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("refused by the host")));
    }
};

class HeldDocker final : public Core::Docker::IDockerSshService, public Held {
public:
    explicit HeldDocker(Core::Docker::IDockerSshService& real) : m_real(real) {}
    PollTask<QList<Core::Docker::DockerContainerSummary>> GetContainersAsync(EndpointConfig e,
                                                                             CancellationToken t) override
    {
        return m_real.GetContainersAsync(Demo(e), t);
    }
    PollTask<QString> StartContainerAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }
    PollTask<QString> StopContainerAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }
    PollTask<QString> RestartContainerAsync(EndpointConfig e, QString, CancellationToken) override
    {
        return ActAsync(e);
    }
    PollTask<QString> GetContainerLogsAsync(EndpointConfig e, QString id, CancellationToken t) override
    {
        return m_real.GetContainerLogsAsync(Demo(e), id, t);
    }
    PollTask<QString> InspectContainerAsync(EndpointConfig e, QString id, CancellationToken t) override
    {
        return m_real.InspectContainerAsync(Demo(e), id, t);
    }

private:
    Core::Docker::IDockerSshService& m_real;
};

class HeldIis final : public Core::Iis::IIisSshService, public Held {
public:
    explicit HeldIis(Core::Iis::IIisSshService& real) : m_real(real) {}
    PollTask<QList<Core::Iis::IisSiteSummary>> GetSitesAsync(EndpointConfig e, CancellationToken t) override
    {
        return m_real.GetSitesAsync(Demo(e), t);
    }
    PollTask<QString> StartSiteAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }
    PollTask<QString> StopSiteAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }
    PollTask<QString> RestartSiteAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }
    PollTask<QString> StartAppPoolAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }
    PollTask<QString> StopAppPoolAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }
    PollTask<QString> RestartAppPoolAsync(EndpointConfig e, QString, CancellationToken) override { return ActAsync(e); }

private:
    Core::Iis::IIisSshService& m_real;
};

class HeldHyperV final : public Core::HyperV::IHyperVSshService, public Held {
public:
    explicit HeldHyperV(Core::HyperV::IHyperVSshService& real) : m_real(real) {}
    PollTask<QList<Core::HyperV::HyperVVmSummary>> GetVmsAsync(EndpointConfig e, CancellationToken t) override
    {
        return m_real.GetVmsAsync(Demo(e), t);
    }
    PollTask<Core::HyperV::HyperVActionOutcome> PerformVmActionAsync(EndpointConfig e, QUuid,
                                                                     Core::HyperV::HyperVVmAction,
                                                                     CancellationToken) override
    {
        return ActAsync<Core::HyperV::HyperVActionOutcome>(e);
    }

private:
    Core::HyperV::IHyperVSshService& m_real;
};

class HeldEsxi final : public Core::Esxi::IEsxiSshService, public Held {
public:
    explicit HeldEsxi(Core::Esxi::IEsxiSshService& real) : m_real(real) {}
    PollTask<Core::Esxi::EsxiHostStats> GetHostStatsAsync(EndpointConfig e, CancellationToken t) override
    {
        return m_real.GetHostStatsAsync(Demo(e), t);
    }
    PollTask<QList<Core::Esxi::EsxiDatastoreSummary>> GetDatastoresAsync(EndpointConfig e, CancellationToken t) override
    {
        return m_real.GetDatastoresAsync(Demo(e), t);
    }
    PollTask<QList<Core::Esxi::EsxiGuestSummary>> GetGuestsAsync(EndpointConfig e, CancellationToken t) override
    {
        return m_real.GetGuestsAsync(Demo(e), t);
    }
    PollTask<Core::Esxi::EsxiNetworkingSummary> GetNetworkingAsync(EndpointConfig e, CancellationToken t) override
    {
        return m_real.GetNetworkingAsync(Demo(e), t);
    }
    PollTask<Core::Esxi::EsxiVmHardwareSummary> GetVmHardwareAsync(EndpointConfig e, std::int32_t id,
                                                                   CancellationToken t) override
    {
        return m_real.GetVmHardwareAsync(Demo(e), id, t);
    }
    PollTask<QString> PerformGuestActionAsync(EndpointConfig e, std::int32_t, Core::Esxi::EsxiGuestAction,
                                              CancellationToken) override
    {
        return ActAsync(e);
    }
    PollTask<QString> PerformHostActionAsync(EndpointConfig e, Core::Host::HostPowerAction, CancellationToken) override
    {
        return ActAsync(e);
    }

private:
    Core::Esxi::IEsxiSshService& m_real;
};

// The real Proxmox VE service on demonstration answers, with held actions.
class HeldProxmox final : public Core::Proxmox::ProxmoxVeService, public Held {
public:
    using ProxmoxVeService::ProxmoxVeService;
    PollTask<Core::Proxmox::ProxmoxGuestStatus> GetGuestStatusAsync(EndpointConfig e, int32_t id,
                                                                    Core::Proxmox::ProxmoxGuestType type,
                                                                    CancellationToken t) override
    {
        return ProxmoxVeService::GetGuestStatusAsync(Demo(e), id, type, t);
    }
    PollTask<QString> GetGuestConfigAsync(EndpointConfig e, int32_t id, Core::Proxmox::ProxmoxGuestType type,
                                          CancellationToken t) override
    {
        return ProxmoxVeService::GetGuestConfigAsync(Demo(e), id, type, t);
    }
    PollTask<QString> PerformGuestActionAsync(EndpointConfig e, int32_t, Core::Proxmox::ProxmoxGuestType,
                                              Core::Proxmox::ProxmoxGuestAction, CancellationToken) override
    {
        return ActAsync(e);
    }
};

EndpointConfig Managed(Core::Endpoints::EndpointType type)
{
    return EndpointConfig::Create(type, QStringLiteral("lab"), QStringLiteral("192.0.2.1"), {});
}

} // namespace

TEST(ObjectPageCloseTest, EachObjectPageClosedMidActionLetsGoOfItsViewModelFirst)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    auto& services = *app.services;
    auto& stores = services.Stores;
    auto& dialogs = *app.shell->Dialogs();
    App::Framework::Notices notices;
    nav.SetNotices(&notices);

    HeldDocker docker(services.Docker);
    HeldIis iis(services.Iis);
    HeldHyperV hyperV(services.HyperV);
    HeldEsxi esxi(services.Esxi);
    HeldProxmox proxmox(*stores.CertificateTrust, *stores.Credentials);
    App::Pages::GuestSshPanelServices panel{*stores.Credentials,
                                            *stores.HostKeys,
                                            services.HostKeyVerification,
                                            dialogs,
                                            app.shell->Routes(),
                                            &services.Docker,
                                            {}};

    struct Case {
        const char* Page;
        Held& Service;
        std::function<std::unique_ptr<App::Pages::ObjectPageViewModel>()> Make;
        // Starts the page's action (asking first where the page asks).
        std::function<void(App::Framework::PageViewModel&)> Act;
    };
    const auto stop = [](App::Framework::PageViewModel& page) { QMetaObject::invokeMethod(&page, "stop"); };
    const Case cases[] = {
        {"docker container", docker,
         [&] {
             return std::make_unique<App::Pages::DockerContainerViewModel>(
                 Managed(Core::Endpoints::EndpointType::Ssh),
                 QString::fromLatin1(Core::Docker::DockerDemoData::FirstContainerId), QStringLiteral("docker-host"),
                 docker, dialogs);
         },
         stop},
        {"IIS site", iis,
         [&] {
             return std::make_unique<App::Pages::IisSiteViewModel>(Managed(Core::Endpoints::EndpointType::WindowsSsh),
                                                                   QStringLiteral("Intranet"), iis, dialogs);
         },
         [](App::Framework::PageViewModel& page) { QMetaObject::invokeMethod(&page, "stopSite"); }},
        {"Hyper-V machine", hyperV,
         [&] {
             App::Pages::HyperVGuestServices guest{services.WindowsProcesses,
                                                   services.Iis,
                                                   services.Mssql,
                                                   *stores.HyperVGuestSshConfigs,
                                                   *stores.Credentials,
                                                   *stores.HostKeys,
                                                   services.HostKeyVerification,
                                                   {}};
             return std::make_unique<App::Pages::HyperVVmViewModel>(
                 Managed(Core::Endpoints::EndpointType::WindowsSsh),
                 QUuid(QString::fromLatin1(Core::HyperV::HyperVDemoData::SqlServerVmId)), QStringLiteral("SQL01"),
                 hyperV, guest, dialogs, app.shell->Routes());
         },
         stop},
        {"ESXi machine", esxi,
         [&] {
             return std::make_unique<App::Pages::EsxiVmViewModel>(
                 Managed(Core::Endpoints::EndpointType::Esxi), 14, QStringLiteral("ubuntu-docker"),
                 App::Pages::EsxiVmViewModel::Services{esxi,
                                                       services.EsxiConsoleTickets,
                                                       *stores.CertificateTrust,
                                                       dialogs,
                                                       app.shell->Routes(),
                                                       *stores.EsxiGuestDockerConfigs,
                                                       *stores.Credentials,
                                                       *stores.HostKeys,
                                                       services.HostKeyVerification,
                                                       services.Docker,
                                                       {}});
         },
         stop},
        {"Proxmox guest", proxmox,
         [&] {
             return std::make_unique<App::Pages::ProxmoxGuestViewModel>(
                 Managed(Core::Endpoints::EndpointType::ProxmoxVe), 100, Core::Proxmox::ProxmoxGuestType::Qemu,
                 QStringLiteral("web"), proxmox, *stores.GuestDockerConfigs, panel);
         },
         stop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        c.Service.Gate.Closed = true;
        const int sent = c.Service.Sent;
        QPointer<App::Framework::PageViewModel> page(nav.Push(c.Make()));
        auto* object = qobject_cast<App::Pages::ObjectPageViewModel*>(page.data());
        ASSERT_TRUE(Tests::Eventually([&] { return object->PendingWork() == 0 && object->ObjectShown(); }));
        Tests::Settle();
        c.Act(*page);
        ASSERT_TRUE(Tests::Eventually([&] {
            if (dialogs.IsOpen()) {
                dialogs.answer(true);
            }
            return c.Service.Gate.Waiting() == 1;
        }));
        EXPECT_EQ(c.Service.Sent, sent + 1);
        Tests::Settle();

        nav.goBack();
        Tests::Pump(200);
        EXPECT_TRUE(page) << "deleted while its action was out";
        QTimer::singleShot(0, [&] { c.Service.Gate.Open(); });
        // The action ends and the view model is done, while its QML page still waits.
        Tests::Pump(300);
        EXPECT_TRUE(Tests::PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull();
        })) << "the closed page was never deleted";
    }
    // Each failure that came after its page was closed reached the notices.
    EXPECT_EQ(notices.Count(), 5);
    EXPECT_TRUE(notices.Text().contains(QStringLiteral("refused by the host"))) << notices.Text().toStdString();
}

// A tool page closed while its reads are out (the device's public address,
// held by a slow provider): its work ends at the close, inside an event
// handler, and its QML page still goes first.
TEST(ObjectPageCloseTest, AToolPageClosedMidReadLetsGoOfItsViewModelFirst)
{
    Tests::WindowHarness app;
    app.geolocationDelay = std::chrono::seconds(3);
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    nav.SetCurrentTab(1);
    Tests::Settle();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        app.shell->Routes().OpenTool(App::Pages::ToolPage::DeviceInfo);
        QPointer<App::Framework::PageViewModel> page(nav.ShownPage());
        ASSERT_TRUE(Tests::Eventually([&] { return page->property("lookingUp").toBool(); }));
        Tests::Settle();
        nav.goBack();
        Tests::Pump(300);
        EXPECT_TRUE(Tests::PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull();
        })) << "the closed page was never deleted";
    }
}
