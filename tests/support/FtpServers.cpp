#include "tests/support/FtpServers.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestPki.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tollgard::Tests {

namespace {

constexpr const char* VsftpdPath = "/usr/sbin/vsftpd";
constexpr const char* PythonPath = "/usr/bin/python3";

void WriteText(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    file.write(content);
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts the server with its output into the log, ended with the test
// process, and waits until it listens on the port itself (env(1) execs the
// server in its own place). Environment settings go through env(1). Gives
// the pid, or 0.
qint64 LaunchServer(QStringList command, const QStringList& environment, const QString& logPath, int port)
{
    if (!environment.isEmpty()) {
        command = environment + command;
        command.prepend(QStringLiteral("/usr/bin/env"));
    }
    const QString program = command.takeFirst();
    return StartPeerProcess(
        program, command, logPath, false, [port](qint64 pid) { return ListensOn(pid, port); },
        std::chrono::seconds(10));
}

// A self-signed EC certificate for localhost and 127.0.0.1.
bool MakeCertificate(const QString& folder)
{
    RunOpenSsl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), folder + QStringLiteral("/server.key"), QStringLiteral("-out"),
                folder + QStringLiteral("/server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    return QFileInfo::exists(folder + QStringLiteral("/server.pem"));
}

QString FingerprintOf(const QString& certificatePath)
{
    const QByteArray der = RunOpenSsl({QStringLiteral("x509"), QStringLiteral("-in"), certificatePath,
                                       QStringLiteral("-outform"), QStringLiteral("DER")});
    const QByteArray digest =
        RunOpenSsl({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-binary")}, der);
    const QByteArray base64 = RunOpenSsl({QStringLiteral("base64"), QStringLiteral("-A")}, digest);
    return QStringLiteral("SHA256:") + QString::fromLatin1(base64.trimmed());
}

void WriteServedFile(const QString& root, const QString& relativePath, const QByteArray& content)
{
    const QString path = root + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    WriteText(path, content);
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

} // namespace

// ---- vsftpd ---------------------------------------------------------------

std::optional<QString> VsftpdFixture::UnavailableReason()
{
    if (::geteuid() != 0) {
        return QStringLiteral("vsftpd must be started as root");
    }
    if (!QFile::exists(QString::fromLatin1(VsftpdPath))) {
        return QStringLiteral("vsftpd is not installed (see scripts/install-deps)");
    }
    if (::getpwnam("ftp") == nullptr) {
        return QStringLiteral("the ftp account that vsftpd's anonymous login uses is missing");
    }
    return std::nullopt;
}

std::unique_ptr<VsftpdFixture> VsftpdFixture::Start(Options options)
{
    std::unique_ptr<VsftpdFixture> fixture(new VsftpdFixture());
    fixture->m_options = options;
    const QString dir = fixture->m_dir.path();
    // vsftpd drops to the ftp account and must reach the served tree.
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    QDir(dir).mkpath(QStringLiteral("root/upload"));
    QDir(dir).mkpath(QStringLiteral("empty"));
    const struct passwd* ftp = ::getpwnam("ftp");
    if (ftp == nullptr) {
        ADD_FAILURE() << "no ftp account";
        return nullptr;
    }
    ::chown(QFile::encodeName(fixture->Root() + QStringLiteral("/upload")).constData(), ftp->pw_uid, ftp->pw_gid);
    if (!MakeCertificate(dir)) {
        ADD_FAILURE() << "cannot make the server certificate";
        return nullptr;
    }
    WriteText(dir + QStringLiteral("/openssl.cnf"), "openssl_conf = default_conf\n"
                                                    "[default_conf]\nssl_conf = ssl_sect\n"
                                                    "[ssl_sect]\nsystem_default = system_default_sect\n"
                                                    "[system_default_sect]\nMaxProtocol = TLSv1.2\n");
    for (int attempt = 0; attempt < 5; ++attempt) {
        fixture->m_port = static_cast<int>(FreeLoopbackPort());
        if (fixture->Launch()) {
            return fixture;
        }
    }
    ADD_FAILURE() << "vsftpd did not start; log:\n" << fixture->Log().toStdString();
    return nullptr;
}

bool VsftpdFixture::Launch()
{
    const QString dir = m_dir.path();
    const QStringList lines{
        QStringLiteral("listen=YES"),
        QStringLiteral("listen_ipv6=NO"),
        QStringLiteral("listen_address=127.0.0.1"),
        QStringLiteral("listen_port=%1").arg(m_port),
        QStringLiteral("background=NO"),
        QStringLiteral("anonymous_enable=YES"),
        QStringLiteral("no_anon_password=YES"),
        QStringLiteral("local_enable=NO"),
        QStringLiteral("write_enable=YES"),
        QStringLiteral("anon_upload_enable=YES"),
        QStringLiteral("anon_mkdir_write_enable=YES"),
        QStringLiteral("anon_other_write_enable=") + (m_options.DropBox ? QStringLiteral("NO") : QStringLiteral("YES")),
        QStringLiteral("anon_umask=022"),
        QStringLiteral("anon_root=") + Root(),
        QStringLiteral("secure_chroot_dir=") + dir + QStringLiteral("/empty"),
        QStringLiteral("seccomp_sandbox=NO"),
        QStringLiteral("ssl_enable=YES"),
        QStringLiteral("allow_anon_ssl=YES"),
        QStringLiteral("force_anon_logins_ssl=NO"),
        QStringLiteral("force_anon_data_ssl=NO"),
        QStringLiteral("ssl_request_cert=NO"),
        QStringLiteral("ssl_ciphers=") + m_options.Ciphers,
        QStringLiteral("rsa_cert_file=") + CertificatePath(),
        QStringLiteral("rsa_private_key_file=") + dir + QStringLiteral("/server.key"),
        QStringLiteral("pasv_enable=YES"),
        QStringLiteral("pasv_min_port=30000"),
        QStringLiteral("pasv_max_port=60000"),
        QStringLiteral("connect_from_port_20=NO"),
        QStringLiteral("xferlog_enable=YES"),
        QStringLiteral("xferlog_std_format=NO"),
        QStringLiteral("log_ftp_protocol=YES"),
        QStringLiteral("vsftpd_log_file=") + dir + QStringLiteral("/vsftpd.log"),
    };
    WriteText(dir + QStringLiteral("/vsftpd.conf"), lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    m_pid = LaunchServer({QString::fromLatin1(VsftpdPath), dir + QStringLiteral("/vsftpd.conf")},
                         m_options.AllowTls13
                             ? QStringList()
                             : QStringList{QStringLiteral("OPENSSL_CONF=") + dir + QStringLiteral("/openssl.cnf")},
                         dir + QStringLiteral("/stdout.log"), m_port);
    return m_pid > 0;
}

bool VsftpdFixture::RestartWithNewCertificate()
{
    StopPeerProcess(m_pid);
    m_pid = 0;
    return MakeCertificate(m_dir.path()) && Launch();
}

VsftpdFixture::~VsftpdFixture()
{
    StopPeerProcess(m_pid);
    m_pid = 0;
}

QString VsftpdFixture::Root() const { return m_dir.path() + QStringLiteral("/root"); }

QString VsftpdFixture::CertificatePath() const { return m_dir.path() + QStringLiteral("/server.pem"); }

QString VsftpdFixture::OpenSslFingerprint() const { return FingerprintOf(CertificatePath()); }

QString VsftpdFixture::Log() const
{
    return ReadText(m_dir.path() + QStringLiteral("/vsftpd.log")) +
           ReadText(m_dir.path() + QStringLiteral("/stdout.log"));
}

QStringList VsftpdFixture::Commands() const
{
    // [pid 12] FTP command: Client "127.0.0.1", "USER anonymous"
    static const QRegularExpression pattern(QStringLiteral("FTP command: Client \"[^\"]*\", \"(.*)\"$"),
                                            QRegularExpression::MultilineOption);
    QStringList commands;
    auto matches = pattern.globalMatch(ReadText(m_dir.path() + QStringLiteral("/vsftpd.log")));
    while (matches.hasNext()) {
        commands << matches.next().captured(1);
    }
    return commands;
}

void VsftpdFixture::WriteFile(const QString& relativePath, const QByteArray& content)
{
    WriteServedFile(Root(), relativePath, content);
}

// ---- pyftpdlib ------------------------------------------------------------

std::optional<QString> PyFtpdFixture::UnavailableReason()
{
    const QStringList imports{QStringLiteral("-c"), QStringLiteral("import pyftpdlib, OpenSSL")};
    QProcess probe;
    probe.start(QString::fromLatin1(PythonPath), imports);
    if (!probe.waitForFinished(20'000) || probe.exitCode() != 0) {
        return QStringLiteral("python3-pyftpdlib and python3-openssl are needed (see scripts/install-deps)");
    }
    return std::nullopt;
}

std::unique_ptr<PyFtpdFixture> PyFtpdFixture::Start()
{
    std::unique_ptr<PyFtpdFixture> fixture(new PyFtpdFixture());
    const QString dir = fixture->m_dir.path();
    QDir(dir).mkpath(QStringLiteral("root/upload"));
    if (!MakeCertificate(dir)) {
        ADD_FAILURE() << "cannot make the server certificate";
        return nullptr;
    }
    WriteText(dir + QStringLiteral("/server.py"), R"(import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer
port, root, folder, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
logging.basicConfig(filename=folder + "/pyftpd.log", level=logging.DEBUG)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
class Handler(TLS_FTPHandler):
    pass
Handler.authorizer = authorizer
Handler.certfile = folder + "/server.pem"
Handler.keyfile = folder + "/server.key"
Handler.tls_control_required = False
Handler.tls_data_required = False
server = FTPServer(("127.0.0.1", port), Handler)
server.serve_forever()
)");
    for (int attempt = 0; attempt < 5; ++attempt) {
        fixture->m_port = static_cast<int>(FreeLoopbackPort());
        if (fixture->Launch()) {
            return fixture;
        }
    }
    ADD_FAILURE() << "pyftpdlib did not start; log:\n" << fixture->Log().toStdString();
    return nullptr;
}

bool PyFtpdFixture::Launch()
{
    const QString dir = m_dir.path();
    m_pid = LaunchServer({QString::fromLatin1(PythonPath), dir + QStringLiteral("/server.py"), QString::number(m_port),
                          Root(), dir, QString::fromLatin1(User), QString::fromLatin1(Password)},
                         {}, dir + QStringLiteral("/stdout.log"), m_port);
    return m_pid > 0;
}

PyFtpdFixture::~PyFtpdFixture()
{
    StopPeerProcess(m_pid);
    m_pid = 0;
}

QString PyFtpdFixture::Root() const { return m_dir.path() + QStringLiteral("/root"); }

QString PyFtpdFixture::OpenSslFingerprint() const
{
    return FingerprintOf(m_dir.path() + QStringLiteral("/server.pem"));
}

QString PyFtpdFixture::Log() const
{
    return ReadText(m_dir.path() + QStringLiteral("/pyftpd.log")) +
           ReadText(m_dir.path() + QStringLiteral("/stdout.log"));
}

void PyFtpdFixture::WriteFile(const QString& relativePath, const QByteArray& content)
{
    WriteServedFile(Root(), relativePath, content);
}

} // namespace Tollgard::Tests
