#include "tests/support/FakeProxmoxServer.h"

#include "tests/support/HttpRequestHead.h"

#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

namespace {

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 400:
        return "Parameter verification failed.";
    case 401:
        return "No ticket";
    case 403:
        return "Permission check failed";
    case 501:
        return "Method not implemented";
    default:
        return "Status";
    }
}

QHash<QString, QString> ParseForm(const QByteArray& body)
{
    QHash<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0) {
            continue;
        }
        auto decode = [](QByteArray text) { return QUrl::fromPercentEncoding(text.replace('+', ' ')); };
        fields.insert(decode(pair.left(equals)), decode(pair.mid(equals + 1)));
    }
    return fields;
}

} // namespace

// ---- Console frames ----

QByteArray FakeProxmoxServer::Console::Frame(int opcode, const QByteArray& payload, bool final)
{
    QByteArray frame;
    frame.append(static_cast<char>((final ? 0x80 : 0x00) | (opcode & 0x0F)));
    const qsizetype size = payload.size();
    if (size < 126) {
        frame.append(static_cast<char>(size));
    } else if (size <= 0xFFFF) {
        frame.append(static_cast<char>(126));
        frame.append(static_cast<char>((size >> 8) & 0xFF));
        frame.append(static_cast<char>(size & 0xFF));
    } else {
        frame.append(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.append(static_cast<char>((static_cast<quint64>(size) >> shift) & 0xFF));
        }
    }
    return frame + payload;
}

void FakeProxmoxServer::Console::SendRaw(const QByteArray& bytes)
{
    if (m_socket) {
        m_socket->write(bytes);
    }
}

bool FakeProxmoxServer::Console::IsOpen() const { return !m_socket.isNull() && !Disconnected; }

qint64 FakeProxmoxServer::Console::BytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() + static_cast<QSslSocket*>(m_socket.data())->encryptedBytesToWrite() : 0;
}

void FakeProxmoxServer::Console::SendText(const QByteArray& payload, bool final)
{
    SendRaw(Frame(0x1, payload, final));
}

void FakeProxmoxServer::Console::SendBinary(const QByteArray& payload, bool final)
{
    SendRaw(Frame(0x2, payload, final));
}

void FakeProxmoxServer::Console::SendContinuation(const QByteArray& payload, bool final)
{
    SendRaw(Frame(0x0, payload, final));
}

void FakeProxmoxServer::Console::SendClose(quint16 code)
{
    QByteArray payload;
    payload.append(static_cast<char>(code >> 8));
    payload.append(static_cast<char>(code & 0xFF));
    SendRaw(Frame(0x8, payload));
}

void FakeProxmoxServer::Console::Disconnect()
{
    if (m_socket) {
        m_socket->disconnectFromHost();
    }
}

// ---- Server ----

FakeProxmoxServer::FakeProxmoxServer(Kind kind, const TestIdentity& identity)
    : m_kind(kind), m_server(std::make_unique<QSslServer>())
{
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.Certificate);
    configuration.setPrivateKey(identity.Key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(configuration);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeProxmoxServer::OnPendingConnection);
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "fake Proxmox server cannot listen";
    }
}

FakeProxmoxServer::~FakeProxmoxServer() = default;

void FakeProxmoxServer::ReplaceIdentity(const TestIdentity& identity)
{
    auto configuration = m_server->sslConfiguration();
    configuration.setLocalCertificate(identity.Certificate);
    configuration.setPrivateKey(identity.Key);
    m_server->setSslConfiguration(configuration);
    const auto sockets = m_buffers.keys();
    for (QTcpSocket* socket : sockets) {
        socket->disconnectFromHost();
    }
}

quint16 FakeProxmoxServer::Port() const { return m_server->serverPort(); }

QString FakeProxmoxServer::BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(Port()); }

QString FakeProxmoxServer::CookieName() const
{
    return m_kind == Kind::Pve ? QStringLiteral("PVEAuthCookie") : QStringLiteral("PBSAuthCookie");
}

void FakeProxmoxServer::AddUser(const QString& username, const QString& password)
{
    m_users.insert(username, password);
}

void FakeProxmoxServer::AddApiToken(const QString& token) { m_tokens.insert(token); }

void FakeProxmoxServer::RevokeTickets() { m_tickets.clear(); }

