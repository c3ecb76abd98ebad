#pragma once

// What the benchmarks against the OpenSSH client share: a loopback sshd that
// offers one key exchange and one cipher (so both clients use those, checked
// on the wire), one with the server's defaults (where OpenSSH picks an
// exchange libssh 0.10 does not have), one Ed25519 key for both clients, and
// the algorithms each side agreed, printed beside the rows.
#include "core/async/WaitFor.h"
#include "core/credentials/Credentials.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "core/ssh/SshClient.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/SshdFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <libssh/libssh.h>

#include <cstdio>
#include <memory>

namespace SshBench {

using Tollgard::Tests::SshdFixture;
namespace Core = Tollgard::Core;

constexpr const char* Exchange = "curve25519-sha256";
constexpr const char* Cipher = "chacha20-poly1305@openssh.com";

// The server that leaves each client one choice.
inline std::unique_ptr<SshdFixture> StartMatched(SshdFixture::Options options = {})
{
    options.ExtraConfig << QStringLiteral("KexAlgorithms %1").arg(QString::fromLatin1(Exchange))
                        << QStringLiteral("Ciphers %1").arg(QString::fromLatin1(Cipher));
    return SshdFixture::Start(options);
}

// One key for both clients: authorised on the servers, written as OpenSSH
// writes it for `ssh`, and handed to our child processes as hex.
struct Key {
    Core::Credentials::StoredSshKeyPair Pair;
    QString Path;

    QStringList ChildArguments() const
    {
        return {QString::fromLatin1(Pair.PrivateKeySeed.toHex()), QString::fromLatin1(Pair.PublicKeyBytes.toHex())};
    }
};

inline Key MakeKey(const QString& folder, std::initializer_list<SshdFixture*> servers)
{
    Key key{Core::Ssh::SshKeyGenerator::Generate(), folder + QStringLiteral("/id_ed25519")};
    for (SshdFixture* server : servers) {
        server->AddAuthorizedKey(
            Core::Ssh::SshKeyGenerator::ToPublicIdentity(key.Pair.PublicKeyBytes).PublicKeyOpenSsh);
    }
    const auto text = Core::Ssh::OpenSshPrivateKey::Encode(key.Pair);
    QFile file(key.Path);
    file.open(QIODevice::WriteOnly);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.view().data(), text.size());
    return key;
}

// `ssh` logging in with the key and running `command`; `extra` goes before
// the destination (e.g. -tt).
inline QStringList SshArguments(const SshdFixture& server, const Key& key, const QString& command,
                                const QStringList& extra = {})
{
    QStringList args{QStringLiteral("-F"), QStringLiteral("/dev/null"),
                     QStringLiteral("-i"), key.Path,
                     QStringLiteral("-p"), QString::number(server.Port()),
                     QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                     QStringLiteral("-o"), QStringLiteral("ControlMaster=no"),
                     QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                     QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                     QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR")};
    args << extra << QStringLiteral("%1@127.0.0.1").arg(QString::fromLatin1(SshdFixture::User)) << command;
    return args;
}

// What `ssh` agreed with the server, from one verbose run: "exchange, cipher".
inline QString OpenSshAlgorithms(QStringList args)
{
    args.replaceInStrings(QStringLiteral("LogLevel=ERROR"), QStringLiteral("LogLevel=DEBUG1"));
    QProcess ssh;
    ssh.start(QStringLiteral("ssh"), args);
    ssh.waitForFinished(30000);
    const QString log = QString::fromUtf8(ssh.readAllStandardError());
    const auto kex = QRegularExpression(QStringLiteral("kex: algorithm: (\\S+)")).match(log);
    const auto cipher = QRegularExpression(QStringLiteral("kex: client->server cipher: (\\S+)")).match(log);
    return kex.captured(1) + QStringLiteral(", ") + cipher.captured(1);
}

// What our session agreed: "exchange, cipher".
inline QString OurAlgorithms(const Core::Ssh::SshClient& client)
{
    ssh_session session = client.NativeSession();
    const char* kex = ssh_get_kex_algo(session);
    const char* cipher = ssh_get_cipher_out(session);
    return QStringLiteral("%1, %2").arg(QString::fromLatin1(kex ? kex : "?"),
                                        QString::fromLatin1(cipher ? cipher : "?"));
}

// In a child process: the endpoint for the server's port and the key handed
// over as hex (arguments: port, seed, public key).
inline Core::Endpoints::EndpointConfig ChildEndpoint(Tollgard::Tests::SshTestBed& bed, const QStringList& args)
{
    Core::Credentials::SshKeyCredential credential{QUuid::createUuid(), QStringLiteral("bench key"),
                                                   QByteArray::fromHex(args.value(1).toLatin1()),
                                                   QByteArray::fromHex(args.value(2).toLatin1())};
    bed.Stores.AddSshKey(credential);
    Core::Endpoints::EndpointConfig endpoint;
    endpoint.Id = QUuid::createUuid();
    endpoint.Type = Core::Endpoints::EndpointType::Ssh;
    endpoint.DisplayName = QStringLiteral("bench host");
    endpoint.Url = QStringLiteral("127.0.0.1:%1").arg(args.value(0));
    endpoint.Auth = {Core::Endpoints::AuthMethod::SshKey, credential.Id, QString::fromLatin1(SshdFixture::User)};
    return endpoint;
}

} // namespace SshBench
