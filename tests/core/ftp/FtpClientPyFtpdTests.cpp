// The FTP client against pyftpdlib: MLSD listings and TLS 1.3.
#include "core/async/WaitFor.h"
#include "core/ftp/FtpClientService.h"

#include "tests/support/FtpServers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ResultParts.h"
#include "tests/support/TestPki.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ftp;
using namespace Tollgard::Tests;

namespace {

const QString Host = QStringLiteral("127.0.0.1");

// The bytes of an array that cannot be read past a point, as a local disk
// that fails in the middle of an upload.
class FailingSource final : public QIODevice {
public:
    FailingSource(QByteArray data, qint64 failAt) : m_data(std::move(data)), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (pos() >= m_data.size()) {
            return 0;
        }
        if (pos() >= m_failAt) {
            setErrorString(QStringLiteral("disk read error"));
            return -1;
        }
        const qint64 n = std::min(max, m_data.size() - pos());
        std::memcpy(data, m_data.constData() + pos(), static_cast<size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_failAt;
};

class FtpClientPyFtpdTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_PEER(PyFtpdFixture);
        m_server = PyFtpdFixture::Start();
        ASSERT_TRUE(m_server);
    }

    QString User() const { return QString::fromLatin1(PyFtpdFixture::User); }
    QString Password() const { return QString::fromLatin1(PyFtpdFixture::Password); }

    FtpClientService m_service;
    std::unique_ptr<PyFtpdFixture> m_server;
};

TEST_F(FtpClientPyFtpdTests, ListsWithMlsdOverTls13)
{
    m_server->WriteFile(QStringLiteral("hello.txt"), "hello\n");
    m_server->WriteFile(QStringLiteral("docs/a.txt"), "a");

    const FtpTlsProbeResult probe =
        Async::WaitFor(m_service.ProbeTlsFingerprintAsync(Host, m_server->Port(), Async::CancellationToken::None()));
    ASSERT_TRUE(probe.has_value()) << WhyFailed(probe);
    EXPECT_EQ(ValueOf(probe), m_server->OpenSslFingerprint());

    const FtpListResult listing = Async::WaitFor(
        m_service.ListDirectoryAsync(Host, m_server->Port(), FtpSecurityMode::ExplicitTls, ValueOf(probe), User(),
                                     Password(), QStringLiteral("/"), Async::CancellationToken::None()));
    ASSERT_TRUE(listing.has_value()) << WhyFailed(listing);
    QList<FtpDirectoryEntry> entries = *ValueOf(listing);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].Name, QStringLiteral("docs"));
    EXPECT_TRUE(entries[0].IsDirectory);
    // MLSD gives directories a size too; LIST would not.
    EXPECT_TRUE(entries[0].Size.has_value());
    EXPECT_EQ(entries[1], (FtpDirectoryEntry{QStringLiteral("hello.txt"), false, 6}));
    EXPECT_EQ(entries[2].Name, QStringLiteral("upload"));

    const QString log = m_server->Log();
    EXPECT_TRUE(log.contains(QStringLiteral("MLSD /"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("LIST /")));
    // The peer speaks TLS 1.3, which our default settings offer, so the
    // listing above went over it.
    const QByteArray session =
        RunOpenSsl({QStringLiteral("s_client"), QStringLiteral("-starttls"), QStringLiteral("ftp"),
                    QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(m_server->Port())});
    EXPECT_TRUE(session.contains("TLSv1.3")) << session.toStdString();
}

