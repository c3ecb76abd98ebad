#include "app/pages/files/RemoteFilePreviewViewModel.h"
#include "app/pages/files/RemotePaths.h"
#include "tests/app/files/FilesTestBed.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::Files::RemoteFilePreviewViewModel;
using App::Pages::Files::RemotePaths;

TEST(RemotePathsTest, JoinsAndClimbs)
{
    EXPECT_EQ(RemotePaths::Child(QStringLiteral("/"), QStringLiteral("docs")), QStringLiteral("/docs"));
    EXPECT_EQ(RemotePaths::Child(QStringLiteral("/docs/2024"), QStringLiteral("r.txt")),
              QStringLiteral("/docs/2024/r.txt"));
    const std::pair<const char*, const char*> parents[] = {
        {"/docs", "/"}, {"/docs/2024", "/docs"}, {"/docs/2024/", "/docs"}, {"//", "/"}, {"/a/b/c", "/a/b"}, {"a", "/"},
    };
    for (const auto& [path, parent] : parents) {
        EXPECT_EQ(RemotePaths::Parent(QString::fromLatin1(path)), QString::fromLatin1(parent)) << path;
    }
}

// Whatever the server names a file, the download lands in the chosen folder.
TEST(RemotePathsTest, LocalNamesNeverLeaveTheFolder)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/docs/report.txt"), QStringLiteral("report.txt")},
        {QStringLiteral("report.txt"), QStringLiteral("report.txt")},
        {QStringLiteral("/docs/"), QStringLiteral("download")},
        {QStringLiteral("/docs/.."), QStringLiteral("download")},
        {QStringLiteral("/docs/."), QStringLiteral("download")},
        {QStringLiteral("/x/..\\..\\etc\\passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("/a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a_b")},
    };
    for (const auto& [remote, local] : cases) {
        EXPECT_EQ(RemotePaths::LocalFileName(remote), local) << remote.toStdString();
    }

    QTemporaryDir folder;
    EXPECT_EQ(RemotePaths::FreeLocalPath(folder.path(), QStringLiteral("a.tar.gz")),
              folder.filePath(QStringLiteral("a.tar.gz")));
    Tests::WriteAll(folder.filePath(QStringLiteral("a.tar.gz")), "x");
    Tests::WriteAll(folder.filePath(QStringLiteral("a (2).tar.gz")), "x");
    EXPECT_EQ(RemotePaths::FreeLocalPath(folder.path(), QStringLiteral("a.tar.gz")),
              folder.filePath(QStringLiteral("a (3).tar.gz")));
}

TEST(RemotePathsTest, PortsAndTextNames)
{
    const std::pair<const char*, std::optional<int>> ports[] = {
        {"", 22},
        {"  ", 22},
        {" 2222 ", 2222},
        {"1", 1},
        {"65535", 65535},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"65536", std::nullopt},
        {"70000", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [text, port] : ports) {
        EXPECT_EQ(RemotePaths::ParsePort(QString::fromLatin1(text), 22), port) << text;
    }
    EXPECT_TRUE(RemotePaths::LooksLikeTextFile(QStringLiteral("SERVER.LOG")));
    EXPECT_TRUE(RemotePaths::LooksLikeTextFile(QStringLiteral("nginx.conf")));
    EXPECT_FALSE(RemotePaths::LooksLikeTextFile(QStringLiteral("image.png")));
    EXPECT_FALSE(RemotePaths::LooksLikeTextFile(QStringLiteral("txt")));
}

TEST(RemoteFilePreviewTest, ShowsAtMostTheLimitAndNoBinary)
{
    constexpr qsizetype Limit = RemoteFilePreviewViewModel::ShownBytes;
    QByteArray zeroPastLimit(Limit + 1, 'a');
    zeroPastLimit[Limit] = '\0';
    QByteArray zeroInside(Limit + 10, 'a');
    zeroInside[5] = '\0';
    struct Case {
        QByteArray content;
        qsizetype shown;
        bool cut;
        bool binary;
    };
    const Case cases[] = {
        {QByteArray(Limit, 'a'), Limit, false, false},
        {QByteArray(Limit + 1, 'a'), Limit, true, false},
        {zeroPastLimit, Limit, true, false},
        {zeroInside, 0, false, true},
        {QByteArray(), 0, false, false},
    };
    for (const auto& c : cases) {
        const RemoteFilePreviewViewModel page(QStringLiteral("x.log"), c.content);
        EXPECT_EQ(page.Content().size(), c.shown);
        EXPECT_EQ(page.IsCut(), c.cut);
        EXPECT_EQ(page.IsBinary(), c.binary);
        EXPECT_EQ(page.Title(), QStringLiteral("x.log"));
    }
    // A broken UTF-8 sequence is replaced, not refused.
    const RemoteFilePreviewViewModel broken(QStringLiteral("b.txt"), QByteArray("ok \xC3 end"));
    EXPECT_TRUE(broken.Content().startsWith(QStringLiteral("ok ")));
    EXPECT_TRUE(broken.Content().endsWith(QStringLiteral(" end")));
}
