#pragma once

#include "core/hyperv/HyperVCommands.h"
#include "core/hyperv/HyperVVmSummary.h"
#include "core/ssh/SshServiceBase.h"

#include <QList>
#include <QString>

namespace Tollgard::Core::HyperV {

// Hyper-V virtual machines of a Windows host, through PowerShell over SSH.
class IHyperVSshService {
public:
    virtual ~IHyperVSshService() = default;

    virtual QCoro::Task<Monitoring::EndpointPollResult<QList<HyperV::HyperVVmSummary>>> GetVmsAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) = 0;
    // Acts on the machine with id vmId; a machine that is gone is a failure.
    // The token can stop the connect only: once sent, the action runs to its
    // end (stopping a reboot halfway would leave the machine off). A reboot
    // that had to reset the machine answers HardReset. An action outside the
    // enumeration raises ArgumentOutOfRangeError (demonstration endpoints
    // answer before looking at it).
    virtual QCoro::Task<Monitoring::EndpointPollResult<HyperV::HyperVActionOutcome>> PerformVmActionAsync(
        Endpoints::EndpointConfig endpoint, QUuid vmId, HyperV::HyperVVmAction action,
        Async::CancellationToken token) = 0;
};

class HyperVSshService final : public IHyperVSshService, private Ssh::SshServiceBase {
public:
    explicit HyperVSshService(Ssh::ISshConnector& connector);

    QCoro::Task<Monitoring::EndpointPollResult<QList<HyperV::HyperVVmSummary>>> GetVmsAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<HyperV::HyperVActionOutcome>> PerformVmActionAsync(
        Endpoints::EndpointConfig endpoint, QUuid vmId, HyperV::HyperVVmAction action,
        Async::CancellationToken token) override;
    // What the listing script raises for an account that is neither an
    // administrator nor a Hyper-V administrator, which sees no machines; the
    // listing then fails as AccessDenied with the sentence that says so.
    static constexpr const char* MissingRightMarker = "tollgard:no-hyperv-right";

    // The command line of the listing script.
    static QString ListCommand();
};

} // namespace Tollgard::Core::HyperV
