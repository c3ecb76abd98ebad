#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::App::Pages::Files {

// Remote paths of the file transfer pages: "/" is the top of the server's
// tree (or of the share), folders are "/" followed by names joined with "/",
// never with a trailing "/".
struct RemotePaths {
    static QString Root() { return QStringLiteral("/"); }
    static bool IsRoot(const QString& path) { return path == Root(); }
    // The entry name as the server gave it, joined onto the folder.
    static QString Child(const QString& folder, const QString& name);
    // What precedes the last "/" once trailing "/" are gone; the root when
    // that "/" comes first or there is none.
    static QString Parent(const QString& path);

    // The name a download is saved under: the remote path's last part only,
    // so that no remote name reaches outside the chosen folder. Separators
    // (both kinds) and NUL become "_"; an empty part, "." and ".." become
    // FallbackFileName().
    static QString LocalFileName(const QString& remotePath);
    static QString FallbackFileName() { return QStringLiteral("download"); }
    // A path in the folder for the name that names no file there yet: the
    // name itself, else "name (2).ext", "name (3).ext", ...
    static QString FreeLocalPath(const QString& folder, const QString& name);

    // Whether a file row offers a text preview, by its name's ending in any
    // letter case.
    static bool LooksLikeTextFile(const QString& name);

    // A port as typed: empty means the protocol's default; anything else must
    // be a number from 1 to 65535 (none: refused).
    static std::optional<int> ParsePort(const QString& text, int defaultPort);
};

} // namespace Tollgard::App::Pages::Files
