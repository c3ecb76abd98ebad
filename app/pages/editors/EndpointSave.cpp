#include "app/pages/editors/EndpointSave.h"

#include "core/tls/RdpTrustKey.h"

namespace Tollgard::App::Pages::Editors {

QCoro::Task<> SaveEndpointAsync(EndpointSaveStores stores, EndpointSavePlan plan)
{
    const QUuid id = plan.Endpoint.Id;
    if (plan.SshPin) {
        co_await stores.HostKeys.SaveFingerprintAsync(id, *plan.SshPin);
    }
    if (plan.CertificatePin) {
        co_await stores.CertificateTrust.SaveFingerprintAsync(id, *plan.CertificatePin);
    }
    if (plan.RdpPin) {
        co_await stores.CertificateTrust.SaveFingerprintAsync(Core::Tls::RdpTrustKey(id), *plan.RdpPin);
    }
    if (plan.HostSshApplies) {
        if (plan.HostSsh) {
            if (plan.HostSshPin) {
                co_await stores.HostKeys.SaveFingerprintAsync(id, *plan.HostSshPin);
            }
            co_await stores.HostSsh.SaveAsync(*plan.HostSsh);
        } else {
            co_await stores.HostSsh.DeleteAsync(id);
        }
    }
    if (plan.Editing) {
        co_await stores.Endpoints.UpdateAsync(plan.Endpoint);
    } else {
        co_await stores.Endpoints.AddAsync(plan.Endpoint);
    }
}

QCoro::Task<> DeleteEndpointAsync(EndpointSaveStores stores, QUuid id)
{
    co_await stores.HostSsh.DeleteAsync(id);
    co_await stores.Endpoints.DeleteAsync(id);
}

} // namespace Tollgard::App::Pages::Editors
