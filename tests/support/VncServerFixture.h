#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace Tollgard::Tests {

// A throwaway TigerVNC server (its own X display, VNC password
// authentication) on a free loopback port, stopped by its pid.
class VncServerFixture {
public:
    // Why none can run here (Xtigervnc or vncpasswd missing), or nothing.
    static std::optional<QString> UnavailableReason();
    // Starts a server whose VNC password is the given text (VNC uses its
    // first eight characters); fails the calling test and returns null when
    // it cannot.
    static std::unique_ptr<VncServerFixture> Start(const QString& password);

    ~VncServerFixture();
    VncServerFixture(const VncServerFixture&) = delete;
    VncServerFixture& operator=(const VncServerFixture&) = delete;

    int Port() const { return m_port; }
    int Display() const { return m_display; }

private:
    VncServerFixture() = default;

    QTemporaryDir m_dir;
    int m_port = 0;
    int m_display = 0;
    qint64 m_pid = 0;
};

} // namespace Tollgard::Tests
