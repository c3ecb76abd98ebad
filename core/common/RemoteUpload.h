#pragma once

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
};

struct UploadReport {
    UploadRefusal Refusal = UploadRefusal::None;
    UploadRemains Remains = UploadRemains::Unchanged;
    // The remote path of a temporary file that is left.
    QString Leftover;

    bool operator==(const UploadReport&) const = default;
};

struct RemoteUpload {
    // How long removing a temporary file after a failure or a cancel may take:
    // it runs after the caller's own token has fired.
    static constexpr std::chrono::milliseconds CleanupTimeout{20000};

    // The temporary name of an upload to `remotePath`: a hidden file in the
    // same folder (so the rename never crosses file systems), named after the
    // target with a random part, so two uploads never share it. Both '/' and
    // '\' separate folders.
    static QString TemporaryPath(const QString& remotePath);
    // The last part of a remote path.
    static QString FileName(const QString& remotePath);
};

} // namespace Tollgard::Core
