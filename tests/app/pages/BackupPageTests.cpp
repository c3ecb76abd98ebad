#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/settings/BackupViewModel.h"
#include "core/async/WaitFor.h"
#include "core/backup/BackupEncryption.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Framework::FileRequest;
using App::Framework::Navigator;
using App::Framework::PageViewModel;
using App::Pages::BackupViewModel;
using Core::Async::WaitFor;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Theme = App::Theme::Tone;

namespace {

const QString DecryptFailed = QStringLiteral(
    "The backup could not be decrypted. Check the password; the file may also be damaged or incomplete.");

class TabPage : public PageViewModel {
public:
    QUrl PageUrl() const override { return {}; }
};

// A backup page on a tab's stack over a real device, with the window's file
// dialogs and questions answered from a script.
struct Fixture {
    Tests::Device device;
    QTemporaryDir folder;
    App::Framework::DialogService dialogs;
    std::unique_ptr<Navigator> navigator;
    // What the next file dialog answers: a path, or none (closed); or that
    // it could not be shown.
    std::optional<QString> nextFile;
    bool dialogFails = false;
    bool confirm = true;
    int fileRequests = 0;
    int questions = 0;
    QStringList migrations;
    std::unique_ptr<Tests::FakeMigration> failingMigration;

    Fixture()
    {
        std::vector<std::unique_ptr<PageViewModel>> roots;
        roots.push_back(std::make_unique<TabPage>());
        navigator = std::make_unique<Navigator>(std::move(roots));
        navigator->SetWindowShown(true);
        QObject::connect(&dialogs, &App::Framework::DialogService::changed, &dialogs, [this] {
            if (dialogs.IsOpen()) {
                ++questions;
                dialogs.answer(confirm);
            }
        });
    }

