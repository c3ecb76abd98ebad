#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Failure.h"
#include "app/framework/Lifetime.h"
#include "app/pages/files/RemoteTarget.h"
#include "app/theme/Tone.h"
#include "core/async/CancellationToken.h"
#include "core/common/RemoteUpload.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Tollgard::App::Pages::Files {

// The transfer of one file either way, apart from the browsing of the page it
// runs on: the upload plan (asked before it replaces a file, and again before
// it writes straight into the target where the server refuses the temporary
// file or the rename), the progress, and the outcome on the page's status line.
// Downloads go beside their final name in the chosen folder and take it only
// once complete, never over a file that is there.
class FileTransfer {
public:
    // What a transfer takes from its page.
    struct Page {
        Framework::DialogService& Dialogs;
        std::function<void(const QString& text, Theme::Tone tone)> ShowStatus;
        std::function<void(const Framework::Failure& failure)> ShowFailure;
        // The bar back at its start, and a sink for the service's reports.
        std::function<void(double fraction)> SetProgress;
        std::function<TransferProgressSink()> ProgressSink;
        // The operation met another key than the one the page confirmed for
        // the server (the page then asks about the change); false when
        // nothing was confirmed for it.
        std::function<bool(const RemoteTarget& target, const Core::Failure& failure)> MetAnotherKey;
        // An upload completed.
        std::function<void()> Uploaded;
        // A question about the upload waits for its answer (true) or was
        // answered (false): the progress, its Cancel and the status's busy
        // mark hide meanwhile, as nothing is sent.
        std::function<void(bool asking)> Asking;
    };

    // The local file to send, as it was picked.
    struct Source {
        QString Path;
        QString Name;
    };

    explicit FileTransfer(Page page) : m_page(std::move(page)) {}

    // With askOnChange, both answer true, and show nothing, when the server
    // showed another key than the one confirmed (nothing was sent then): the
    // caller asks about the change and tries again.
    QCoro::Task<bool> UploadAsync(std::shared_ptr<RemoteTarget> target, Source source, QString remotePath,
                                  Framework::Guard guard, std::shared_ptr<Core::Async::CancellationTokenSource> cancel,
                                  bool askOnChange);
    QCoro::Task<bool> DownloadAsync(std::shared_ptr<RemoteTarget> target, QString folder, QString remotePath,
                                    Framework::Guard guard,
                                    std::shared_ptr<Core::Async::CancellationTokenSource> cancel, bool askOnChange);

    // What an upload that did not complete left on the server, as a sentence.
    static QString RemainsText(const QString& remotePath, const Core::UploadReport& report);

private:
    Page m_page;
};

} // namespace Tollgard::App::Pages::Files
