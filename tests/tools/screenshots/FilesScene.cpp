// The file transfer tool pages and the remote file preview.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/files/SftpToolViewModel.h"

namespace Tollgard::Tests::Screenshots {
namespace {

template<typename Page>
Page* Shown(WindowHarness& app)
{
    Settle();
    return qobject_cast<Page*>(app.Navigator().ShownPage());
}

QString LongText()
{
    QString text;
    for (int line = 1; line <= 80; ++line) {
        text +=
            QStringLiteral("Dec 18 03:%1:00 nas sshd[812]: Accepted publickey for admin from 192.0.2.10 port 50%2\n")
                .arg(line % 60, 2, 10, QLatin1Char('0'))
                .arg(line, 3, 10, QLatin1Char('0'));
    }
    return text;
}

class FilesScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("ftp-tool"), [](auto& app) { app.shell->Routes().OpenTool(App::Pages::ToolPage::Ftp); }},
            {QStringLiteral("smb-tool"),
             [](auto& app) {
                 AddDemoCredentials(app);
                 app.shell->Routes().OpenTool(App::Pages::ToolPage::Smb);
             }},
            {QStringLiteral("sftp-tool"), [](auto& app) { app.shell->Routes().OpenSftpTool(); }},
            {QStringLiteral("sftp-tool-browser"),
             [](auto& app) {
                 AddDemoCredentials(app);
                 app.shell->Routes().OpenSftpTool();
                 if (auto* page = Shown<App::Pages::Files::SftpToolViewModel>(app)) {
                     page->setHost(QStringLiteral("nas.home.arpa"));
                     page->setUsername(QStringLiteral("admin"));
                     page->setOperation(1);
                     page->setRemotePath(QStringLiteral("/var/log/auth.log"));
                     // No key chosen: the browser says so above its rows.
                     QMetaObject::invokeMethod(page, "browse");
                     Settle();
                     page->Entries()->Replace({{QStringLiteral("apt"), true, {}},
                                               {QStringLiteral("journal"), true, {}},
                                               {QStringLiteral("auth.log"), false, 48213},
                                               {QStringLiteral("kern.log"), false, 1203344},
                                               {QStringLiteral("wtmp"), false, 23040}});
                 }
             }},
            {QStringLiteral("file-preview"),
             [](auto& app) {
                 app.shell->Routes().OpenRemoteFilePreview(QStringLiteral("auth.log"),
                                                           LongText().toUtf8() + QByteArray(210'000, 'x'));
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("files", Tollgard::Tests::Screenshots::FilesScene)
