#pragma once

#include "tests/support/PeerRequirement.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Tollgard::Tests {

// Three network namespaces of this test process, wired client <-> router <->
// target over veth pairs, with IPv4 and IPv6 on each link and forwarding on in
// the router. Only these namespaces' addresses are ever targets. The client
// may open unprivileged ICMP sockets (its own ping_group_range); the target
// keeps the default, which allows none. All three are deleted again when the
// lab ends.
class NetworkLab {
public:
    static constexpr const char* ClientV4 = "10.77.1.2";
    static constexpr const char* RouterClientSideV4 = "10.77.1.1";
    static constexpr const char* TargetV4 = "10.77.2.2";
    static constexpr const char* ClientV6 = "fd77:1::2";
    static constexpr const char* RouterClientSideV6 = "fd77:1::1";
    static constexpr const char* TargetV6 = "fd77:2::2";

    enum class Layout { Routed, ClientOnly };

    // Builds the lab, or says why it cannot. ClientOnly makes just the
    // client's namespace, with nothing but its own loopback.
    static std::unique_ptr<NetworkLab> Create(QString* whyNot, Layout layout = Layout::Routed);
    ~NetworkLab();
    NetworkLab(const NetworkLab&) = delete;
    NetworkLab& operator=(const NetworkLab&) = delete;

    QString Client() const { return m_prefix + QStringLiteral("c"); }
    QString Router() const { return m_prefix + QStringLiteral("r"); }
    QString Target() const { return m_prefix + QStringLiteral("t"); }

    // Runs a command inside a namespace; false (with the output in *output)
    // when it fails.
    bool Exec(const QString& ns, const QStringList& command, QString* output = nullptr) const;

    // Moves the calling thread into a namespace for the scope's lifetime:
    // sockets it opens meanwhile belong to that namespace.
    class Entered {
    public:
        Entered(const NetworkLab& lab, const QString& ns);
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        int m_home = -1;
    };

private:
    explicit NetworkLab(QString prefix) : m_prefix(std::move(prefix)) {}
    bool Build(QString* whyNot, Layout layout);

    QString m_prefix;
    QStringList m_made;
};

// Drops one capability from the calling thread's effective set for the
// scope's lifetime (it stays permitted, so it can be raised again).
class ScopedWithoutCapability {
public:
    explicit ScopedWithoutCapability(int capability);
    ~ScopedWithoutCapability();
    ScopedWithoutCapability(const ScopedWithoutCapability&) = delete;
    ScopedWithoutCapability& operator=(const ScopedWithoutCapability&) = delete;
    bool Dropped() const { return m_dropped; }

private:
    int m_capability;
    bool m_dropped = false;
};

// A test that needs the lab skips when namespaces cannot be made; fails it
// under CI.
#define TOLLGARD_REQUIRE_NETWORK_LAB(lab, ...)                                                                         \
    do {                                                                                                               \
        QString whyNot_;                                                                                               \
        lab = ::Tollgard::Tests::NetworkLab::Create(&whyNot_ __VA_OPT__(, ) __VA_ARGS__);                              \
        TOLLGARD_REQUIRE_AVAILABLE("network namespaces", lab ? std::optional<QString>() : std::optional(whyNot_));     \
    } while (false)

} // namespace Tollgard::Tests
