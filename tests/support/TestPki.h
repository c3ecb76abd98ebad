#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace Tollgard::Tests {

// A certificate and its private key, as PEM files and as loaded objects.
struct TestIdentity {
    QString CertificatePath;
    QString KeyPath;
    QSslCertificate Certificate;
    QSslKey Key;
};

// What to put into a test certificate.
struct TestCertificateRequest {
    QString CommonName;
    // Entries of the subject-alternative-name extension in openssl's form
    // ("DNS:localhost", "IP:127.0.0.1"); empty leaves the extension out.
    QStringList SubjectAltNames = {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};
    // Serial number as openssl's -set_serial takes it ("0x..."); none: a counter.
    std::optional<QString> Serial;
    // Extra subject attributes after the common name, in openssl's /K=V form.
    QString ExtraSubject;
};

// Makes throwaway certificate authorities and certificates with the openssl
// command, in a temporary folder that lives as long as this object. EC P-256
// keys keep generation fast.
class TestPki {
public:
    TestPki();

    QString Folder() const { return m_dir.path(); }

    // A self-signed end-entity certificate (not a CA).
    TestIdentity SelfSigned(const TestCertificateRequest& request);
    // A self-signed root authority.
    TestIdentity Authority(const QString& commonName);
    // An intermediate authority signed by the issuer.
    TestIdentity Intermediate(const TestIdentity& issuer, const QString& commonName);
    // An end-entity certificate signed by the issuer.
    TestIdentity Leaf(const TestIdentity& issuer, const TestCertificateRequest& request);

    // Writes the certificates' PEM one after the other into a new file.
    QString WriteBundle(const QList<TestIdentity>& certificates);

    // SHA-256 of the certificate's DER encoding, Base64, computed by the
    // openssl command (an independent check of our own fingerprints).
    QString OpenSslSha256Base64(const TestIdentity& identity);
    // The serial as `openssl x509 -serial` prints it, without "serial=".
    QString OpenSslSerial(const TestIdentity& identity);

private:
    TestIdentity Issue(const std::optional<TestIdentity>& issuer, const TestCertificateRequest& request,
                       bool authority);
    QString NextPath(const QString& suffix);

    QTemporaryDir m_dir;
    int m_counter = 0;
};

// One certificate authority and a server certificate it issued for
// 127.0.0.1 and localhost, made once per test program. Tests that make the
// process trust the authority (ScopedTrustedAuthority) get a server that
// ordinary validation accepts.
struct LocalAuthority {
    TestIdentity Authority;
    TestIdentity Server;
};
const LocalAuthority& SharedLocalAuthority();

// Runs the openssl command; fails the current test (and returns the empty
// array) when it cannot run or ends with an error.
QByteArray RunOpenSsl(const QStringList& arguments, const QByteArray& input = {});

} // namespace Tollgard::Tests