QString FakeProxmoxServer::IssueTicket(const QString& username)
{
    const QString stamp = QStringLiteral("%1").arg(0x6745A0B0 + ++m_ticketCounter, 8, 16, QLatin1Char('0')).toUpper();
    // Shaped like the real ones: colons, Base64 with + and / and padding.
    const QString ticket = (m_kind == Kind::Pve ? QStringLiteral("PVE:") : QStringLiteral("PBS:")) + username +
                           QLatin1Char(':') + stamp + QStringLiteral("::c2lnbmF0dXJl+/") +
                           QString::number(m_ticketCounter) + QStringLiteral("==");
    m_tickets.insert(ticket, stamp + QStringLiteral(":Y3NyZnRva2Vu") + QString::number(m_ticketCounter));
    return ticket;
}

void FakeProxmoxServer::SetRoute(const QByteArray& method, const QByteArray& path, Route route)
{
    m_routes.insert(method + ' ' + path, std::move(route));
}

void FakeProxmoxServer::SetCluster(const QList<ClusterMember>& members, qsizetype local)
{
    QByteArrayList nodes;
    QByteArrayList status;
    if (members.size() > 1) {
        int online = 0;
        for (const ClusterMember& member : members) {
            online += member.Online ? 1 : 0;
        }
        status.append(QStringLiteral(R"({"type":"cluster","id":"cluster","name":"homelab","nodes":%1,"quorate":%2,)"
                                     R"("version":%3})")
                          .arg(members.size())
                          .arg(online * 2 > members.size() ? 1 : 0)
                          .arg(members.size() + 2)
                          .toUtf8());
    }
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QByteArray name = members[i].Name.toUtf8();
        const QByteArray on = members[i].Online ? "1" : "0";
        if (members[i].Online) {
            nodes.append(R"({"node":")" + name +
                         R"(","status":"online","cpu":0.0213,"level":"","maxcpu":8,)"
                         R"("mem":6442450944,"maxmem":33554432000,"disk":9663676416,"maxdisk":100861726720,)"
                         R"("uptime":86400,"id":"node/)" +
                         name +
                         R"(","type":"node",)"
                         R"("ssl_fingerprint":"5C:1E:7A:22:90:41:AB:3D:6F:08:E2:51:9B:CC:14:73:D0:2A:88:6E:F1:35:47:)"
                         R"(B9:0C:DE:62:19:A4:7B:53:E0"})");
        } else {
            nodes.append(R"({"node":")" + name + R"(","status":"offline","id":"node/)" + name + R"(","type":"node"})");
        }
        // A standalone server numbers itself 0.
        const QByteArray nodeId = QByteArray::number(members.size() > 1 ? i + 1 : 0);
        status.append(R"({"type":"node","id":"node/)" + name + R"(","name":")" + name + R"(","ip":"192.168.1.)" +
                      QByteArray::number(11 + i) + R"(","level":"","local":)" + (i == local ? "1" : "0") +
                      R"(,"nodeid":)" + nodeId + R"(,"online":)" + on + "}");
    }
    SetRoute("GET", "/api2/json/nodes", Reply::Data('[' + nodes.join(',') + ']'));
    SetRoute("GET", "/api2/json/cluster/status", Reply::Data('[' + status.join(',') + ']'));
}

void FakeProxmoxServer::SetRoute(const QByteArray& method, const QByteArray& path, Reply reply)
{
    SetRoute(method, path, [reply](const Request&) { return reply; });
}

QList<FakeProxmoxServer::Request> FakeProxmoxServer::RequestsTo(const QByteArray& path) const
{
    QList<Request> matching;
    for (const auto& request : m_requests) {
        if (request.Path() == path) {
            matching.append(request);
        }
    }
    return matching;
}

void FakeProxmoxServer::OnPendingConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_handshakes;
        if (m_handshakeObserver) {
            m_handshakeObserver(*static_cast<const QSslSocket*>(socket));
        }
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_closeAfterReply.remove(socket);
            for (const auto& console : std::as_const(m_consoles)) {
                if (console->m_socket == socket && !console->Disconnected) {
                    console->Disconnected = true;
                    Q_EMIT consoleEnded(console.get());
                }
            }
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void FakeProxmoxServer::OnReadyRead(QTcpSocket* socket)
{
    const QByteArray data = socket->readAll();
    m_bytesReceived += data.size();
    for (const auto& console : std::as_const(m_consoles)) {
        if (console->m_socket == socket) {
            console->m_buffer += data;
            OnConsoleData(console);
            return;
        }
    }
    m_buffers[socket] += data;
    // A kept-alive connection may carry the next request right behind this one.
    while (m_buffers.contains(socket)) {
        QByteArray& buffer = m_buffers[socket];
        const std::optional<HttpRequestHead> head = ReadHttpRequestHead(buffer);
        if (!head) {
            return;
        }
        Request request;
        request.Method = head->Method;
        request.Target = head->Target;
        request.Headers = head->Headers;
        const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
        if (buffer.size() < head->Size + length) {
            return; // the body is still coming
        }
        request.Body = buffer.mid(head->Size, length);
        buffer.remove(0, head->Size + length);
        if (!m_keepAlive || request.Header("connection").toLower() == "close") {
            m_closeAfterReply.insert(socket);
        } else {
            m_closeAfterReply.remove(socket);
        }
        HandleRequest(socket, request);
        if (m_closeAfterReply.contains(socket)) {
            return;
        }
    }
}

