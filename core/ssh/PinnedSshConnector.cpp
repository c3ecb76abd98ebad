#include "core/ssh/PinnedSshConnector.h"

#include "core/ssh/SshTexts.h"

namespace Tollgard::Core::Ssh {

std::shared_ptr<PinnedSshConnector> PinnedSshConnector::Create(Credentials::ICredentialStore& credentials,
                                                               QUuid endpointId, QString fingerprint,
                                                               ISshBeforeConnectHook* beforeConnect)
{
    return std::shared_ptr<PinnedSshConnector>(
        new PinnedSshConnector(credentials, endpointId, std::move(fingerprint), beforeConnect));
}

PinnedSshConnector::PinnedSshConnector(Credentials::ICredentialStore& credentials, QUuid endpointId,
                                       QString fingerprint, ISshBeforeConnectHook* beforeConnect)
    : m_endpointId(endpointId), m_pin(endpointId, std::move(fingerprint)),
      m_connector(credentials, m_pin, beforeConnect)
{
}

QCoro::Task<SshConnectResult> PinnedSshConnector::ConnectAsync(Endpoints::EndpointConfig endpoint,
                                                               Async::CancellationToken token)
{
    const auto self = shared_from_this();
    if (endpoint.Id != m_endpointId) {
        // Without a pin the connector would trust whatever key it is shown.
        co_return Fail(Failure(FailureKind::IdentityChanged, SshTexts::HostKeyRefused(),
                               UserText::Reason("ssh.hostKeyRefused"), FailureStage::Identity));
    }
    co_return co_await m_connector.ConnectAsync(std::move(endpoint), std::move(token));
}

QCoro::Task<std::optional<QString>> PinnedSshConnector::Pin::GetFingerprintAsync(QUuid endpointId)
{
    if (endpointId != m_endpointId) {
        co_return std::nullopt;
    }
    // A copy: the task's result is moved out of what co_return is given.
    co_return std::optional<QString>(m_fingerprint);
}

QCoro::Task<> PinnedSshConnector::Pin::SaveFingerprintAsync(QUuid endpointId, QString fingerprint)
{
    if (endpointId == m_endpointId) {
        m_fingerprint = std::move(fingerprint);
    }
    co_return;
}

} // namespace Tollgard::Core::Ssh
