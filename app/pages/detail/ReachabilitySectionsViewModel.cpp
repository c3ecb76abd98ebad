#include "app/pages/detail/ReachabilitySectionsViewModel.h"

#include "app/localization/AppStrings.h"

#include <QLocale>

namespace Tollgard::App::Pages::Detail {

using Core::Monitoring::ConnectivityState;
using Localization::Text;

QCoro::Task<DetailStatus> ReachabilitySectionsViewModel::PollAsync(Core::Endpoints::EndpointConfig endpoint,
                                                                   Framework::Guard guard)
{
    auto request = m_request(std::move(endpoint), guard.Token());
    const auto probe = co_await std::move(request);
    if (!guard) {
        co_return DetailStatus{};
    }
    if (probe.State != ConnectivityState::Reachable) {
        co_return DetailStatus{Framework::Failures::FromConnectivity(probe.State, probe.ErrorMessage), {}, {}};
    }
    if (!probe.Latency) {
        co_return DetailStatus{std::nullopt, Text("detail.reachableNow"), {}};
    }
    co_return DetailStatus{std::nullopt, Text("detail.reachable", {QLocale().toString(probe.Latency->count())}), {}};
}

} // namespace Tollgard::App::Pages::Detail
