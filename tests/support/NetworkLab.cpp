#include "tests/support/NetworkLab.h"

#include <QCoreApplication>
#include <QProcess>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Tollgard::Tests {
namespace {

bool Run(const QStringList& command, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(30000);
    if (output) {
        *output = QString::fromLocal8Bit(process.readAll());
    }
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

std::unique_ptr<NetworkLab> NetworkLab::Create(QString* whyNot, Layout layout)
{
    // The pid keeps parallel test processes apart.
    std::unique_ptr<NetworkLab> lab(new NetworkLab(QStringLiteral("tg%1").arg(QCoreApplication::applicationPid())));
    if (!lab->Build(whyNot, layout)) {
        return nullptr;
    }
    return lab;
}

bool NetworkLab::Build(QString* whyNot, Layout layout)
{
    const auto step = [whyNot](const QStringList& command) {
        QString output;
        if (Run(command, &output)) {
            return true;
        }
        *whyNot = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + output.trimmed();
        return false;
    };
    const auto inside = [&step](const QString& ns, const QStringList& command) {
        return step(QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns} + command);
    };
    const auto sysctl = [&inside](const QString& ns, const QString& setting) {
        return inside(ns, {QStringLiteral("sysctl"), QStringLiteral("-qw"), setting});
    };
    const auto ip = [&step](const QString& ns, const QString& args) {
        return step(QStringList{QStringLiteral("ip"), QStringLiteral("-n"), ns} + args.split(QLatin1Char(' ')));
    };
    const QString c = Client();
    const QString r = Router();
    const QString t = Target();
    const QStringList names = layout == Layout::Routed ? QStringList{c, r, t} : QStringList{c};
    for (const QString& ns : names) {
        // Left over from a crashed run with the same pid.
        Run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), ns}, nullptr);
        if (!step({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), ns})) {
            return false;
        }
        m_made.append(ns);
        // Link-local addresses usable at once: neighbour discovery needs them.
        if (!ip(ns, QStringLiteral("link set lo up")) ||
            !sysctl(ns, QStringLiteral("net.ipv6.conf.all.accept_dad=0")) ||
            !sysctl(ns, QStringLiteral("net.ipv6.conf.default.accept_dad=0"))) {
            return false;
        }
    }
    if (layout == Layout::ClientOnly) {
        return true;
    }
    return ip(c, QStringLiteral("link add c0 type veth peer name r0 netns ") + r) &&
           ip(r, QStringLiteral("link add r1 type veth peer name t0 netns ") + t) &&
           ip(c, QStringLiteral("addr add 10.77.1.2/24 dev c0")) &&
           ip(c, QStringLiteral("addr add fd77:1::2/64 dev c0 nodad")) &&
           ip(r, QStringLiteral("addr add 10.77.1.1/24 dev r0")) &&
           ip(r, QStringLiteral("addr add fd77:1::1/64 dev r0 nodad")) &&
           ip(r, QStringLiteral("addr add 10.77.2.1/24 dev r1")) &&
           ip(r, QStringLiteral("addr add fd77:2::1/64 dev r1 nodad")) &&
           ip(t, QStringLiteral("addr add 10.77.2.2/24 dev t0")) &&
           ip(t, QStringLiteral("addr add fd77:2::2/64 dev t0 nodad")) && ip(c, QStringLiteral("link set c0 up")) &&
           ip(r, QStringLiteral("link set r0 up")) && ip(r, QStringLiteral("link set r1 up")) &&
           ip(t, QStringLiteral("link set t0 up")) && ip(c, QStringLiteral("route add default via 10.77.1.1")) &&
           ip(c, QStringLiteral("-6 route add default via fd77:1::1")) &&
           ip(t, QStringLiteral("route add default via 10.77.2.1")) &&
           ip(t, QStringLiteral("-6 route add default via fd77:2::1")) &&
           sysctl(r, QStringLiteral("net.ipv4.ip_forward=1")) &&
           sysctl(r, QStringLiteral("net.ipv6.conf.all.forwarding=1"))
           // No rate limit on the router's errors: tests draw several in a
           // row. The per-peer limit is off; an empty rate mask also keeps
           // them out of the kernel's one budget for ICMP errors, which every
           // namespace shares (the other labs of a parallel run spend it too).
           && sysctl(r, QStringLiteral("net.ipv4.icmp_ratelimit=0")) &&
           sysctl(r, QStringLiteral("net.ipv6.icmp.ratelimit=0")) &&
           sysctl(r, QStringLiteral("net.ipv4.icmp_ratemask=0")) &&
           sysctl(r, QStringLiteral("net.ipv6.icmp.ratemask=")) &&
           sysctl(c, QStringLiteral("net.ipv4.ping_group_range=0 2147483647"))
           // The first neighbour solicitation on a fresh link goes unanswered
           // for about a second: settle every neighbour entry before the tests
           // time anything.
           && inside(c, QStringLiteral("ping -6 -c1 -W5 fd77:2::2").split(QLatin1Char(' '))) &&
           inside(t, QStringLiteral("ping -c1 -W5 10.77.1.2").split(QLatin1Char(' ')));
}

NetworkLab::~NetworkLab()
{
    for (const QString& ns : m_made) {
        Run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), ns}, nullptr);
    }
}

bool NetworkLab::Exec(const QString& ns, const QStringList& command, QString* output) const
{
    QStringList full{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns};
    full += command;
    return Run(full, output);
}

NetworkLab::Entered::Entered(const NetworkLab& lab, const QString& ns)
{
    Q_UNUSED(lab);
    m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(ns).toLocal8Bit();
    const int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_home < 0 || target < 0 || ::setns(target, CLONE_NEWNET) != 0) {
        ADD_FAILURE() << "could not enter network namespace " << ns.toStdString();
    }
    if (target >= 0) {
        ::close(target);
    }
}

NetworkLab::Entered::~Entered()
{
    if (m_home >= 0) {
        if (::setns(m_home, CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "could not return to the test's own network namespace";
        }
        ::close(m_home);
    }
}

ScopedWithoutCapability::ScopedWithoutCapability(int capability) : m_capability(capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return;
    }
    const int word = capability / 32;
    const unsigned bit = 1U << (capability % 32);
    if (!(data[word].effective & bit)) {
        return;
    }
    data[word].effective &= ~bit;
    m_dropped = ::syscall(SYS_capset, &header, data) == 0;
}

ScopedWithoutCapability::~ScopedWithoutCapability()
{
    if (!m_dropped) {
        return;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) == 0) {
        data[m_capability / 32].effective |= 1U << (m_capability % 32);
        ::syscall(SYS_capset, &header, data);
    }
}

} // namespace Tollgard::Tests
