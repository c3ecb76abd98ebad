#pragma once

#include "core/common/Result.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>

namespace Tollgard::Core {

// How an upload may treat the remote path. By default the file is written
// under a temporary name beside the target and put in place only once it is
// complete, so a cancelled or failed upload never touches what was there.
struct UploadPlan {
    // A file already at the path may be replaced; when false and one is
    // there, nothing is sent (UploadRefusal::Exists).
    bool ReplaceExisting = false;
    // Written straight into the path, for servers that refuse the temporary
    // file or its rename, and only once the user agreed: a stopped transfer
    // leaves the target incomplete.
    bool InPlace = false;

    bool operator==(const UploadPlan&) const = default;
};

// Why an upload did not start or could not put its file in place.
enum class UploadRefusal : int32_t {
    None = 0,
    // A file is at the path and the plan does not replace it; nothing was sent.
    Exists = 1,
    // The server refused the temporary file; nothing was sent.
    TemporaryRefused = 2,
    // The server refused to rename the complete temporary file over the
    // target; the temporary file was removed again.
    RenameRefused = 3,
};

// What a failed or cancelled upload left on the server.
enum class UploadRemains : int32_t {
    // The target is as it was and no temporary file is left.
    Unchanged = 0,
    // The temporary file could not be removed: Leftover names it. The target
    // is as it was.
    TemporaryLeft = 1,
    // An in-place upload stopped: the target holds part of the new file.
    TargetIncomplete = 2,
    // Every byte reached the temporary file, but it could be neither put in
    // place nor removed (a drop box refuses both): Leftover names the
    // complete copy. The target is as it was.
    CompleteCopyLeft = 3,
};

struct UploadReport {
    UploadRefusal Refusal = UploadRefusal::None;
    UploadRemains Remains = UploadRemains::Unchanged;
    // The remote path of a temporary file that is left.
    QString Leftover;

    bool operator==(const UploadReport&) const = default;
};

// An upload's outcome, and what it left on the server, which a failure and
// a cancel need as much as a success.
struct UploadResult {
    // Done, or why not; a refusal (Upload.Refusal) is a failure too.
    Result<> Outcome;
    UploadReport Upload;

    bool operator==(const UploadResult&) const = default;
};

struct RemoteUpload {
    // How long removing a temporary file after a failure or a cancel may take:
    // it runs after the caller's own token has fired.
    static constexpr std::chrono::milliseconds CleanupTimeout{20000};
    // How long ago a temporary file of this application must have been
    // written to before an upload into its folder, or a listing of it, takes
    // it for the leftover of an upload that was cut off (the application
    // killed, the machine gone): a day, more than any time-zone error of a
    // server's clock, so that another device's upload that is still running
    // (its file written moments ago) is never touched.
    static constexpr std::chrono::hours LeftoverAge{24};

    // The temporary name of an upload to `remotePath`: a hidden file in the
    // same folder (so the rename never crosses file systems), named after the
    // target, marked as this application's, with a random part so two
    // uploads never share it (".report.pdf.tollgard-1f2e3d4c.part"). Both
    // '/' and '\' separate folders.
    static QString TemporaryPath(const QString& remotePath);
    // A file is at the path and the plan keeps it: nothing was sent.
    static UploadResult Kept(const QString& remotePath);
    // The last part of a remote path.
    static QString FileName(const QString& remotePath);
    // The folder part of a remote path, separator included ("" for a bare name).
    static QString FolderOf(const QString& remotePath);
    // Whether a file name is one that TemporaryPath makes.
    static bool IsTemporaryName(const QString& name);
    // Whether a file of that name, last written at `lastWritten` (UTC, by
    // the server's clock), is a leftover an upload or a listing removes: one
    // of this application's temporary names, held by no transfer of this
    // process, and written to more than LeftoverAge before `now`.
    static bool IsLeftover(const QString& name, const QDateTime& lastWritten, const QDateTime& now);

    // Marks a temporary file as written by a running transfer of this
    // process for the holder's life, so that no listing or upload of this
    // process removes it whatever its age.
    class Hold {
    public:
        explicit Hold(const QString& temporaryPath);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        QString m_name;
    };
};

} // namespace Tollgard::Core
