#pragma once

#include "tests/support/TestPki.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <memory>
#include <optional>

class QSslSocket;

namespace Tollgard::Tests {

// An RDP listener on a free loopback port, in this process (it runs on the
// test's event loop), for what no free real peer offers: a Hyper-V console
// listener. In HyperV mode it reads the preconnection PDU, goes to TLS at
// once, accepts CredSSP with NTLM for one known user (a test-side acceptor:
// it checks the NTLMv2 proof, the server timestamp in the blob, key exchange
// and the public-key binding) and then answers the X.224 request inside TLS.
// In ordinary mode it answers the X.224 request in the clear and then goes to
// TLS. After that it records what the client sends and sends what the test
// gives it.
class FakeRdpListener : public QTcpServer {
    Q_OBJECT
public:
    struct Options {
        bool HyperV = true;
        // Listens on ::1 instead of 127.0.0.1.
        bool Ipv6 = false;
        // Answers the public-key binding with the client-to-server hash (a
        // server that merely echoes what it got, as a relay in the middle would).
        bool EchoClientHash = false;
        QString User = QStringLiteral("hvuser");
        QString Password = QStringLiteral("Hv-Test-pw1");
        // The X.224 Connection Confirm it answers with: by default 19 bytes
        // with an RDP_NEG_RSP selecting CredSSP (PROTOCOL_HYBRID).
        QByteArray Confirm = DefaultConfirm();
    };

    // 03 00 00 13, X.224 CC (LI 14, code 0xD0), RDP_NEG_RSP type 2, flags
    // 0x1F, length 8, selectedProtocol 2.
    static QByteArray DefaultConfirm();
    // The MsvAvTimestamp the challenge carries: a day before now, so a client
    // that uses its own clock instead shows.
    quint64 ServerTimestamp() const { return m_timestamp; }

    explicit FakeRdpListener(Options options);
    ~FakeRdpListener() override;

    int Port() const { return serverPort(); }
    const TestIdentity& Identity() const { return m_identity; }
    int Accepted() const { return m_accepted; }

    // What one connection showed, in order.
    QByteArray PreconnectionPdu;
    int TsRequestsRead = 0;
    bool ProofVerified = false;
    bool BlobCarriedServerTimestamp = false;
    bool KeyExchangeUsed = false;
    bool PublicKeyBindingVerified = false;
    std::optional<QString> DelegatedDomain;
    std::optional<QString> DelegatedUser;
    std::optional<QString> DelegatedPassword;
    QByteArray X224Request;
    // Every byte the client sent after the start-up.
    QByteArray Received;
    // What went wrong on the fake's side, if anything.
    QString Failure;

    // Sends bytes to the connected client.
    void Send(const QByteArray& data);
    // Ends the client connection.
    void CloseClient();
    bool StartUpDone() const { return m_startUpDone; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void Run(QSslSocket* socket);

    Options m_options;
    TestPki m_pki;
    TestIdentity m_identity;
    quint64 m_timestamp = 0;
    int m_accepted = 0;
    bool m_startUpDone = false;
    QPointer<QSslSocket> m_client;
};

} // namespace Tollgard::Tests
