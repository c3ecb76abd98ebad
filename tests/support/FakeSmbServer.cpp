#include "tests/support/FakeSmbServer.h"

#include "core/ntlm/NtlmAuthenticator.h"
#include "core/ntlm/NtlmPrimitives.h"

#include <QtEndian>

#include <utility>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Tollgard::Tests {

namespace {

template<typename T>
T Get(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<T>(b.constData() + at);
}

template<typename T>
void Put(QByteArray& b, qsizetype at, T v)
{
    qToLittleEndian<T>(v, b.data() + at);
}

QByteArray Utf16(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

QString FromUtf16(const QByteArray& b)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

} // namespace

FakeSmbServer::FakeSmbServer(Options options) : m_options(std::move(options))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        // A new connection starts a new stream: what an earlier one left
        // half sent (a cut upload) is not part of it.
        m_socket = m_server.nextPendingConnection();
        m_buffer.clear();
        m_heldWrites.clear();
        m_writesSeen = 0;
        QTcpSocket* socket = m_socket;
        QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this, socket] {
            if (socket == m_socket)
                OnData();
        });
        QObject::connect(m_socket, &QTcpSocket::disconnected, m_socket, [this] { m_clientClosed = true; });
    });
}

FakeSmbServer::~FakeSmbServer() = default;

QByteArray FakeSmbServer::Frame(const QByteArray& message)
{
    QByteArray prefix(4, '\0');
    prefix[1] = static_cast<char>(message.size() >> 16);
    prefix[2] = static_cast<char>(message.size() >> 8);
    prefix[3] = static_cast<char>(message.size());
    return prefix + message;
}

QByteArray FakeSmbServer::HmacSha256(const QByteArray& key, const QByteArray& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()), mac, &size);
    return QByteArray(reinterpret_cast<const char*>(mac), static_cast<qsizetype>(size));
}

void FakeSmbServer::OnData()
{
    m_buffer += m_socket->readAll();
    while (m_buffer.size() >= 4) {
        const qsizetype length = (qsizetype(uchar(m_buffer[1])) << 16) | (qsizetype(uchar(m_buffer[2])) << 8) |
                                 qsizetype(uchar(m_buffer[3]));
        if (m_buffer.size() < 4 + length)
            return;
        SmbRequest r;
        r.Message = m_buffer.mid(4, length);
        m_buffer.remove(0, 4 + length);
        r.CreditCharge = Get<quint16>(r.Message, 6);
        r.Command = Get<quint16>(r.Message, 12);
        r.CreditRequest = Get<quint16>(r.Message, 14);
        r.Flags = Get<quint32>(r.Message, 16);
        r.MessageId = Get<quint64>(r.Message, 24);
        r.TreeId = Get<quint32>(r.Message, 36);
        r.SessionId = Get<quint64>(r.Message, 40);
        r.Body = r.Message.mid(64);
        m_requests.append(r);
        if (m_options.DropAtCommand == r.Command) {
            m_socket->abort();
            return;
        }
        if (m_options.RawAnswer && m_options.RawAnswer->first == m_requests.size() - 1) {
            m_socket->write(m_options.RawAnswer->second);
            m_socket->flush();
            m_socket->disconnectFromHost();
            return;
        }
        if (m_options.HoldLaterWrites && r.Command == 9 && m_writesSeen++ > 0) {
            for (const QByteArray& message : Answer(r))
                m_heldWrites.append(Frame(message));
            continue;
        }
        for (const QByteArray& held : std::exchange(m_heldWrites, {}))
            m_socket->write(held);
        for (const QByteArray& message : Answer(r))
            m_socket->write(Frame(message));
    }
}

