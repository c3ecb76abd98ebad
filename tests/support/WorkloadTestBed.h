#pragma once

#include "core/async/WaitFor.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedTool.h"
#include "tests/support/SshTestBed.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Tollgard::Tests {

// One loopback sshd per test suite with a scripted tool first on the PATH of
// the test account; every test gets a fresh tool, fresh stores and an
// endpoint that logs in with the test account's password.
class WorkloadServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!SshdFixture::UnavailableReason()) {
            SshdFixture::Options options;
            options.FakeToolsFirstInPath = true;
            s_sshd = SshdFixture::Start(options);
        }
    }
    static void TearDownTestSuite() { s_sshd.reset(); }

    void InstallTool(const QString& name)
    {
        TOLLGARD_REQUIRE_SSHD();
        ASSERT_TRUE(s_sshd);
        Tool.emplace(*s_sshd, name);
        Endpoint = Bed.PasswordEndpoint(*s_sshd);
    }

    // An endpoint that is never contacted: flagged as demonstration, at an
    // address nobody answers, with no credential.
    static Core::Endpoints::EndpointConfig DemoEndpoint()
    {
        Core::Endpoints::EndpointConfig endpoint;
        endpoint.Id = QUuid::createUuid();
        endpoint.DisplayName = QStringLiteral("demo");
        endpoint.Url = QStringLiteral("192.0.2.1:1");
        endpoint.IsDemo = true;
        return endpoint;
    }

    template<typename T>
    static T Wait(QCoro::Task<T>&& task)
    {
        return Core::Async::WaitFor(std::move(task));
    }

    static inline std::unique_ptr<SshdFixture> s_sshd;
    SshTestBed Bed;
    std::optional<ScriptedTool> Tool;
    Core::Endpoints::EndpointConfig Endpoint;
};

} // namespace Tollgard::Tests
