#include "app/framework/DialogService.h"
#include "app/framework/FileRequest.h"
#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Framework::DialogService;
using App::Framework::FileRequest;
using Core::Async::CancellationTokenSource;
using Core::Async::WaitFor;

namespace {

enum class Window { Choose, Close, Fail };

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

// Every way a save ends, and a file that is there replaced only when the user
// agrees; what the window sees of the request while it is open.
TEST(FileRequestTest, SaveOutcomes)
{
    struct Case {
        const char* what;
        Window window;
        bool existing;
        bool replace;
        FileRequest::SaveOutcome outcome;
        QByteArray content;
        int questions;
    };
    const Case cases[] = {
        {"new file", Window::Choose, false, false, FileRequest::SaveOutcome::Saved, "new", 0},
        {"existing, kept", Window::Choose, true, false, FileRequest::SaveOutcome::KeptExisting, "old", 1},
        {"existing, replaced", Window::Choose, true, true, FileRequest::SaveOutcome::Saved, "new", 1},
        {"dialog closed", Window::Close, true, true, FileRequest::SaveOutcome::NotChosen, "old", 0},
        {"dialog failed", Window::Fail, false, true, FileRequest::SaveOutcome::DialogFailed, "(none)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.cer"));
        if (c.existing) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        DialogService dialogs;
        int questions = 0;
        QObject::connect(&dialogs, &DialogService::changed, &dialogs, [&] {
            if (dialogs.IsOpen()) {
                ++questions;
                EXPECT_EQ(dialogs.Title(), QStringLiteral("Replace out.cer?"));
                dialogs.answer(c.replace);
            }
        });
        FileRequest request;
        QObject::connect(&request, &FileRequest::changed, &request, [&] {
            if (request.CurrentKind() != FileRequest::Kind::Save) {
                return;
            }
            EXPECT_EQ(request.SuggestedFolder(), QUrl::fromLocalFile(folder.path()));
            switch (c.window) {
            case Window::Choose:
                request.chosen(request.SuggestedFile());
                break;
            case Window::Close:
                request.closed();
                break;
            case Window::Fail:
                request.failed();
                break;
            }
        });
        CancellationTokenSource never;
        const auto result = WaitFor(request.SaveAsync(path, "new", dialogs, never.Token()));
        EXPECT_EQ(result.Result, c.outcome);
        EXPECT_EQ(ReadAll(path), c.content);
        EXPECT_EQ(questions, c.questions);
        // The request is over: the window shows nothing any more.
        EXPECT_EQ(request.CurrentKind(), FileRequest::Kind::None);
    }
}

// A write that fails names the system's reason and leaves nothing behind; a
// newer ask and the token each end a waiting one.
TEST(FileRequestTest, FailedWriteAndWithdrawnAsks)
{
    // A "folder" that is a file: no user, not even root, writes into it.
    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("plain"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DialogService dialogs;
    FileRequest request;
    QObject::connect(&request, &FileRequest::changed, &request, [&] {
        if (request.CurrentKind() == FileRequest::Kind::Save) {
            request.chosen(request.SuggestedFile());
        }
    });
    CancellationTokenSource never;
    const QString target = plain + QStringLiteral("/out.cer");
    const auto result = WaitFor(request.SaveAsync(target, "data", dialogs, never.Token()));
    EXPECT_EQ(result.Result, FileRequest::SaveOutcome::WriteFailed);
    EXPECT_EQ(result.Path, target);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")});
    QObject::disconnect(&request, nullptr, nullptr, nullptr);

    CancellationTokenSource first;
    auto older = request.AskAsync(FileRequest::Kind::Open, {}, first.Token());
    CancellationTokenSource second;
    auto newer = request.AskAsync(FileRequest::Kind::Open, {}, second.Token());
    EXPECT_EQ(WaitFor(std::move(older)).Result, FileRequest::Outcome::Canceled);
    EXPECT_EQ(request.CurrentKind(), FileRequest::Kind::Open);
    second.Cancel();
    EXPECT_EQ(WaitFor(std::move(newer)).Result, FileRequest::Outcome::Canceled);
}