QByteArray FakeSmbServer::Reply(const SmbRequest& request, std::uint32_t status, const QByteArray& body, bool sign,
                                std::uint32_t extraFlags) const
{
    QByteArray m(64, '\0');
    m[0] = '\xfe';
    m[1] = 'S';
    m[2] = 'M';
    m[3] = 'B';
    Put<quint16>(m, 4, 64);
    Put<quint32>(m, 8, status);
    Put<quint16>(m, 12, request.Command);
    Put<quint16>(m, 14, std::max<quint16>(request.CreditRequest, 1));
    Put<quint32>(m, 16, 1 | extraFlags); // SMB2_FLAGS_SERVER_TO_REDIR
    Put<quint64>(m, 24, request.MessageId);
    Put<quint32>(m, 36, request.TreeId);
    Put<quint64>(m, 40, request.SessionId);
    m += body;
    if (sign && !m_sessionKey.isEmpty()) {
        Put<quint32>(m, 16, Get<quint32>(m, 16) | 8);
        QByteArray signature = HmacSha256(m_sessionKey, m).left(16);
        if (m_options.ForgeSignatures)
            signature[0] = static_cast<char>(signature[0] ^ 1);
        m.replace(48, 16, signature);
    }
    return m;
}

QByteArray FakeSmbServer::DirectoryPage(const QStringList& names) const
{
    QByteArray entries;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool directory = names[i].endsWith(QLatin1Char('/'));
        const QByteArray name = Utf16(directory ? names[i].chopped(1) : names[i]);
        QByteArray e(94, '\0');
        Put<qint64>(e, 40, directory ? 0 : 1000 + i);
        Put<quint32>(e, 56, directory ? 0x10 : 0x20);
        Put<quint32>(e, 60, static_cast<quint32>(name.size()));
        e += name;
        while (e.size() % 8 != 0)
            e += '\0';
        if (i + 1 < names.size())
            Put<quint32>(e, 0, static_cast<quint32>(e.size()));
        entries += e;
    }
    QByteArray body(8, '\0');
    Put<quint16>(body, 0, 9);
    Put<quint16>(body, 2, 64 + 8);
    Put<quint32>(body, 4, static_cast<quint32>(entries.size()));
    return body + entries;
}

