#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/crypto/Random.h"
#include "core/smb/SmbClientService.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/SambaFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Smb;
using Tollgard::Tests::SambaFixture;

namespace {

const QString Host = QStringLiteral("127.0.0.1");
const QString User = QString::fromLatin1(SambaFixture::User);
const QString Password = QString::fromLatin1(SambaFixture::Password);
const QString Share = QString::fromLatin1(SambaFixture::Share);

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SmbAgainstSamba : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SAMBA();
        m_samba = SambaFixture::Start(Options());
        ASSERT_NE(m_samba, nullptr);
    }
    virtual SambaFixture::Options Options() const { return {}; }

    QString Local(const QString& name) const { return m_samba->ShareDirectory() + QLatin1Char('/') + name; }

    SmbListResult List(const QString& path, const QString& password = Password, const QString& share = Share)
    {
        return Async::WaitFor(m_service.ListDirectoryAsync(Host, m_samba->Port(), share, User, password, QString(), path, {}));
    }
    SmbTransferResult Download(const QString& path, SmbProgress progress = {})
    {
        return Async::WaitFor(m_service.DownloadAsync(Host, m_samba->Port(), Share, User, Password, QString(), path, progress, {}));
    }
    SmbTransferResult Upload(const QString& path, const QByteArray& data, SmbProgress progress = {})
    {
        return Async::WaitFor(m_service.UploadAsync(Host, m_samba->Port(), Share, User, Password, QString(), path, data, progress, {}));
    }

    std::unique_ptr<SambaFixture> m_samba;
    SmbClientService m_service{std::chrono::seconds(5)};
};

TEST_F(SmbAgainstSamba, ListsDownloadsAndUploadsByteForByte)
{
    const QByteArray original = Crypto::RandomBytes(3'000'000);
    WriteFile(Local(QStringLiteral("big.bin")), original);
    QDir(m_samba->ShareDirectory()).mkpath(QStringLiteral("docs/sub"));
    WriteFile(Local(QStringLiteral("docs/sub/note.txt")), "note");

    const SmbListResult root = List(QString());
    ASSERT_TRUE(root.Success) << root.ErrorMessage.value_or(QString()).toStdString();
    ASSERT_TRUE(root.Entries.has_value());
    QList<SmbDirectoryEntry> sorted = *root.Entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    EXPECT_EQ(sorted, (QList<SmbDirectoryEntry>{{QStringLiteral("big.bin"), false, 3'000'000},
                                               {QStringLiteral("docs"), true, std::nullopt}}));

    QList<double> reports;
    const SmbTransferResult down = Download(QStringLiteral("/big.bin"), [&](double p) { reports << p; });
    ASSERT_TRUE(down.Success) << down.ErrorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(down.Data == original);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), 1.0);

    const QByteArray upload = Crypto::RandomBytes(5 * 1024 * 1024);
    const SmbTransferResult up = Upload(QStringLiteral("docs\\sub\\up.bin"), upload);
    ASSERT_TRUE(up.Success) << up.ErrorMessage.value_or(QString()).toStdString();
    EXPECT_FALSE(up.Data.has_value());
    EXPECT_TRUE(ReadFile(Local(QStringLiteral("docs/sub/up.bin"))) == upload);
}

} // namespace
