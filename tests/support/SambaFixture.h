#pragma once

#include "tests/support/PeerRequirement.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace Tollgard::Tests {

// A throwaway Samba smbd on a free loopback port with one writable share,
// "share", for tests and benchmarks that need a real SMB2 peer. Each instance
// has its own folder (config, password database, state, log, share) and its
// own smbd, stopped by its pid when the instance dies. The one account is
// root in the instance's own password database, with a fixed password.
class SambaFixture {
public:
    struct Options {
        // Further [global] lines, e.g. "server signing = mandatory".
        QStringList ExtraGlobal;
        // A read-only share PublicShare at PublicDirectory() that guests
        // may use, unknown users being made guests.
        bool GuestShare = false;
        // The share on a file system of this many bytes of its own (a tmpfs
        // that only smbd sees, gone with it), so that writes can fill it;
        // 0: the share is a folder of the temporary folder's file system.
        qint64 ShareBytes = 0;
    };

    static constexpr const char* User = "root";
    static constexpr const char* Password = "Tg-Smb-pw1";
    static constexpr const char* Share = "share";
    static constexpr const char* PublicShare = "public";

    // Why no smbd can run here (not root, Samba missing), or nothing.
    static std::optional<QString> UnavailableReason();
    // Why no share of a size of its own can be made here (no mount
    // namespace, no tmpfs), or nothing.
    static std::optional<QString> SizedShareUnavailableReason();

    // Starts a server; fails the calling test (and returns null) when it cannot.
    static std::unique_ptr<SambaFixture> Start(Options options);
    static std::unique_ptr<SambaFixture> Start() { return Start(Options{}); }

    ~SambaFixture();
    SambaFixture(const SambaFixture&) = delete;
    SambaFixture& operator=(const SambaFixture&) = delete;

    int Port() const { return m_port; }
    // The folder the share serves, as smbd's configuration names it.
    QString ShareDirectory() const { return m_dir.path() + QStringLiteral("/share"); }
    // The same folder as the test reaches what smbd serves: through smbd's
    // own view of the file system for a share of a size of its own.
    QString ServedShareDirectory() const;
    QString PublicDirectory() const { return m_dir.path() + QStringLiteral("/public"); }
    QString Log() const;
    // The server's smb.conf (for smbstatus -s).
    QString ConfigPath() const { return m_dir.path() + QStringLiteral("/smb.conf"); }
    qint64 Pid() const { return m_pid; }

    void Stop();

private:
    explicit SambaFixture(Options options);
    bool Launch();

    Options m_options;
    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
};

// Skips a test that needs smbd when none can run; fails it under CI.
#define TOLLGARD_REQUIRE_SAMBA() TOLLGARD_REQUIRE_PEER(::Tollgard::Tests::SambaFixture)

} // namespace Tollgard::Tests