QList<QByteArray> FakeSmbServer::Answer(const SmbRequest& r)
{
    QList<QByteArray> out;
    if (m_options.InterimBeforeEveryReply)
        out << Reply(r, 0x103, QByteArray(9, '\0'), false, 0x2);
    switch (r.Command) {
    case 0: { // NEGOTIATE
        QByteArray body(65, '\0');
        Put<quint16>(body, 0, 65);
        Put<quint16>(body, 4, m_options.Dialect);
        Put<quint32>(body, 24, m_options.Capabilities);
        Put<quint32>(body, 32, m_options.MaxReadSize);
        Put<quint32>(body, 36, m_options.MaxWriteSize);
        out << Reply(r, m_options.NegotiateStatus, body);
        break;
    }
    case 1: { // SESSION_SETUP
        const quint16 offset = Get<quint16>(r.Body, 12);
        const quint16 length = Get<quint16>(r.Body, 14);
        const QByteArray token = r.Message.mid(offset, length);
        SmbRequest withSession = r;
        withSession.SessionId = m_options.SessionId;
        if (Get<quint32>(token, 8) == 1) {
            m_negotiate = token;
            const QByteArray info = QByteArray::fromHex("02000200440000000000"); // MsvAvNbDomainName "D", MsvAvEOL
            QByteArray c(48, '\0');
            c.replace(0, 8, Core::Ntlm::NtlmSignature());
            Put<quint32>(c, 8, 2);
            Put<quint32>(c, 20, 0xA0898205);
            c.replace(24, 8, QByteArray::fromHex("0123456789abcdef"));
            Put<quint16>(c, 40, static_cast<quint16>(info.size()));
            Put<quint16>(c, 42, static_cast<quint16>(info.size()));
            Put<quint32>(c, 44, 48);
            m_challenge = c + info;
            QByteArray body(8, '\0');
            Put<quint16>(body, 0, 9);
            Put<quint16>(body, 4, 64 + 8);
            Put<quint16>(body, 6, static_cast<quint16>(m_challenge.size()));
            out << Reply(withSession, 0xC0000016, body + m_challenge);
        } else {
            const auto field = [&token](qsizetype at) {
                return token.mid(Get<quint32>(token, at + 4), Get<quint16>(token, at));
            };
            const QString user = FromUtf16(field(36));
            const QString domain = FromUtf16(field(28));
            const QByteArray proof = field(20).left(16);
            const QByteArray key = Core::Ntlm::NtlmAuthenticator::Ntowfv2(QString::fromLatin1(Password), user, domain);
            QByteArray body(8, '\0');
            Put<quint16>(body, 0, 9);
            if (m_options.SecondSessionSetupStatus != 0) {
                out << Reply(withSession, m_options.SecondSessionSetupStatus, body);
            } else {
                Put<quint16>(body, 2, m_options.SessionFlags);
                out << Reply(withSession, 0, body);
                m_sessionKey = Core::Ntlm::HmacMd5(key, proof);
            }
        }
        break;
    }
    case 3: { // TREE_CONNECT
        SmbRequest withTree = r;
        withTree.TreeId = m_options.TreeId;
        QByteArray body(16, '\0');
        Put<quint16>(body, 0, 16);
        out << Reply(withTree, 0, body);
        break;
    }
    case 5: { // CREATE
        constexpr quint32 CreateNew = 2;
        if (m_options.NewFileStatus != 0 && Get<quint32>(r.Body, 36) == CreateNew) {
            out << Reply(r, m_options.NewFileStatus, QByteArray(9, '\0'));
            break;
        }
        QByteArray body(88, '\0');
        Put<quint16>(body, 0, 89);
        Put<qint64>(body, 48, File.size());
        body.replace(64, 16, QByteArray(16, '\x42'));
        out << Reply(r, 0, body);
        break;
    }
    case 8: { // READ
        const quint32 length = Get<quint32>(r.Body, 4);
        const quint64 offset = Get<quint64>(r.Body, 8);
        ReadLengths << length;
        if (offset >= quint64(File.size())) {
            out << Reply(r, 0xC0000011, QByteArray(9, '\0'));
            break;
        }
        const QByteArray data = File.mid(static_cast<qsizetype>(offset), std::min(length, m_options.ReadAtMost));
        QByteArray body(16, '\0');
        Put<quint16>(body, 0, 17);
        body[2] = 64 + 16;
        Put<quint32>(body, 4, static_cast<quint32>(data.size()));
        out << Reply(r, 0, body + data);
        break;
    }
    case 9: { // WRITE
        const quint32 length = Get<quint32>(r.Body, 4);
        const quint64 offset = Get<quint64>(r.Body, 8);
        Writes << std::pair{offset, length};
        if (m_options.WriteStatus != 0) {
            out << Reply(r, m_options.WriteStatus, QByteArray(9, '\0'));
            break;
        }
        const QByteArray data = r.Message.mid(Get<quint16>(r.Body, 2), length);
        if (Written.size() < qsizetype(offset) + data.size())
            Written.resize(static_cast<qsizetype>(offset) + data.size());
        Written.replace(static_cast<qsizetype>(offset), data.size(), data);
        QByteArray body(16, '\0');
        Put<quint16>(body, 0, 17);
        Put<quint32>(body, 4, length - std::min(length, m_options.WriteShortBy));
        out << Reply(r, 0, body);
        break;
    }
    case 14: { // QUERY_DIRECTORY
        if ((uchar(r.Body[3]) & 1) != 0)
            m_page = 0;
        if (m_page >= m_options.DirectoryPages.size())
            out << Reply(r, 0x80000006, QByteArray(9, '\0'));
        else
            out << Reply(r, 0, DirectoryPage(m_options.DirectoryPages[m_page++]));
        break;
    }
    default: { // CLOSE, TREE_DISCONNECT, LOGOFF
        QByteArray body(4, '\0');
        Put<quint16>(body, 0, 4);
        out << Reply(r, 0, body);
        break;
    }
    }
    return out;
}

} // namespace Tollgard::Tests