TEST_F(FtpClientPyFtpdTests, TransfersOverTls13ArriveIntact)
{
    QByteArray content(3 * 1024 * 1024 + 1, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    const FtpTlsProbeResult probe =
        Async::WaitFor(m_service.ProbeTlsFingerprintAsync(Host, m_server->Port(), Async::CancellationToken::None()));
    ASSERT_TRUE(probe.has_value());

    const UploadResult uploaded = Async::WaitFor(
        m_service.UploadAsync(Host, m_server->Port(), FtpSecurityMode::ExplicitTls, ValueOf(probe), User(), Password(),
                              QStringLiteral("/upload/big.bin"), content, {}, Async::CancellationToken::None()));
    ASSERT_TRUE(uploaded.Outcome.has_value()) << WhyFailed(uploaded.Outcome);
    QFile stored(m_server->Root() + QStringLiteral("/upload/big.bin"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll() == content);

    const FtpDownloadResult downloaded = Async::WaitFor(
        m_service.DownloadAsync(Host, m_server->Port(), FtpSecurityMode::ExplicitTls, ValueOf(probe), User(),
                                Password(), QStringLiteral("/upload/big.bin"), {}, Async::CancellationToken::None()));
    ASSERT_TRUE(downloaded.has_value()) << WhyFailed(downloaded);
    EXPECT_TRUE(ValueOf(downloaded) == content);

    // A wrong password: the login text with the server's 530 line.
    const FtpListResult refused = Async::WaitFor(
        m_service.ListDirectoryAsync(Host, m_server->Port(), FtpSecurityMode::ExplicitTls, ValueOf(probe), User(),
                                     QStringLiteral("wrong"), QStringLiteral("/"), Async::CancellationToken::None()));
    EXPECT_FALSE(refused.has_value());
    EXPECT_TRUE(FailedMessage(refused) && FailedMessage(refused)->contains(QStringLiteral("530")));
}

// An upload goes as a temporary file beside the target and is renamed over
// it (RNFR, RNTO) only when complete: a cancel or a failure in the middle
// leaves the old file byte for byte and no temporary file; a cancel after the
// last byte keeps the upload; a file the plan does not replace is not touched.
TEST_F(FtpClientPyFtpdTests, UploadsNeverDestroyTheFileTheyReplace)
{
    QByteArray old(1000, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(old.data()), old.size() / 4);
    const QByteArray replacement(8 * 1024 * 1024, 'n');
    const QString folder = m_server->Root() + QStringLiteral("/upload");
    enum class Stop { ReadFails, Cancel, CancelAtTheEnd, NotReplaced };
    for (const Stop stop : {Stop::ReadFails, Stop::Cancel, Stop::CancelAtTheEnd, Stop::NotReplaced}) {
        SCOPED_TRACE(static_cast<int>(stop));
        m_server->WriteFile(QStringLiteral("upload/old.bin"), old);
        FailingSource source(replacement, stop == Stop::ReadFails ? 2 * 1024 * 1024 : replacement.size());
        Async::CancellationTokenSource cancel;
        const TransferProgress progress = [&](double fraction) {
            if ((stop == Stop::Cancel && fraction > 0.2) || (stop == Stop::CancelAtTheEnd && fraction >= 1.0)) {
                cancel.Cancel();
            }
        };
        const UploadResult result = Async::WaitFor(
            m_service.UploadFromAsync(Host, m_server->Port(), FtpSecurityMode::Plain, std::nullopt, User(), Password(),
                                      QStringLiteral("/upload/old.bin"), UploadPlan{stop != Stop::NotReplaced, false},
                                      source, progress, cancel.Token()));
        EXPECT_EQ(result.Outcome.has_value(), stop == Stop::CancelAtTheEnd) << WhyFailed(result.Outcome);
        EXPECT_EQ(result.Upload.Remains, UploadRemains::Unchanged);
        EXPECT_EQ(result.Upload.Refusal, stop == Stop::NotReplaced ? UploadRefusal::Exists : UploadRefusal::None);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("old.bin")}));
        QFile stored(folder + QStringLiteral("/old.bin"));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray now = stored.readAll();
        EXPECT_TRUE(stop == Stop::CancelAtTheEnd ? now == replacement : now == old);
    }
    const QString log = m_server->Log();
    EXPECT_TRUE(log.contains(QStringLiteral("RNTO /upload/old.bin"))) << log.toStdString();
}

// With every category at debug level, a login and a refused password are
// logged with the server's answer, and neither password is: the PASS command
// carries it in the clear inside TLS.
TEST_F(FtpClientPyFtpdTests, LogsLoginsAndRefusalsButNoPassword)
{
    LogCapture log;
    const QString wrong = QStringLiteral("Wrong-ftp-pw-4410");
    const auto list = [&](const QString& password) {
        return Async::WaitFor(m_service.ListDirectoryAsync(Host, m_server->Port(), FtpSecurityMode::Plain, std::nullopt,
                                                           User(), password, QStringLiteral("/"),
                                                           Async::CancellationToken::None()));
    };
    EXPECT_TRUE(list(Password()).has_value());
    EXPECT_FALSE(list(wrong).has_value());

    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("tollgard.ftp: Connecting to 127.0.0.1 port"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("refused the login of \"%1\": 530").arg(User()))) << text.toStdString();
    for (const QString& secret : {Password(), wrong}) {
        EXPECT_FALSE(text.contains(secret)) << "logged: " << secret.toStdString();
    }
}

} // namespace
