#pragma once

#include "tests/support/PeerRequirement.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::Tests {

// Throwaway FTP servers on free loopback ports, each with its own folder
// (config, certificate, served tree, log) and process, stopped by pid when
// the fixture dies. Both serve explicit TLS with a fresh self-signed
// certificate and also accept plain FTP.

// vsftpd: anonymous login with a writable /upload folder, no MLSD (so
// listings take the LIST path), TLS 1.2 at most (with TLS 1.3 it cuts
// uploads short), and the default demand that data connections resume the
// control connection's TLS session. Logs every command it receives.
class VsftpdFixture {
public:
    static std::optional<QString> UnavailableReason();
    // Fails the calling test and returns null when the server cannot start.
    // AllowTls13 lifts the TLS 1.2 cap (uploads then break off early, but
    // listings and downloads work, with session reuse still demanded).
    struct Options {
        bool AllowTls13 = false;
        // The server's cipher list (OpenSSL's notation); one suite leaves
        // every client that one.
        QString Ciphers = QStringLiteral("HIGH");
        // A drop box: anonymous uploads of new files only, no rename, no
        // delete, no overwrite (anon_other_write_enable off).
        bool DropBox = false;
    };
    static std::unique_ptr<VsftpdFixture> Start(Options options);
    static std::unique_ptr<VsftpdFixture> Start() { return Start(Options{}); }
    ~VsftpdFixture();
    VsftpdFixture(const VsftpdFixture&) = delete;
    VsftpdFixture& operator=(const VsftpdFixture&) = delete;

    int Port() const { return m_port; }
    qint64 Pid() const { return m_pid; }
    // The served tree; /upload inside it is writable by the server.
    QString Root() const;
    QString CertificatePath() const;
    // The certificate's fingerprint computed by the openssl command:
    // "SHA256:" and the Base64 of the SHA-256 of its DER form.
    QString OpenSslFingerprint() const;
    QString Log() const;
    // The commands the server received, in order ("USER anonymous", ...).
    QStringList Commands() const;
    // Writes a file into the served tree, readable by the server.
    void WriteFile(const QString& relativePath, const QByteArray& content);
    // Stops the server, makes a new certificate and starts again on the same
    // port (the log goes on).
    bool RestartWithNewCertificate();

private:
    VsftpdFixture() = default;
    bool Launch();

    Options m_options;
    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
};

// pyftpdlib with its TLS handler: MLSD, TLS 1.3, and a named user.
class PyFtpdFixture {
public:
    static constexpr const char* User = "tgftp";
    static constexpr const char* Password = "Tg-ftp-pw1";

    static std::optional<QString> UnavailableReason();
    static std::unique_ptr<PyFtpdFixture> Start();
    ~PyFtpdFixture();
    PyFtpdFixture(const PyFtpdFixture&) = delete;
    PyFtpdFixture& operator=(const PyFtpdFixture&) = delete;

    int Port() const { return m_port; }
    QString Root() const;
    QString OpenSslFingerprint() const;
    QString Log() const;
    void WriteFile(const QString& relativePath, const QByteArray& content);

private:
    PyFtpdFixture() = default;
    bool Launch();

    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
};

} // namespace Tollgard::Tests
