#pragma once

#include "core/async/WaitFor.h"
#include "core/proxmox/PbsService.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/core/proxmox/ProxmoxTestSupport.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/TestStores.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestPki.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

namespace Tollgard::Core::Proxmox::Testing {

using Async::WaitFor;
using Endpoints::AuthMethod;
using Endpoints::EndpointConfig;
using Endpoints::EndpointType;
using Monitoring::ConnectivityState;
using Tests::FakeProxmoxServer;

// One fake server per test with a certificate made once per run, the stores
// over an in-memory secure store and one shared ticket service, as the application wires them.
class ProxmoxServerTest : public ::testing::Test {
protected:
    static Tests::TestPki& Pki()
    {
        static Tests::TestPki pki;
        return pki;
    }
    static const Tests::TestIdentity& SelfSigned()
    {
        static const Tests::TestIdentity identity = Pki().SelfSigned({QStringLiteral("pve1.test")});
        return identity;
    }
    static QString Fingerprint(const Tests::TestIdentity& identity)
    {
        return Tls::CertificateFingerprint::Compute(identity.Certificate);
    }

    void Start(FakeProxmoxServer::Kind kind, const Tests::TestIdentity& identity = SelfSigned())
    {
        Server = std::make_unique<FakeProxmoxServer>(kind, identity);
        Server->AddUser(QStringLiteral("root@pam"), QStringLiteral("s3cret"));
        Server->SetRoute("GET", "/api2/json/nodes", FakeProxmoxServer::Reply{200, Fixture("pve-nodes.json")});
        Server->SetRoute("GET", "/api2/json/cluster/status",
                         FakeProxmoxServer::Reply{200, Fixture("pve-cluster-status.json")});
        Server->SetRoute("GET", "/api2/json/version",
                         FakeProxmoxServer::Reply::Data(R"({"release":"8.2","repoid":"faa83925","version":"8.2.4"})"));
    }

    // An endpoint of the server's kind, pinned to its certificate.
    EndpointConfig Endpoint(EndpointType type, AuthMethod method, const Tests::TestIdentity& identity = SelfSigned())
    {
        EndpointConfig endpoint =
            EndpointConfig::Create(type, QStringLiteral("Lab node"), Server->BaseUrl(), Endpoints::EndpointAuth{});
        endpoint.Auth.Method = method;
        if (method == AuthMethod::Identity) {
            const QUuid id = QUuid::createUuid();
            Stores.AddIdentity({id, QStringLiteral("root"), QStringLiteral("root@pam"), QStringLiteral("s3cret")});
            endpoint.Auth.CredentialId = id;
        } else if (method == AuthMethod::ApiKey) {
            const QUuid id = QUuid::createUuid();
            const QString token = type == EndpointType::Pbs ? QStringLiteral("root@pam!monitor:9f2c-secret")
                                                            : QStringLiteral("root@pam!monitor=9f2c-secret");
            Server->AddApiToken(token);
            Stores.AddApiKey({id, QStringLiteral("monitor"), token});
            endpoint.Auth.CredentialId = id;
        }
        Stores.SetCertificatePin(endpoint.Id, Fingerprint(identity));
        return endpoint;
    }

    // Budgets of a few hundred milliseconds, so a test of what a time-out
    // does need not wait for the real ones.
    void UseBudgets(std::chrono::milliseconds request, std::chrono::milliseconds login)
    {
        m_pve.reset();
        m_pbs.reset();
        m_requestBudget = request;
        Tickets = std::make_shared<ProxmoxTicketAuthService>(
            Trust, Credentials, HttpHandlerFactory(), [this] { return Clock; }, login);
    }

    ProxmoxVeService& Pve()
    {
        if (!m_pve) {
            m_pve =
                std::make_unique<ProxmoxVeService>(Trust, Credentials, HttpHandlerFactory(), Tickets, m_requestBudget);
        }
        return *m_pve;
    }
    PbsService& Pbs()
    {
        if (!m_pbs) {
            m_pbs = std::make_unique<PbsService>(Trust, Credentials, HttpHandlerFactory(), Tickets, m_requestBudget);
        }
        return *m_pbs;
    }

    Tests::TestStores Stores;
    Storage::SecureStorageCertificateTrustStore& Trust = Stores.Trust;
    Storage::SecureStorageCredentialStore& Credentials = Stores.Credentials;
    QDateTime Clock = QDateTime::currentDateTimeUtc();
    std::shared_ptr<ProxmoxTicketAuthService> Tickets =
        std::make_shared<ProxmoxTicketAuthService>(Trust, Credentials, HttpHandlerFactory(), [this] { return Clock; });
    std::unique_ptr<FakeProxmoxServer> Server;

private:
    std::chrono::milliseconds m_requestBudget = ProxmoxApiClientBase::RequestTimeout;
    std::unique_ptr<ProxmoxVeService> m_pve;
    std::unique_ptr<PbsService> m_pbs;
};

} // namespace Tollgard::Core::Proxmox::Testing
