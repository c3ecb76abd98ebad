#pragma once

#include "tests/support/PeerRequirement.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace Tollgard::Tests {

// FreeRDP's shadow server on a free loopback port, showing a private Xvfb
// display, with a throwaway home folder (where it makes its certificate) and
// SAM file. Both processes are stopped by their pids when the object dies,
// and end with the test process should it die first.
class FreeRdpShadowServer {
public:
    struct Options {
        // Network-level authentication (CredSSP) with one user from a SAM
        // file; otherwise a listener that only requires TLS.
        bool Nla = true;
    };

    static constexpr const char* User = "rdpuser";
    static constexpr const char* Password = "Rdp-Test-pw1";

    // Why the server cannot run here (programs missing), or nothing.
    static std::optional<QString> UnavailableReason();

    // Starts both processes; fails the calling test (and returns null) when
    // it cannot.
    static std::unique_ptr<FreeRdpShadowServer> Start(Options options);

    ~FreeRdpShadowServer();
    FreeRdpShadowServer(const FreeRdpShadowServer&) = delete;
    FreeRdpShadowServer& operator=(const FreeRdpShadowServer&) = delete;

    int Port() const { return m_port; }
    // The X display the server shows, for putting something on it.
    QString Display() const { return QStringLiteral(":%1").arg(m_displayNumber); }
    // The PEM certificate file the server made and presents.
    QString CertificatePath() const;
    // What the server printed so far.
    QByteArray Output() const;

private:
    FreeRdpShadowServer() = default;

    QTemporaryDir m_dir;
    qint64 m_display = 0;
    qint64 m_server = 0;
    int m_port = 0;
    int m_displayNumber = 0;
};

// Skips a test that needs the shadow server when none can run; fails it under CI.
#define TOLLGARD_REQUIRE_FREERDP() TOLLGARD_REQUIRE_PEER(::Tollgard::Tests::FreeRdpShadowServer)

} // namespace Tollgard::Tests
