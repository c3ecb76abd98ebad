#include "tests/support/ProxmoxConsolePeers.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace Tollgard::Tests {

namespace {

using Console = FakeProxmoxServer::Console;

// Far longer than any login line or frame head the proxy accepts.
constexpr qsizetype LoginLimit = 4096;
constexpr qsizetype HeadLimit = 32;
// The proxy writes to its socket as it reads the shell; a real one blocks
// while the socket is full. This one stops reading the shell above the first
// mark of unsent output and reads again below the second.
constexpr qint64 UnsentPauseBytes = 1024 * 1024;
constexpr qint64 UnsentResumeBytes = 256 * 1024;

// A decimal count as the proxy writes it: digits only, not too many.
std::optional<qint64> Count(const QByteArray& digits)
{
    if (digits.isEmpty() || digits.size() > 9) {
        return std::nullopt;
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return digits.toLongLong();
}

} // namespace

struct TermProxyShell::Link {
    Console* Socket = nullptr;
    QByteArray Buffer;
    bool LoggedIn = false;
    bool Refused = false;
    // Watches the socket drain while the shell is not read (before Shell: it
    // goes after it).
    std::unique_ptr<QTimer> Drain;
    std::unique_ptr<PtyShell> Shell;
};

TermProxyShell::TermProxyShell(FakeProxmoxServer& server, QString user, QString ticket, PtyShell::Options options)
    : m_server(server), m_login((user + QLatin1Char(':') + ticket).toUtf8()), m_options(std::move(options))
{
    connect(&m_server, &FakeProxmoxServer::consoleEnded, this, &TermProxyShell::OnConsoleEnded);
}

TermProxyShell::~TermProxyShell() = default;

void TermProxyShell::Attach()
{
    m_server.SetConsoleScript(
        [this](Console& console, const QByteArray& message, bool opened) { Handle(console, message, opened); });
}

int TermProxyShell::RunningShells() const
{
    int running = 0;
    for (const auto& link : m_links) {
        running += link->Shell && link->Shell->IsRunning() ? 1 : 0;
    }
    return running;
}

void TermProxyShell::Handle(Console& console, const QByteArray& message, bool opened)
{
    if (opened) {
        auto link = std::make_shared<Link>();
        link->Socket = &console;
        m_links.insert(&console, link);
        return;
    }
    const std::shared_ptr<Link> link = m_links.value(&console);
    if (!link || link->Refused) {
        return;
    }
    link->Buffer += message;
    Process(*link);
}

void TermProxyShell::Process(Link& link)
{
    QByteArray& buffer = link.Buffer;
    if (!link.LoggedIn) {
        const qsizetype end = buffer.indexOf('\n');
        if (end < 0) {
            if (buffer.size() > LoginLimit) {
                Refuse(link, QStringLiteral("login line too long"));
            }
            return;
        }
        const QByteArray login = buffer.left(end);
        buffer.remove(0, end + 1);
        if (login != m_login) {
            // Only that the login was wrong: the line holds a ticket.
            Refuse(link, QStringLiteral("login refused"));
            return;
        }
        link.Shell = PtyShell::Start(m_options);
        if (!link.Shell) {
            Refuse(link, QStringLiteral("the shell did not start"));
            return;
        }
        link.LoggedIn = true;
        ShellPids.append(link.Shell->Pid());
        Console* socket = link.Socket;
        PtyShell* shell = link.Shell.get();
        link.Drain = std::make_unique<QTimer>();
        link.Drain->setInterval(5);
        QTimer* drain = link.Drain.get();
        connect(drain, &QTimer::timeout, shell, [socket, shell, drain] {
            if (!socket->IsOpen() || socket->BytesToWrite() < UnsentResumeBytes) {
                drain->stop();
                shell->SetReading(true);
            }
        });
        connect(shell, &PtyShell::output, this, [socket, shell, drain](const QByteArray& bytes) {
            if (socket->IsOpen()) {
                socket->SendBinary(bytes);
                if (socket->BytesToWrite() > UnsentPauseBytes) {
                    shell->SetReading(false);
                    drain->start();
                }
            }
        });
        connect(link.Shell.get(), &PtyShell::finished, this, [socket] {
            // The shell exited: the proxy ends, and the node closes the console.
            if (socket->IsOpen()) {
                socket->SendClose();
            }
        });
        socket->SendBinary("OK");
    }
    while (!buffer.isEmpty()) {
        const char type = buffer.at(0);
        if (type == '2') {
            buffer.remove(0, 1);
            ++Pings;
            continue;
        }
        if (type != '0' && type != '1') {
            Refuse(link, QStringLiteral("unknown message type %1").arg(static_cast<int>(static_cast<uchar>(type))));
            return;
        }
        if (buffer.size() < 2) {
            return;
        }
        if (buffer.at(1) != ':') {
            Refuse(link, QStringLiteral("no colon after the message type"));
            return;
        }
        const qsizetype first = buffer.indexOf(':', 2);
        const qsizetype second = first < 0 ? -1 : buffer.indexOf(':', first + 1);
        if (type == '0') {
            if (first < 0) {
                if (buffer.size() > HeadLimit) {
                    Refuse(link, QStringLiteral("input without a byte count"));
                }
                return;
            }
            const auto count = Count(buffer.mid(2, first - 2));
            if (!count) {
                Refuse(link, QStringLiteral("input byte count '%1'").arg(QString::fromUtf8(buffer.mid(2, first - 2))));
                return;
            }
            if (buffer.size() < first + 1 + *count) {
                return; // the rest is still coming
            }
            link.Shell->Write(buffer.mid(first + 1, *count));
            buffer.remove(0, first + 1 + *count);
            continue;
        }
        if (second < 0) {
            if (buffer.size() > HeadLimit) {
                Refuse(link, QStringLiteral("size without its three colons"));
            }
            return;
        }
        const auto columns = Count(buffer.mid(2, first - 2));
        const auto rows = Count(buffer.mid(first + 1, second - first - 1));
        if (!columns || !rows || *columns < 1 || *rows < 1 || *columns > 0xFFFF || *rows > 0xFFFF) {
            Refuse(link, QStringLiteral("size '%1'").arg(QString::fromUtf8(buffer.left(second + 1))));
            return;
        }
        Resizes.append(QSize(static_cast<int>(*columns), static_cast<int>(*rows)));
        link.Shell->Resize(static_cast<int>(*columns), static_cast<int>(*rows));
        buffer.remove(0, second + 1);
    }
}

void TermProxyShell::Refuse(Link& link, const QString& problem)
{
    Problems.append(problem);
    link.Refused = true;
    link.Buffer.clear();
    link.Shell.reset();
    link.Socket->SendClose();
}

void TermProxyShell::OnConsoleEnded(const Console* console)
{
    // Kills and reaps the console's shell.
    m_links.remove(console);
}

// ---- VNC relay ----

ConsoleTcpRelay::ConsoleTcpRelay(FakeProxmoxServer& server, quint16 port) : m_server(server), m_port(port)
{
    connect(&m_server, &FakeProxmoxServer::consoleEnded, this, [this](const Console* console) {
        if (QTcpSocket* socket = m_sockets.take(console)) {
            socket->abort();
            socket->deleteLater();
        }
    });
}

ConsoleTcpRelay::~ConsoleTcpRelay() { qDeleteAll(m_sockets); }

void ConsoleTcpRelay::Attach()
{
    m_server.SetConsoleScript(
        [this](Console& console, const QByteArray& message, bool opened) { Handle(console, message, opened); });
}

void ConsoleTcpRelay::Handle(Console& console, const QByteArray& message, bool opened)
{
    if (!opened) {
        if (QTcpSocket* socket = m_sockets.value(&console)) {
            socket->write(message);
        }
        return;
    }
    auto* socket = new QTcpSocket();
    m_sockets.insert(&console, socket);
    Console* target = &console;
    connect(socket, &QTcpSocket::readyRead, this, [this, target, socket] {
        const QByteArray bytes = socket->readAll();
        BytesRelayed += bytes.size();
        target->SendBinary(bytes);
    });
    connect(socket, &QTcpSocket::disconnected, this, [target] {
        if (target->IsOpen()) {
            target->SendClose();
        }
    });
    socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
    // Loopback: the first client bytes may follow at once, so be connected first.
    socket->waitForConnected(5000);
}

} // namespace Tollgard::Tests
