#pragma once

#include "app/framework/DialogService.h"
#include "tests/support/FakeRdpProbe.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/editors/CredentialEditorViewModel.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "tests/support/BlankPage.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/SshProbeResults.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>
#include "tests/support/PollFailure.h"

namespace Tollgard::Tests {

// A localised text of the editors by its key.
inline QString Str(const char* key) { return App::Localization::AppStrings::Get(QString::fromLatin1(key)); }

// Scripted host-key probes that record what each was asked.
class FakeHostKeyProbe final : public Core::Ssh::IHostKeyVerificationService {
public:
    struct Call {
        QString Kind; // "none", "password", "key"
        QString Host;
        std::int32_t Port = 0;
        QString Username;
        QString Secret;
        std::optional<QString> Expected;
    };
    Core::Ssh::SshHostProbeResult FingerprintResult = Tests::ProbeSaw(QStringLiteral("KEY-A"));
    Core::Ssh::SshHostProbeResult CredentialResult = Tests::ProbeSaw(QStringLiteral("KEY-A"));
    QList<Call> Calls;
    Gate Held;

    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeFingerprintOnlyAsync(QString host, std::int32_t port,
                                                                         QString username,
                                                                         Core::Async::CancellationToken) override
    {
        Calls.append({QStringLiteral("none"), host, port, username, {}, std::nullopt});
        auto result = FingerprintResult;
        co_await Held.PassAsync(Core::Async::CancellationToken::None());
        co_return result;
    }
    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeWithPasswordAsync(QString host, std::int32_t port, QString username,
                                                                      QString password, std::optional<QString> expected,
                                                                      Core::Async::CancellationToken) override
    {
        Calls.append({QStringLiteral("password"), host, port, username, password, expected});
        auto result = CredentialResult;
        co_return result;
    }
    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeWithSshKeyAsync(QString host, std::int32_t port, QString username,
                                                                    Core::Credentials::SshKeyCredential key,
                                                                    std::optional<QString> expected,
                                                                    Core::Async::CancellationToken) override
    {
        Calls.append({QStringLiteral("key"), host, port, username, key.Name, expected});
        auto result = CredentialResult;
        co_return result;
    }
    // A login as the credential probes make it, then the command (kept in
    // Commands); answers CommandResult, else as the credential probes do.
    std::optional<Core::Ssh::SshHostProbeResult> CommandResult;
    QStringList Commands;
    QCoro::Task<Core::Ssh::SshHostProbeResult> ProbeCommandAsync(QString host, std::int32_t port, QString username,
                                                                 Core::Ssh::SshProbeCredential credential,
                                                                 QString expected, QString command,
                                                                 Core::Async::CancellationToken) override
    {
        const auto* key = std::get_if<Core::Credentials::SshKeyCredential>(&credential);
        Calls.append({key ? QStringLiteral("key") : QStringLiteral("password"), host, port, username,
                      key ? key->Name : std::get<QString>(credential), expected});
        Commands.append(command);
        auto result = CommandResult.value_or(CredentialResult);
        co_return result;
    }
};

class FakeCertificateProbe final : public Core::Tls::ICertificateProbeService {
public:
    Core::Tls::TlsProbeResult Result{QStringLiteral("SHA256:CERT-A")};
    QStringList Addresses;
    Gate Held;

    QCoro::Task<Core::Tls::TlsProbeResult> ProbeAsync(QString url, Core::Async::CancellationToken) override
    {
        Addresses.append(url);
        auto result = Result;
        co_await Held.PassAsync(Core::Async::CancellationToken::None());
        co_return result;
    }
};

class FakeApiCheck final : public App::Pages::Editors::IPinnedNodeCheck {
public:
    Core::Monitoring::ConnectivityState State = Core::Monitoring::ConnectivityState::Reachable;
    QList<std::pair<Core::Endpoints::EndpointConfig, QString>> Calls;

