#include "core/common/RemoteUpload.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using Tollgard::Core::RemoteUpload;

// The temporary name marks the file as this application's, and only an old
// one that no running transfer of this process writes is a leftover.
TEST(RemoteUploadTest, OnlyOldUnheldTemporaryFilesOfThisApplicationAreLeftovers)
{
    const QString made = RemoteUpload::TemporaryPath(QStringLiteral("/srv/drop/report 1.pdf"));
    EXPECT_TRUE(made.startsWith(QStringLiteral("/srv/drop/.report 1.pdf.tollgard-"))) << made.toStdString();
    EXPECT_EQ(RemoteUpload::FolderOf(made), QStringLiteral("/srv/drop/"));
    EXPECT_EQ(RemoteUpload::TemporaryPath(QStringLiteral("a\\b.txt")).left(8), QStringLiteral("a\\.b.txt"));
    EXPECT_TRUE(RemoteUpload::IsTemporaryName(RemoteUpload::FileName(made)));
    for (const char* name : {"report.pdf", ".report.pdf.1f2e3d4c.part", ".report.pdf.tollgard-1F2E3D4C.part",
                             ".report.pdf.tollgard-1f2e3d4.part", "report.pdf.tollgard-1f2e3d4c.part",
                             ".report.pdf.tollgard-1f2e3d4c.part.txt"}) {
        EXPECT_FALSE(RemoteUpload::IsTemporaryName(QString::fromLatin1(name))) << name;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString name = QStringLiteral(".notes.txt.tollgard-0badc0de.part");
    EXPECT_TRUE(RemoteUpload::IsLeftover(name, now.addSecs(-25 * 3600), now));
    EXPECT_FALSE(RemoteUpload::IsLeftover(name, now.addSecs(-23 * 3600), now));
    // A server clock ahead of this one by hours still reads as recent.
    EXPECT_FALSE(RemoteUpload::IsLeftover(name, now.addSecs(10 * 3600), now));
    EXPECT_FALSE(RemoteUpload::IsLeftover(name, QDateTime(), now));
    EXPECT_FALSE(RemoteUpload::IsLeftover(QStringLiteral(".notes.txt.1f2e3d4c.part"), now.addDays(-30), now));
    {
        const RemoteUpload::Hold held(QStringLiteral("/srv/drop/") + name);
        EXPECT_FALSE(RemoteUpload::IsLeftover(name, now.addDays(-30), now));
    }
    EXPECT_TRUE(RemoteUpload::IsLeftover(name, now.addDays(-30), now));
}
