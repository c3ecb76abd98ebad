#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/files/FileTransferViewModel.h"
#include "tests/support/BlankPage.h"
#include "tests/support/ChildProcess.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/RecordingRoutes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <memory>

namespace Tollgard::Tests {

// Waits for the condition while events run; peers under a loaded machine
// (sanitizers, many test processes) can take far longer than usual.
inline bool Within(const std::function<bool()>& condition, int milliseconds = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// German as the language of the texts while it lives, English again after.
struct InGerman {
    InGerman() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
    ~InGerman() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    InGerman(const InGerman&) = delete;
    InGerman& operator=(const InGerman&) = delete;
};

inline QString Str(const char* key, const QVariantList& arguments = {})
{
    return App::Localization::AppStrings::Get(QString::fromLatin1(key), arguments);
}

inline QByteArray RandomBytes(qsizetype size, quint32 seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}

// The row of the entry with this name, or -1.
inline int RowOf(const App::Pages::Files::RemoteEntryListModel& model, const QString& name)
{
    for (int i = 0; i < model.Entries().size(); ++i) {
        if (model.Entries().at(i).Name == name) {
            return i;
        }
    }
    return -1;
}

// A file of the given size that takes no room on disk (it reads as zeros).
inline void WriteSparse(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_TRUE(file.resize(size));
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A transfer page over a device's real stores, pushed on a shown navigator;
// the test answers the dialogs. Downloads go to a folder of the test's own.
struct FilesBed {
    Device Phone;
    App::Framework::DialogService Dialogs;
    RecordingRoutes Routes;
    std::unique_ptr<App::Framework::Navigator> Navigator;
    QTemporaryDir Downloads;
    QTemporaryDir Local;

    FilesBed()
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Navigator->SetWindowShown(true);
    }

    App::Pages::Files::FileTransferServices Services()
    {
        return {*Phone.Credentials, *Phone.Stores.Changes, Dialogs, Routes, Downloads.path()};
    }

    template<typename Page>
    Page& Show(std::unique_ptr<Page> page)
    {
        auto* raw = page.get();
        Navigator->Push(std::move(page));
        EXPECT_TRUE(Eventually([raw] { return !raw->IdentityNames().isEmpty() || raw->NoIdentitiesVisible(); }));
        return *raw;
    }

    Core::Credentials::IdentityCredential AddIdentity(const QString& name, const QString& user, const QString& password)
    {
        const Core::Credentials::IdentityCredential identity{QUuid::createUuid(), name, user, password};
        Core::Async::WaitFor(Phone.Credentials->AddIdentityAsync(identity));
        return identity;
    }

    // Waits for a dialog, answers it, and returns its message.
    QString Answer(bool accept)
    {
        EXPECT_TRUE(Within([this] { return Dialogs.IsOpen(); }));
        const QString message = Dialogs.Message();
        Dialogs.answer(accept);
        return message;
    }

    // A local file to upload, as the file dialog hands it over.
    QUrl LocalFile(const QString& name, const QByteArray& content)
    {
        const QString path = Local.filePath(name);
        WriteAll(path, content);
        return QUrl::fromLocalFile(path);
    }

    QStringList DownloadedNames() const { return QDir(Downloads.path()).entryList(QDir::Files | QDir::Hidden); }
};

// Runs an action's coroutine while answering every trust question with the
// given answer, and waits for the coroutine to end.
inline void RunAnswering(FilesBed& bed, QCoro::Task<> task, bool accept, QStringList* asked = nullptr)
{
    bool done = false;
    auto watched = [](QCoro::Task<> inner, bool& flag) -> QCoro::Task<> {
        co_await std::move(inner);
        flag = true;
    };
    auto running = watched(std::move(task), done);
    EXPECT_TRUE(Within([&] {
        if (bed.Dialogs.IsOpen()) {
            if (asked) {
                asked->append(bed.Dialogs.Message());
            }
            bed.Dialogs.answer(accept);
        }
        return done;
    }));
    Core::Async::WaitFor(std::move(running));
}

// Sends 5 MiB to the remote path and fetches them back into the download
// folder: both succeed, the bytes arrive intact both ways (serverFile is
// where the server keeps them), and progress only grows and ends at 1.
inline void RoundTrip(FilesBed& bed, App::Pages::Files::FileTransferViewModel& page, const QString& remotePath,
                      const QString& serverFile)
{
    const QByteArray content = RandomBytes(5 * 1024 * 1024);
    page.pickFile(bed.LocalFile(QStringLiteral("payload.bin"), content));
    page.setRemotePath(remotePath);
    QList<double> seen;
    auto watch = QObject::connect(&page, &App::Pages::Files::FileTransferViewModel::progressChanged,
                                  [&] { seen.append(page.Progress()); });
    for (const int operation : {0, 1}) {
        seen.clear();
        page.setOperation(operation);
        Core::Async::WaitFor(page.StartAsync());
        ASSERT_EQ(page.StatusTone(), App::Theme::Tone::Success) << page.StatusText().toStdString();
        // After an upload the browser lists its folder again.
        ASSERT_TRUE(Within([&] { return !page.IsBrowsing(); }));
        QCoreApplication::processEvents();
        const QString arrived = operation == 0 ? serverFile : bed.Downloads.filePath(QStringLiteral("payload.bin"));
        EXPECT_EQ(ReadAll(arrived), content) << operation;
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_DOUBLE_EQ(seen.last(), 1.0);
    }
    QObject::disconnect(watch);
}

// Closes the page while it downloads the remote file: the page goes once the
// transfer has stopped, and the download folder keeps nothing of it.
inline void CloseDuringDownload(FilesBed& bed, App::Pages::Files::FileTransferViewModel& page,
                                const QString& remotePath)
{
    const QStringList before = bed.DownloadedNames();
    page.setOperation(1);
    page.setRemotePath(remotePath);
    page.start();
    ASSERT_TRUE(Within([&] { return page.Progress() > 0; })) << page.StatusText().toStdString();
    EXPECT_TRUE(ClosePageMidway(*bed.Navigator, &page, {}));
    EXPECT_EQ(bed.DownloadedNames(), before);
}

// Drops the page's session in the middle of a transfer: once the page has
// moved its first bytes, kills the server's processes serving the port.
// Dropped() says whether there was one to kill.
class DropOnFirstProgress {
public:
    DropOnFirstProgress(App::Pages::Files::FileTransferViewModel& page, qint64 serverPid, int port)
    {
        m_connection = QObject::connect(&page, &App::Pages::Files::FileTransferViewModel::progressChanged,
                                        [this, &page, serverPid, port] {
                                            if (page.Progress() > 0 && !m_dropped) {
                                                const QList<qint64> serving = ProcessesServing(serverPid, port);
                                                // All stopped before any dies: a session process that saw
                                                // its partner die first would still answer on the control
                                                // connection (vsftpd's "500 OOPS: priv_sock_get_cmd"),
                                                // and the page would rightly read a reply, not a drop.
                                                for (qint64 pid : serving) {
                                                    ::kill(static_cast<pid_t>(pid), SIGSTOP);
                                                }
                                                for (qint64 pid : serving) {
                                                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                                                }
                                                m_dropped = !serving.isEmpty();
                                            }
                                        });
    }
    ~DropOnFirstProgress() { QObject::disconnect(m_connection); }
    DropOnFirstProgress(const DropOnFirstProgress&) = delete;
    DropOnFirstProgress& operator=(const DropOnFirstProgress&) = delete;

    bool Dropped() const { return m_dropped; }

private:
    QMetaObject::Connection m_connection;
    bool m_dropped = false;
};

} // namespace Tollgard::Tests
