#include "app/pages/detail/EsxiSectionsViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Tollgard::App::Pages::Detail {

using Controls::DisplayFormat::BytesAdaptive;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Localization::Text;
using namespace ProxmoxRows;

namespace {

template<typename Row, typename Record>
QList<QVariantMap> RowsFrom(const QList<Record>& records)
{
    QList<QVariantMap> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        rows.append(Row::From(record).ToMap());
    }
    return rows;
}

} // namespace

EsxiSectionsViewModel::EsxiSectionsViewModel(DetailPage& page, Core::Esxi::IEsxiSshService& host)
    : DetailBody(page), m_host(host), m_datastoreModel(RowRoles<StorageRowViewModel>()),
      m_vSwitchModel(RowRoles<EsxiVSwitchRowViewModel>()), m_nicModel(RowRoles<EsxiNicRowViewModel>()),
      m_vmkernelModel(RowRoles<EsxiVmkernelAdapterRowViewModel>()), m_guestModel(RowRoles<EsxiGuestRowViewModel>())
{
}

QCoro::Task<DetailStatus> EsxiSectionsViewModel::PollAsync(EndpointConfig endpoint, Framework::Guard guard)
{
    const auto token = guard.Token();
    std::exception_ptr error;
    // Each request is its own SSH connection; all four run at once.
    auto statsTask = m_host.GetHostStatsAsync(endpoint, token);
    auto datastoresTask = m_host.GetDatastoresAsync(endpoint, token);
    auto guestsTask = m_host.GetGuestsAsync(endpoint, token);
    auto networkingTask = m_host.GetNetworkingAsync(endpoint, token);
    auto requests = CatchInto(Core::Async::WhenAll(std::move(statsTask), std::move(datastoresTask),
                                                   std::move(guestsTask), std::move(networkingTask)),
                              error);
    const auto answers = co_await std::move(requests);
    if (!guard) {
        co_return DetailStatus{};
    }
    const auto& [stats, datastores, guests, networking] = answers;
    if (error || stats.State != ConnectivityState::Reachable) {
        // No figures of a host that did not answer or could not be signed
        // in to, neither zeros nor the last ones as if current: the card
        // hides, as every kind's does.
        if (m_overviewVisible) {
            m_overviewVisible = false;
            Q_EMIT hostChanged();
        }
        if (error) {
            std::rethrow_exception(error);
        }
        co_return DetailStatus{Framework::Failures::FromPoll(stats), {}, {}};
    }
    const auto& host = stats.Data;
    m_overviewVisible = true;
    m_cpuModelText = host.CpuModel.value_or(QString());
    m_cpuPercent = host.CpuTotalMhz > 0 ? host.CpuUsageMhz * 100.0 / host.CpuTotalMhz : 0.0;
    m_memoryPercent = host.MemoryTotalBytes > 0 ? static_cast<double>(host.MemoryUsedBytes) * 100.0 /
                                                      static_cast<double>(host.MemoryTotalBytes)
                                                : 0.0;
    m_memoryText =
        Text("detail.esxi.memoryLine", {BytesAdaptive(host.MemoryUsedBytes), BytesAdaptive(host.MemoryTotalBytes)});
    m_uptimeText = Text("detail.stats.uptime",
                        {Controls::DisplayFormat::Uptime(std::chrono::seconds(
                            std::clamp<int64_t>(host.UptimeSeconds, 0, std::numeric_limits<int64_t>::max() / 1000)))});
    Q_EMIT hostChanged();

    const bool datastoresRead = datastores.State == ConnectivityState::Reachable;
    const auto datastoreRows = datastoresRead ? RowsFrom<StorageRowViewModel>(datastores.Data) : QList<QVariantMap>{};
    m_datastoreModel.Replace(datastoreRows);
    m_datastoresEmpty = datastoreRows.isEmpty();

    m_guestRows.clear();
    if (guests.State == ConnectivityState::Reachable) {
        m_guestRows.reserve(guests.Data.size());
        for (const auto& guest : guests.Data) {
            m_guestRows.append(EsxiGuestRowViewModel::From(guest));
        }
    }
    m_guestModel.Replace(HostRows::ToMaps(m_guestRows));
    m_guestsEmpty = m_guestRows.isEmpty();

    // A failed networking read empties all three lists.
    const Core::Esxi::EsxiNetworkingSummary none;
    const auto& network = networking.State == ConnectivityState::Reachable ? networking.Data : none;
    const auto vSwitches = RowsFrom<EsxiVSwitchRowViewModel>(network.VSwitches);
    const auto nics = RowsFrom<EsxiNicRowViewModel>(network.Nics);
    const auto adapters = RowsFrom<EsxiVmkernelAdapterRowViewModel>(network.VmkernelAdapters);
    m_vSwitchModel.Replace(vSwitches);
    m_nicModel.Replace(nics);
    m_vmkernelModel.Replace(adapters);
    m_networkingEmpty = vSwitches.isEmpty() && nics.isEmpty() && adapters.isEmpty();
    Q_EMIT listsChanged();
    co_return DetailStatus{};
}

void EsxiSectionsViewModel::openGuest(int row)
{
    if (row < 0 || row >= m_guestRows.size()) {
        return;
    }
    const auto& guest = m_guestRows.at(row);
    Page().Routes().OpenEsxiVm(Page().CurrentEndpoint(), guest.VmId, guest.Name);
}

} // namespace Tollgard::App::Pages::Detail