std::optional<QString> FakeProxmoxServer::Authenticate(const Request& request, bool& byTicket) const
{
    byTicket = false;
    const QString cookieName = CookieName();
    for (const QByteArray& part : request.Header("cookie").split(';')) {
        const QByteArray cookie = part.trimmed();
        const qsizetype equals = cookie.indexOf('=');
        if (equals > 0 && QString::fromUtf8(cookie.left(equals)) == cookieName) {
            const QString ticket = QString::fromUtf8(cookie.mid(equals + 1));
            if (m_tickets.contains(ticket)) {
                byTicket = true;
                return ticket;
            }
        }
    }
    const QByteArray scheme = m_kind == Kind::Pve ? "PVEAPIToken=" : "PBSAPIToken=";
    const QByteArray authorization = request.Header("authorization");
    if (authorization.startsWith(scheme) && m_tokens.contains(QString::fromUtf8(authorization.mid(scheme.size())))) {
        return QString::fromUtf8(authorization.mid(scheme.size()));
    }
    return std::nullopt;
}

void FakeProxmoxServer::HandleRequest(QTcpSocket* socket, const Request& request)
{
    m_requests.append(request);
    const QByteArray path = request.Path();
    if (qEnvironmentVariableIsSet("FAKE_PROXMOX_TRACE")) {
        fprintf(stderr, "fake proxmox: %s %s\n", request.Method.constData(), request.Target.constData());
    }

    if (path == "/api2/json/access/ticket" && request.Method == "POST") {
        if (m_loginOverride) {
            Answer(socket, *m_loginOverride);
            return;
        }
        const auto form = ParseForm(request.Body);
        const QString user = form.value(QStringLiteral("username"));
        if (!m_users.contains(user) || m_users.value(user) != form.value(QStringLiteral("password"))) {
            Answer(socket, Reply{401, "{\"data\":null}"});
            return;
        }
        const QString ticket = IssueTicket(user);
        const QString csrf = m_tickets.value(ticket);
        Answer(socket, Reply::Data("{\"CSRFPreventionToken\":\"" + csrf.toUtf8() + "\",\"ticket\":\"" +
                                   ticket.toUtf8() + "\",\"username\":\"" + user.toUtf8() + "\"}"));
        return;
    }

    if (path.endsWith("/vncwebsocket") && request.Header("upgrade").toLower() == "websocket") {
        Upgrade(socket, request);
        return;
    }

    bool byTicket = false;
    const auto user = Authenticate(request, byTicket);
    if (!user) {
        Answer(socket, Reply{401, "{\"data\":null}"});
        return;
    }
    if (byTicket && request.Method != "GET" &&
        request.Header("csrfpreventiontoken") != m_tickets.value(*user).toUtf8()) {
        Answer(socket, Reply{401, "{\"data\":null,\"message\":\"Permission denied - invalid csrf token\"}"});
        return;
    }
    const auto route = m_routes.constFind(request.Method + ' ' + path);
    const auto any = m_routes.constFind("* " + path);
    if (route != m_routes.cend()) {
        Answer(socket, (*route)(request));
    } else if (any != m_routes.cend()) {
        Answer(socket, (*any)(request));
    } else {
        Answer(socket, Reply{501, "{\"data\":null}"});
    }
}

void FakeProxmoxServer::Answer(QTcpSocket* socket, const Reply& reply)
{
    if (reply.Delay.count() > 0) {
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.Delay, this, [this, guarded, reply] {
            if (guarded) {
                WriteReply(guarded, reply);
            }
        });
        return;
    }
    WriteReply(socket, reply);
}

void FakeProxmoxServer::WriteReply(QTcpSocket* socket, const Reply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + ReasonPhrase(reply.Status) + "\r\n";
    head += "Content-Type: application/json;charset=UTF-8\r\n";
    head += "Content-Length: " + QByteArray::number(reply.DeclaredLength.value_or(reply.Body.size())) + "\r\n";
    // A reply that lies about its length ends with its connection, as a
    // server that broke off would.
    const bool close = m_closeAfterReply.contains(socket) || reply.DeclaredLength.has_value();
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (reply.TrickleBytes <= 0) {
        socket->write(head + reply.Body);
        if (close) {
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write(head);
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, offset, reply, close] {
        socket->write(reply.Body.mid(*offset, reply.TrickleBytes));
        *offset += reply.TrickleBytes;
        if (*offset >= reply.Body.size()) {
            timer->stop();
            if (close) {
                socket->disconnectFromHost();
            }
        }
    });
    timer->start(reply.TrickleInterval);
}

