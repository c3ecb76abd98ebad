#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

namespace Tollgard::Tests {

// An upload cut off the way a killed application cuts it: this test
// executable runs again as a child that starts the upload, holds it once a
// third of the file is sent (its progress sink stops the sending thread),
// and is killed with SIGKILL once the temporary file on the server holds
// bytes. Nothing of the child's own clean-up runs.
//
// The parent gives the child its settings by name; the child test (a
// DISABLED_ test, so that it runs only when asked for) reads them back.
struct CutUpload {
    // Runs `childTest` ("Suite.DISABLED_Name") with the settings, waits
    // until a file in `servedFolder` (the peer's folder on this machine) has
    // one of the application's temporary names and holds bytes, kills the
    // child and gives that file's path; empty (and a test failure) when no
    // such file appeared or the child ended first.
    static QString KillMidway(const QString& childTest, const QMap<QString, QString>& settings,
                              const QString& servedFolder);

    // In the child: a setting the parent gave.
    static QString Setting(const QString& name);
    // In the child: the content to upload (the size the parent gave, in
    // random bytes) and the progress sink that holds the upload for good
    // once a third of it is sent.
    static QByteArray Content();
    static std::function<void(double)> HoldingProgress();

    // Sets a file's last write back by `hours`, as a server's clock would
    // show an upload cut off that long ago.
    static bool Age(const QString& path, int hours);
};

} // namespace Tollgard::Tests
