#include "tests/support/TestPki.h"

#include "tests/support/RunProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

QByteArray RunOpenSsl(const QStringList& arguments, const QByteArray& input)
{
    const ProcessOutput output = RunProcess(QStringLiteral("openssl"), arguments, input);
    if (output.ExitCode != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << output.StdErr.toStdString();
        return {};
    }
    return output.StdOut;
}

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
}

TestIdentity Load(const QString& certificatePath, const QString& keyPath)
{
    TestIdentity identity{certificatePath, keyPath, QSslCertificate(), QSslKey()};
    identity.Certificate = QSslCertificate(ReadFile(certificatePath), QSsl::Pem);
    identity.Key = QSslKey(ReadFile(keyPath), QSsl::Ec, QSsl::Pem);
    EXPECT_FALSE(identity.Certificate.isNull()) << certificatePath.toStdString();
    EXPECT_FALSE(identity.Key.isNull()) << keyPath.toStdString();
    return identity;
}

} // namespace

TestPki::TestPki() { EXPECT_TRUE(m_dir.isValid()); }

QString TestPki::NextPath(const QString& suffix)
{
    return m_dir.filePath(QStringLiteral("f%1%2").arg(++m_counter).arg(suffix));
}

TestIdentity TestPki::SelfSigned(const TestCertificateRequest& request) { return Issue(std::nullopt, request, false); }

TestIdentity TestPki::Authority(const QString& commonName)
{
    return Issue(std::nullopt, {commonName, {}, std::nullopt, {}}, true);
}

TestIdentity TestPki::Intermediate(const TestIdentity& issuer, const QString& commonName)
{
    return Issue(issuer, {commonName, {}, std::nullopt, {}}, true);
}

TestIdentity TestPki::Leaf(const TestIdentity& issuer, const TestCertificateRequest& request)
{
    return Issue(issuer, request, false);
}

TestIdentity TestPki::Issue(const std::optional<TestIdentity>& issuer, const TestCertificateRequest& request,
                            bool authority)
{
    const QString keyPath = NextPath(QStringLiteral(".key"));
    const QString certificatePath = NextPath(QStringLiteral(".pem"));
    const QString extensionsPath = NextPath(QStringLiteral(".ext"));
    const QString requestPath = NextPath(QStringLiteral(".csr"));

    QByteArray extensions;
    if (authority) {
        extensions += "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";
    } else {
        extensions += "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    }
    if (!request.SubjectAltNames.isEmpty()) {
        extensions += "subjectAltName=" + request.SubjectAltNames.join(QLatin1Char(',')).toUtf8() + "\n";
    }
    extensions += "subjectKeyIdentifier=hash\n";
    WriteFile(extensionsPath, extensions);

    const QString subject = QStringLiteral("/CN=%1%2").arg(request.CommonName, request.ExtraSubject);
    const QString serial = request.Serial.value_or(QString::number(1000 + m_counter));

    RunOpenSsl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), requestPath, QStringLiteral("-subj"),
                subject});

    QStringList sign = {QStringLiteral("x509"),
                        QStringLiteral("-req"),
                        QStringLiteral("-in"),
                        requestPath,
                        QStringLiteral("-out"),
                        certificatePath,
                        QStringLiteral("-days"),
                        QStringLiteral("30"),
                        QStringLiteral("-sha256"),
                        QStringLiteral("-set_serial"),
                        serial,
                        QStringLiteral("-extfile"),
                        extensionsPath};
    if (issuer) {
        sign << QStringLiteral("-CA") << issuer->CertificatePath << QStringLiteral("-CAkey") << issuer->KeyPath;
    } else {
        sign << QStringLiteral("-signkey") << keyPath;
    }
    RunOpenSsl(sign);
    return Load(certificatePath, keyPath);
}

QString TestPki::WriteBundle(const QList<TestIdentity>& certificates)
{
    QByteArray pem;
    for (const auto& identity : certificates) {
        pem += identity.Certificate.toPem();
    }
    const QString path = NextPath(QStringLiteral(".bundle.pem"));
    WriteFile(path, pem);
    return path;
}

QString TestPki::OpenSslSha256Base64(const TestIdentity& identity)
{
    const QByteArray der = RunOpenSsl({QStringLiteral("x509"), QStringLiteral("-in"), identity.CertificatePath,
                                       QStringLiteral("-outform"), QStringLiteral("DER")});
    const QByteArray digest =
        RunOpenSsl({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-binary")}, der);
    return QString::fromLatin1(RunOpenSsl({QStringLiteral("base64"), QStringLiteral("-A")}, digest).trimmed());
}

const LocalAuthority& SharedLocalAuthority()
{
    // Kept for the whole program: the certificate files live in its folder.
    static TestPki* pki = new TestPki();
    static const LocalAuthority authority = [] {
        TestIdentity root = pki->Authority(QStringLiteral("Tollgard Test Root"));
        TestIdentity server = pki->Leaf(root, {QStringLiteral("127.0.0.1")});
        return LocalAuthority{root, server};
    }();
    return authority;
}

QString TestPki::OpenSslSerial(const TestIdentity& identity)
{
    const QByteArray line = RunOpenSsl({QStringLiteral("x509"), QStringLiteral("-in"), identity.CertificatePath,
                                        QStringLiteral("-noout"), QStringLiteral("-serial")})
                                .trimmed();
    return QString::fromLatin1(line.mid(line.indexOf('=') + 1));
}

} // namespace Tollgard::Tests