void FakeProxmoxServer::Upgrade(QTcpSocket* socket, const Request& request)
{
    bool byTicket = false;
    const auto user = Authenticate(request, byTicket);
    const QString consoleTicket = QUrlQuery(QString::fromLatin1(request.Target.mid(request.Target.indexOf('?') + 1)))
                                      .queryItemValue(QStringLiteral("vncticket"), QUrl::FullyDecoded);
    if (qEnvironmentVariableIsSet("FAKE_PROXMOX_TRACE")) {
        fprintf(stderr, "fake proxmox: console ticket %s, user %d\n", qPrintable(consoleTicket), user.has_value());
    }
    if (!user || !byTicket || !m_consoleTickets.contains(consoleTicket)) {
        Answer(socket, Reply{401, "{\"data\":null}"});
        return;
    }
    const QByteArray accept =
        QCryptographicHash::hash(request.Header("sec-websocket-key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                 QCryptographicHash::Sha1)
            .toBase64();
    auto console = std::make_shared<Console>();
    console->m_socket = socket;
    console->m_target = request.Target;
    m_consoles.append(console);
    // The first console bytes travel in the same write as the 101 reply.
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " +
                  accept + "\r\n\r\n" + m_afterUpgrade);
    if (m_consoleScript) {
        m_consoleScript(*console, {}, true);
    }
    console->m_buffer = m_buffers.take(socket);
    if (!console->m_buffer.isEmpty()) {
        OnConsoleData(console);
    }
}

void FakeProxmoxServer::OnConsoleData(const std::shared_ptr<Console>& console)
{
    QByteArray& buffer = console->m_buffer;
    for (;;) {
        if (buffer.size() < 2) {
            return;
        }
        const auto b0 = static_cast<quint8>(buffer[0]);
        const auto b1 = static_cast<quint8>(buffer[1]);
        qsizetype offset = 2;
        quint64 length = b1 & 0x7F;
        if (length == 126) {
            if (buffer.size() < 4) {
                return;
            }
            length = (static_cast<quint8>(buffer[2]) << 8) | static_cast<quint8>(buffer[3]);
            offset = 4;
        } else if (length == 127) {
            if (buffer.size() < 10) {
                return;
            }
            length = 0;
            for (int i = 0; i < 8; ++i) {
                length = (length << 8) | static_cast<quint8>(buffer[2 + i]);
            }
            offset = 10;
        }
        const bool masked = (b1 & 0x80) != 0;
        EXPECT_TRUE(masked) << "a client must mask its frames";
        const qsizetype maskOffset = offset;
        offset += masked ? 4 : 0;
        if (static_cast<quint64>(buffer.size()) < offset + length) {
            return;
        }
        QByteArray payload = buffer.mid(offset, static_cast<qsizetype>(length));
        if (masked) {
            for (qsizetype i = 0; i < payload.size(); ++i) {
                payload[i] = static_cast<char>(payload[i] ^ buffer[maskOffset + (i % 4)]);
            }
        }
        buffer.remove(0, offset + static_cast<qsizetype>(length));
        const int opcode = b0 & 0x0F;
        const bool final = (b0 & 0x80) != 0;
        if (qEnvironmentVariableIsSet("FAKE_PROXMOX_TRACE")) {
            fprintf(stderr, "fake proxmox: frame %d final %d size %lld\n", opcode, final,
                    static_cast<long long>(payload.size()));
        }
        if (opcode == 0x8) {
            ++console->ClientCloseFrames;
            if (console->m_socket) {
                console->m_socket->disconnectFromHost();
            }
            continue;
        }
        if (opcode == 0x9) {
            console->SendRaw(Console::Frame(0xA, payload));
            continue;
        }
        if (opcode == 0x1 || opcode == 0x2) {
            console->m_message.clear();
            console->m_messageIsText = opcode == 0x1;
        }
        console->m_message += payload;
        if (final) {
            const QByteArray message = std::exchange(console->m_message, {});
            console->Messages.append(message);
            console->MessageIsText.append(console->m_messageIsText);
            if (m_consoleScript) {
                m_consoleScript(*console, message, false);
            }
        }
    }
}

} // namespace Tollgard::Tests
