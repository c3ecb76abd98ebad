#include "core/dyndns/PublicIpProbe.h"

#include "core/http/HttpGet.h"

namespace Tollgard::Core::DynDns {

QCoro::Task<std::optional<QString>> PublicIpProbe::GetCurrentIpAsync(Async::CancellationToken token)
{
    // Named: g++ 12 destroys an aggregate temporary inside co_await twice.
    Http::HttpGetRequest request{m_settings.EchoUrl, {}, m_settings.Timeout, std::nullopt};
    const Result<Http::HttpGetResponse> response = co_await Http::HttpGetAsync(std::move(request), std::move(token));
    if (!response || !response->IsSuccessStatus()) {
        co_return std::nullopt;
    }
    // Not checked for the form of an address: the coordinator only compares it.
    const QString address = QString::fromUtf8(response->Body).trimmed();
    if (address.isEmpty()) {
        co_return std::nullopt;
    }
    co_return address;
}

} // namespace Tollgard::Core::DynDns