    BackupViewModel* Open(std::optional<QByteArray> pending = std::nullopt, bool migrationFails = false)
    {
        Core::Credentials::ICredentialMigrationService* migration = device.Migration.get();
        if (migrationFails) {
            failingMigration = std::make_unique<Tests::FakeMigration>(migrations);
            failingMigration->Fails = true;
            migration = failingMigration.get();
        }
        auto* page = static_cast<BackupViewModel*>(navigator->Push(
            std::make_unique<BackupViewModel>(*device.Backup, *migration, dialogs, std::move(pending))));
        auto* files = page->Files();
        QObject::connect(files, &FileRequest::changed, page, [this, files] {
            if (files->CurrentKind() == FileRequest::Kind::None) {
                return;
            }
            ++fileRequests;
            if (dialogFails) {
                files->failed();
            } else if (nextFile) {
                files->chosen(QUrl::fromLocalFile(*nextFile));
            } else {
                files->closed();
            }
        });
        return page;
    }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    void AddEndpoint(const QString& name)
    {
        WaitFor(device.Endpoints->AddAsync(EndpointConfig::Create(EndpointType::Ssh, name, name + ".lan", {})));
    }
    QStringList EndpointNames()
    {
        QStringList names;
        for (const auto& endpoint : WaitFor(device.Endpoints->GetAllAsync())) {
            names.append(endpoint.DisplayName);
        }
        return names;
    }
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Exports a device holding the given endpoints into a file and returns its path.
QString ExportedFile(const QStringList& endpoints, const QString& password)
{
    static QTemporaryDir keep;
    Fixture source;
    for (const auto& name : endpoints) {
        source.AddEndpoint(name);
    }
    const QString path = keep.filePath(QStringLiteral("backup-%1.enc").arg(endpoints.join('-')));
    source.nextFile = path;
    auto* page = source.Open();
    page->SetPassword(password);
    WaitFor(page->ExportAsync());
    EXPECT_EQ(page->StatusTone(), Theme::Success) << page->StatusText().toStdString();
    return path;
}

} // namespace

// An export written through the save dialog is imported into an empty
// device: the endpoints arrive, the migration runs, the status says done.
TEST(BackupPageTest, ExportThenImportIntoAnEmptyDevice)
{
    const QString file = ExportedFile({QStringLiteral("alpha"), QStringLiteral("beta")}, QStringLiteral("12345678"));
    EXPECT_FALSE(ReadAll(file).isEmpty());

    Fixture target;
    target.nextFile = file;
    auto* page = target.Open();
    page->SetPassword(QStringLiteral("12345678"));
    WaitFor(page->ImportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("The backup was imported."));
    EXPECT_EQ(page->StatusTone(), Theme::Success);
    EXPECT_EQ(target.questions, 1);
    EXPECT_EQ(target.EndpointNames(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_FALSE(page->Importing());
}

// The export password takes at least eight UTF-16 units (spaces count);
// a shorter one asks for no file and writes nothing.
TEST(BackupPageTest, ExportPasswordLength)
{
    struct Case {
        QString password;
        bool proceeds;
    };
    const Case cases[] = {{QString(), false},
                          {QStringLiteral("1234567"), false},
                          {QStringLiteral("        "), true},
                          {QStringLiteral("ä234567😀"), true}};
    for (const auto& c : cases) {
        Fixture f;
        f.nextFile = f.Path("out.enc");
        auto* page = f.Open();
        page->SetPassword(c.password);
        WaitFor(page->ExportAsync());
        EXPECT_EQ(f.fileRequests, c.proceeds ? 1 : 0) << c.password.toStdString();
        EXPECT_EQ(QFile::exists(f.Path("out.enc")), c.proceeds);
        if (!c.proceeds) {
            EXPECT_EQ(page->StatusText(), QStringLiteral("The password needs at least 8 characters."));
            EXPECT_EQ(page->StatusTone(), Theme::Danger);
        }
    }
}

// A save dialog closed writes nothing and says so; a write that fails is a
// failure, never "saved"; an existing file of the same name is replaced.
TEST(BackupPageTest, ExportOutcomes)
{
    Fixture f;
    auto* page = f.Open();
    page->SetPassword(QStringLiteral("a long password"));

    f.nextFile.reset();
    WaitFor(page->ExportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("The backup was not saved."));
    EXPECT_EQ(page->StatusTone(), Theme::Neutral);

    f.nextFile = f.Path("missing-folder/out.enc");
    WaitFor(page->ExportAsync());
    EXPECT_TRUE(page->StatusText().startsWith(QStringLiteral("The export failed. ")))
        << page->StatusText().toStdString();
    EXPECT_EQ(page->StatusTone(), Theme::Danger);
    EXPECT_FALSE(page->Exporting());

    // A file that is there is replaced only when the user agrees.
    f.nextFile = f.Path("out.enc");
    WriteAll(*f.nextFile, "older content");
    f.confirm = false;
    WaitFor(page->ExportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("The backup was not saved."));
    EXPECT_EQ(ReadAll(*f.nextFile), QByteArray("older content"));
    EXPECT_EQ(f.questions, 1);
    f.confirm = true;
    WaitFor(page->ExportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("Backup saved as out.enc."));
    EXPECT_EQ(page->StatusTone(), Theme::Success);
    EXPECT_GE(ReadAll(*f.nextFile).size(), 44);
    EXPECT_EQ(f.questions, 2);

    // A dialog that cannot be shown ends the export with a reason.
    f.dialogFails = true;
    WaitFor(page->ExportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("The export failed. The file dialog could not be opened."));
    EXPECT_EQ(page->StatusTone(), Theme::Danger);
    EXPECT_FALSE(page->Exporting());
    EXPECT_EQ(f.questions, 2);
}

// The suggested name carries the local time in digits that do not depend on
// the language, with nothing a file system refuses.
TEST(BackupPageTest, ExportFileNameIsInvariant)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime time(QDate(2026, 3, 7), QTime(9, 5, 2));
    const QString name = BackupViewModel::ExportFileName(time);
    QLocale::setDefault(previous);
    EXPECT_EQ(name, QStringLiteral("tollgard-backup-2026-03-07_09-05-02.tollgard.enc"));
    EXPECT_EQ(name.size() - QStringLiteral("2026-03-07_09-05-02").size(), 29);
}

// Refusals before anything is replaced: each leaves the device as it was
// and keeps a pending file for the next attempt.
TEST(BackupPageTest, ImportRefusals)
{
    const QString password = QStringLiteral("12345678");
    const QByteArray good = ReadAll(ExportedFile({QStringLiteral("from-file")}, password));
    ASSERT_FALSE(good.isEmpty());

    struct Case {
        const char* what;
        QByteArray content;
        QString password;
        bool confirm;
        QString status;
        int questions;
    };
    const Case cases[] = {
        {"wrong password", good, QStringLiteral("other password"), true, DecryptFailed, 1},
        {"truncated file", good.left(good.size() / 2), password, true, DecryptFailed, 1},
        {"shorter than a header", good.left(20), password, true, DecryptFailed, 1},
        {"empty file", QByteArray(), password, true, QStringLiteral("The file is empty."), 0},
        {"declined", good, password, false, QStringLiteral("Nothing was imported."), 1},
        {"no password", good, QString(), true, QStringLiteral("Enter the password of the backup."), 0},
    };
    for (const auto& c : cases) {
        for (const bool pending : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (pending ? " (pending)" : " (chosen)"));
            Fixture f;
            f.AddEndpoint(QStringLiteral("mine"));
            f.confirm = c.confirm;
            f.nextFile = f.Path("chosen.enc");
            WriteAll(*f.nextFile, c.content);
            auto* page = pending ? f.Open(c.content) : f.Open();
            page->SetPassword(c.password);
            WaitFor(page->ImportAsync());
            EXPECT_EQ(page->StatusText(), c.status);
            EXPECT_EQ(f.questions, c.questions);
            EXPECT_EQ(f.EndpointNames(), QStringList{QStringLiteral("mine")});
            EXPECT_EQ(page->HasPendingFile(), pending);
            EXPECT_FALSE(page->Importing());
        }
    }
}

// A wrong password reads in the user's language, as a refusal of what was
// given, never as the service's English.
TEST(BackupPageTest, WrongPasswordInGerman)
{
    const QString password = QStringLiteral("12345678");
    const QByteArray good = ReadAll(ExportedFile({QStringLiteral("from-file")}, password));
    struct German {
        ~German()
        {
            Tollgard::App::Localization::AppStrings::Apply(Tollgard::App::Localization::AppStrings::DefaultLanguage);
        }
    } german;
    Tollgard::App::Localization::AppStrings::Apply(QStringLiteral("de"));
    Fixture f;
    f.confirm = true;
    auto* page = f.Open(good);
    page->SetPassword(QStringLiteral("other password"));
    WaitFor(page->ImportAsync());
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("Die Sicherung ließ sich nicht entschlüsseln. Prüfen Sie das Passwort; "
                             "die Datei kann auch beschädigt oder unvollständig sein."));
    EXPECT_EQ(page->StatusTone(), Theme::Danger);
}