    Core::Monitoring::PollTask<Core::Proxmox::ProxmoxNodeStatus> CheckAsync(Core::Endpoints::EndpointConfig endpoint,
                                                                            QString pin,
                                                                            Core::Async::CancellationToken) override
    {
        Calls.append({endpoint, pin});
        using Result = Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxNodeStatus>;
        if (State == Core::Monitoring::ConnectivityState::Reachable) {
            Result result;
            result.Endpoint = endpoint;
            co_return result;
        }
        // The failure's kind is what the page reads the state by.
        const auto kind = State == Core::Monitoring::ConnectivityState::TrustMismatch
                              ? Core::FailureKind::IdentityChanged
                              : Core::FailureKind::Unreachable;
        co_return Result::Failed(endpoint, {}, Core::Failure(kind, QStringLiteral("401 authentication failure")));
    }
};

class FakeTickets final : public Core::Proxmox::IProxmoxTicketAuthService {
public:
    QList<QUuid> Invalidated;
    QCoro::Task<Core::Proxmox::ProxmoxTicketResult> GetValidTicketAsync(Core::Endpoints::EndpointConfig,
                                                                        Core::Async::CancellationToken) override
    {
        co_return Core::Fail(
            Core::Failure(Core::FailureKind::LoginRefused, {}, std::nullopt, Core::FailureStage::Login));
    }
    void Invalidate(QUuid id) override { Invalidated.append(id); }
    void InvalidateTicket(QUuid, const QString&) override {}
};

// One editor over a device's real stores and scripted probes, pushed on a
// navigator whose window is shown; dialogs are answered by the test.
struct EditorBed {
    Device Phone;
    FakeHostKeyProbe HostKeyProbe;
    FakeCertificateProbe CertificateProbe;
    FakeRdpProbe RdpProbe{Core::Tls::TlsProbeResult(QStringLiteral("SHA256:RDP-A"))};
    FakeApiCheck ApiCheck;
    FakeTickets Tickets;
    App::Framework::DialogService Dialogs;
    RecordingRoutes Routes;
    std::unique_ptr<App::Framework::Navigator> Navigator;
    // Real services for tests against real peers; the fakes otherwise.
    Core::Ssh::IHostKeyVerificationService* HostKeyService = &HostKeyProbe;
    Core::Tls::ICertificateProbeService* CertificateService = &CertificateProbe;
    App::Pages::Editors::IPinnedNodeCheck* ApiCheckService = &ApiCheck;
    Core::Tls::ICertificateTrustStore* CertificateTrustService = nullptr;
    Core::Rdp::IRdpCertificateProbeService* RdpService = &RdpProbe;
    QList<App::Pages::Editors::CredentialKind> OpenedEditors;
    std::function<void(App::Pages::Editors::SavedCredential)> LastOnSaved;

    EditorBed()
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Navigator->SetWindowShown(true);
    }

    App::Pages::Editors::EndpointEditorServices Services()
    {
        return {*Phone.Endpoints,
                *Phone.Credentials,
                *HostKeyService,
                *Phone.HostKeys,
                *CertificateService,
                CertificateTrustService ? *CertificateTrustService : *Phone.Stores.CertificateTrust,
                *RdpService,
                *ApiCheckService,
                Tickets,
                *Phone.Stores.HostSshConfigs,
                *Navigator,
                Dialogs,
                [this](App::Pages::Editors::CredentialKind kind,
                       std::function<void(App::Pages::Editors::SavedCredential)> onSaved) {
                    OpenedEditors.append(kind);
                    LastOnSaved = std::move(onSaved);
                }};
    }

    // The credential editors' services; the fake ticket cache unless given one.
    App::Pages::Editors::CredentialServices Credentials(Core::Proxmox::IProxmoxTicketAuthService* tickets = nullptr)
    {
        auto& stores = Phone.Stores;
        Core::Proxmox::IProxmoxTicketAuthService& cache = tickets ? *tickets : Tickets;
        return {*stores.Credentials,
                *stores.Endpoints,
                cache,
                *stores.GuestDockerConfigs,
                *stores.HyperVGuestSshConfigs,
                *stores.EsxiGuestDockerConfigs,
                *stores.HostSshConfigs,
                *Navigator,
                Dialogs};
    }

    // Opens the editor as the shown page and waits for its loads.
    App::Pages::Editors::EndpointEditorViewModel& Open(
        std::optional<Core::Endpoints::EndpointConfig> existing = std::nullopt, bool waitForLoads = true)
    {
        auto page = std::make_unique<App::Pages::Editors::EndpointEditorViewModel>(Services(), std::move(existing));
        auto* raw = page.get();
        Navigator->Push(std::move(page));
        if (waitForLoads) {
            EXPECT_TRUE(Eventually([raw] { return !raw->IsLoading(); }));
        }
        return *raw;
    }

    // Answers the dialog that is open (waiting for one first) and returns its message.
    QString Answer(bool accept)
    {
        EXPECT_TRUE(Eventually([this] { return Dialogs.IsOpen(); }));
        const QString message = Dialogs.Message();
        Dialogs.answer(accept);
        return message;
    }
};

} // namespace Tollgard::Tests