// A record no editor could have made is named with its field in the user's
// language, and nothing is imported.
TEST(BackupPageTest, ARecordNoEditorCouldHaveMadeIsNamedInGerman)
{
    const QString password = QStringLiteral("12345678");
    const QByteArray plain =
        Core::Backup::BackupEncryption::Decrypt(ReadAll(ExportedFile({QStringLiteral("nas")}, password)), password);
    struct German {
        ~German()
        {
            Tollgard::App::Localization::AppStrings::Apply(Tollgard::App::Localization::AppStrings::DefaultLanguage);
        }
    } german;
    Tollgard::App::Localization::AppStrings::Apply(QStringLiteral("de"));
    const struct {
        QByteArray from;
        QByteArray to;
        QString status;
    } cases[] = {
        {R"("RefreshIntervalSeconds":10)", R"("RefreshIntervalSeconds":-5)",
         QStringLiteral("Die Sicherung wurde nicht importiert: das Aktualisierungsintervall von \"nas\" ist kein Wert, "
                        "den diese Anwendung annimmt. Es wurde nichts geändert.")},
        {R"("Url":"nas.lan")", R"("Url":"nas.lan\r\nX: 1")",
         QStringLiteral("Die Sicherung wurde nicht importiert: die Adresse von \"nas\" enthält ein Steuerzeichen "
                        "(einen Zeilenumbruch, einen Tabulator oder Ähnliches). Es wurde nichts geändert.")},
        {R"("Version":3)", R"("Version":4)",
         QStringLiteral("Die Sicherung wurde nicht importiert: sie hat die Version 4, die diese Version der Anwendung "
                        "nicht lesen kann. Es wurde nichts geändert.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.constData());
        ASSERT_TRUE(plain.contains(c.from));
        QByteArray changed = plain;
        changed.replace(c.from, c.to);
        Fixture f;
        f.AddEndpoint(QStringLiteral("mine"));
        auto* page = f.Open(Core::Backup::BackupEncryption::Encrypt(changed, password));
        page->SetPassword(password);
        WaitFor(page->ImportAsync());
        EXPECT_EQ(page->StatusText(), c.status);
        EXPECT_EQ(page->StatusTone(), Theme::Danger);
        EXPECT_EQ(f.EndpointNames(), QStringList{QStringLiteral("mine")});
    }
}

// A file past the cap is refused before it is read or anything is asked; a
// closed open dialog and one that cannot be shown each end with a text.
TEST(BackupPageTest, ImportFileChoice)
{
    Fixture f;
    f.nextFile = f.Path("huge.enc");
    {
        QFile huge(*f.nextFile);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(BackupViewModel::MaximumFileBytes + 1));
    }
    auto* page = f.Open();
    page->SetPassword(QStringLiteral("x"));
    WaitFor(page->ImportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("This file is larger than 4 MiB and is not a backup."));
    EXPECT_EQ(f.questions, 0);

    f.nextFile.reset();
    WaitFor(page->ImportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("Nothing was imported."));
    EXPECT_EQ(f.fileRequests, 2);
    EXPECT_EQ(f.questions, 0);
    EXPECT_FALSE(page->Importing());

    f.dialogFails = true;
    WaitFor(page->ImportAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("The import failed. The file dialog could not be opened."));
    EXPECT_EQ(page->StatusTone(), Theme::Danger);
    EXPECT_FALSE(page->Importing());
    f.dialogFails = false;

    f.nextFile = f.Path("does-not-exist.enc");
    WaitFor(page->ImportAsync());
    EXPECT_TRUE(page->StatusText().startsWith(QStringLiteral("The import failed. ")));
}

// A pending file is announced when the page appears and used without a
// dialog; after a successful import whose migration failed the data are
// replaced, so the failure has its own text and the file is not offered again.
TEST(BackupPageTest, PendingFileAndFailedMigration)
{
    const QString password = QStringLiteral("12345678");
    const QByteArray good = ReadAll(ExportedFile({QStringLiteral("shared")}, password));

    Fixture f;
    auto* page = f.Open(good, true);
    Tests::Settle();
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("A backup file was handed to Tollgard. Enter its password and import it."));
    EXPECT_TRUE(page->HasPendingFile());
    page->SetPassword(password);
    WaitFor(page->ImportAsync());
    EXPECT_EQ(f.fileRequests, 0);
    EXPECT_EQ(f.migrations, QStringList{QStringLiteral("migrate")});
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("The backup was imported, but moving its passwords and keys into the "
                             "credential manager failed. Something went wrong. Details: store unreadable"));
    EXPECT_EQ(page->StatusTone(), Theme::Danger);
    EXPECT_FALSE(page->HasPendingFile());
    EXPECT_EQ(f.EndpointNames(), QStringList{QStringLiteral("shared")});
}

// Closing the page while its file dialog or its question is open ends the
// run without touching the page, and nothing is imported.
TEST(BackupPageTest, ClosedWhileAsking)
{
    const QByteArray good = ReadAll(ExportedFile({QStringLiteral("late")}, QStringLiteral("12345678")));
    {
        Fixture f;
        auto* page = f.Open();
        QObject::disconnect(page->Files(), &FileRequest::changed, nullptr, nullptr);
        page->SetPassword(QStringLiteral("12345678"));
        page->exportBackup();
        ASSERT_TRUE(Tests::Eventually([&] { return page->Files()->CurrentKind() == FileRequest::Kind::Save; }));
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, {}));
    }
    {
        Fixture f;
        QObject::disconnect(&f.dialogs, &App::Framework::DialogService::changed, nullptr, nullptr);
        auto* page = f.Open(good);
        page->SetPassword(QStringLiteral("12345678"));
        page->importBackup();
        ASSERT_TRUE(Tests::Eventually([&] { return f.dialogs.IsOpen(); }));
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, {}));
        EXPECT_FALSE(f.dialogs.IsPending());
        EXPECT_TRUE(f.EndpointNames().isEmpty());
    }
}
