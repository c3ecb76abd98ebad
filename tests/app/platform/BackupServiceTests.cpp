#include "core/storage/StorageKeys.h"
#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/backup/BackupEncryption.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard::App::Platform;
using namespace Tollgard::Core::Storage;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Credentials;
using namespace Tollgard::Core::Backup;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Tests::Device;
using Tollgard::Tests::InMemorySecureStorage;

namespace {

// The system's texts for a refused import.
const QString DecryptFailed = QStringLiteral(
    "The backup could not be decrypted. Check the password; the file may also be damaged or incomplete.");
const QString Unreadable =
    QStringLiteral("The backup was decrypted, but its content is not a backup this application can read.");

const QString Password = QStringLiteral("correct horse battery");

EndpointConfig MakeEndpoint(const QString& name, AuthMethod method = AuthMethod::Identity)
{
    return EndpointConfig::Create(EndpointType::Ssh, name, name + QStringLiteral(".lan"),
                                  EndpointAuth{method, QUuid::createUuid()});
}

// A device with something in every store the backup covers, and a legacy key.
void Fill(Device& device, const QString& tag)
{
    for (int i = 0; i < 3; ++i) {
        WaitFor(device.Endpoints->AddAsync(MakeEndpoint(tag + QString::number(i))));
    }
    const auto endpoints = WaitFor(device.Endpoints->GetAllAsync());
    WaitFor(device.HostKeys->SaveFingerprintAsync(endpoints[1].Id, tag + QStringLiteral("-pin")));
    WaitFor(device.Credentials->AddIdentityAsync(IdentityCredential{QUuid::createUuid(), tag, "root", "p\"ä\\"}));
    WaitFor(device.Credentials->AddSshKeyAsync(
        SshKeyCredential{QUuid::createUuid(), tag, QByteArray(32, '\x05'), QByteArray(32, '\x06')}));
    WaitFor(device.Credentials->AddApiKeyAsync(ApiKeyCredential{QUuid::createUuid(), tag, "root@pam!t=secret"}));
    WaitFor(device.WakeOnLan->AddAsync(
        Network::WakeOnLanTarget{QUuid::createUuid(), tag, "00:11:22:33:44:55", "192.168.1.255", 9}));
    WaitFor(device.NoIp->SaveAsync(DynDns::NoIpCredentials{tag, "pw", tag + QStringLiteral(".ddns.net"), true}));
    WaitFor(device.SshKeys->SaveAsync(Credentials::StoredSshKeyPair{QByteArray(32, '\x07'), QByteArray(32, '\x08')}));
}

const QStringList ListKeys = {StorageKeys::Endpoints, StorageKeys::Credentials, StorageKeys::WakeOnLanTargets};

QByteArray Seal(const QByteArray& json, const QString& password = Password)
{
    return BackupEncryption::Encrypt(json, password);
}

} // namespace

TEST(BackupServiceTest, AnEmptyDeviceExportsEmptyListsAndNeverTheDeviceKey)
{
    Device device;
    WaitFor(device.SshKeys->SaveAsync(Credentials::StoredSshKeyPair{QByteArray(32, 'a'), QByteArray(32, 'b')}));
    const auto sealed = WaitFor(device.Backup->ExportAsync(Password, Async::CancellationToken::None()));
    EXPECT_EQ(
        BackupEncryption::Decrypt(sealed, Password),
        QByteArray(R"({"Version":3,"Endpoints":[],"Identities":[],"SshKeys":[],"ApiKeys":[],)"
                   R"("WakeOnLanTargets":[],"DeviceSshKey":null,"NoIpCredentials":null,"HostKeyFingerprints":{}})"));
}

TEST(BackupServiceTest, ExportCarriesOnlyThePinsOfExportedEndpoints)
{
    Device device;
    Fill(device, QStringLiteral("a"));
    WaitFor(device.HostKeys->SaveFingerprintAsync(QUuid::createUuid(), QStringLiteral("pin of a deleted endpoint")));
    const auto endpoints = WaitFor(device.Endpoints->GetAllAsync());
    const auto payload = BackupService::ReadPayload(BackupEncryption::Decrypt(
        WaitFor(device.Backup->ExportAsync(Password, Async::CancellationToken::None())), Password));
    EXPECT_EQ(payload.HostKeyFingerprints, (QMap<QUuid, QString>{{endpoints[1].Id, QStringLiteral("a-pin")}}));
    EXPECT_EQ(payload.Endpoints, endpoints);
    EXPECT_EQ(payload.NoIpCredentials->Hostname, QStringLiteral("a.ddns.net"));
    EXPECT_EQ(payload.DeviceSshKey, std::nullopt);
}

TEST(BackupServiceTest, ImportReplacesTheListsOfEmptyAndFullDevicesWithTheBackup)
{
    Device source;
    Fill(source, QStringLiteral("src"));
    const auto sealed = WaitFor(source.Backup->ExportAsync(Password, Async::CancellationToken::None()));
    const auto sourcePin = WaitFor(source.Endpoints->GetAllAsync())[1].Id;

    Device empty;
    Device full;
    Fill(full, QStringLiteral("full"));
    const QUuid otherPinned = WaitFor(full.Endpoints->GetAllAsync())[1].Id;
    WaitFor(full.HostKeys->SaveFingerprintAsync(sourcePin, QStringLiteral("stale pin")));
    const auto fullLegacyKey = WaitFor(full.SshKeys->GetAsync());

    for (Device* target : {&empty, &full}) {
        // A cancelled token does not stop an import.
        Async::CancellationTokenSource cancelled;
        cancelled.Cancel();
        EXPECT_EQ(WaitFor(target->Backup->ImportAsync(sealed, Password, cancelled.Token())), BackupImportResult::Ok());
        // The lists are stored byte for byte as on the source device: same
        // records, same order, same ids.
        for (const auto& key : ListKeys) {
            EXPECT_EQ(target->Storage->Peek(key), source.Storage->Peek(key)) << key.toStdString();
        }
        EXPECT_EQ(WaitFor(target->HostKeys->GetFingerprintAsync(sourcePin)), QStringLiteral("src-pin"));
        EXPECT_EQ(WaitFor(target->NoIp->GetAsync()), WaitFor(source.NoIp->GetAsync()));
    }
    // Pins under ids the backup does not name stay; the legacy key is not in
    // the backup and stays as it was.
    EXPECT_EQ(WaitFor(full.HostKeys->GetFingerprintAsync(otherPinned)), QStringLiteral("full-pin"));
    EXPECT_EQ(WaitFor(full.SshKeys->GetAsync()), fullLegacyKey);
    EXPECT_EQ(WaitFor(empty.SshKeys->GetAsync()), std::nullopt);

    // Exporting again gives the same content back.
    const auto again = BackupService::ReadPayload(BackupEncryption::Decrypt(
        WaitFor(full.Backup->ExportAsync(Password, Async::CancellationToken::None())), Password));
    EXPECT_EQ(again.Endpoints, WaitFor(source.Endpoints->GetAllAsync()));
}

TEST(BackupServiceTest, OptionalPartsOfABackupReplaceOnlyWhenPresent)
{
    Device device;
    Fill(device, QStringLiteral("dev"));
    const auto account = WaitFor(device.NoIp->GetAsync());
    // Version 2, no account, a device key and only the required lists.
    const auto sealed = Seal(QByteArray(R"({"Version":2,"Endpoints":[],"HostKeyFingerprints":{},)"
                                        R"("DeviceSshKey":{"PrivateKeySeed":"AQID","PublicKeyBytes":"BAUG"}})"));
    EXPECT_EQ(WaitFor(device.Backup->ImportAsync(sealed, Password, Async::CancellationToken::None())),
              BackupImportResult::Ok());
    EXPECT_TRUE(WaitFor(device.Endpoints->GetAllAsync()).isEmpty());
    EXPECT_TRUE(WaitFor(device.Credentials->GetIdentitiesAsync()).isEmpty());
    EXPECT_TRUE(WaitFor(device.WakeOnLan->GetAllAsync()).isEmpty());
    EXPECT_EQ(WaitFor(device.NoIp->GetAsync()), account);
    EXPECT_EQ(WaitFor(device.SshKeys->GetAsync()),
              (Credentials::StoredSshKeyPair{QByteArray("\x01\x02\x03"), QByteArray("\x04\x05\x06")}));
}

TEST(BackupServiceTest, ARefusedBackupChangesNothing)
{
    Device source;
    Fill(source, QStringLiteral("src"));
    const auto sealed = WaitFor(source.Backup->ExportAsync(Password, Async::CancellationToken::None()));
    QByteArray tamperedHeader = sealed;
    tamperedHeader[20] = static_cast<char>(tamperedHeader[20] ^ 0x01);
    QByteArray tamperedBody = sealed;
    tamperedBody[sealed.size() - 1] = static_cast<char>(tamperedBody[sealed.size() - 1] ^ 0x80);

    const QByteArray twiceEndpoint =
        R"({"Version":3,"Endpoints":[{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Type":2,"DisplayName":"a",)"
        R"("Url":"h","Auth":{"Method":0}},{"Id":"0F8FAD5B-D9CB-469F-A165-70867728950E","Type":2,)"
        R"("DisplayName":"b","Url":"h","Auth":{"Method":0}}],"HostKeyFingerprints":{}})";
    const QByteArray twiceCredential =
        R"({"Version":3,"Endpoints":[],"Identities":[{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Name":"i",)"
        R"("Username":"u","Password":"p"}],"ApiKeys":[{"Id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
        R"("Name":"k","Token":"t"}],"HostKeyFingerprints":{}})";
    const QByteArray twicePin =
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{"0f8fad5b-d9cb-469f-a165-70867728950e":"a",)"
        R"("0F8FAD5B-D9CB-469F-A165-70867728950E":"b"}})";
    // With the second id another one, each of them reads.
    for (const QByteArray& twice : {twiceEndpoint, twiceCredential, twicePin}) {
        QByteArray distinct = twice;
        distinct.replace("0F8FAD5B-D9CB-469F-A165-70867728950E", "7c9e6679-7425-40de-944b-e07fc1f90ae7");
        EXPECT_NO_THROW(BackupService::ReadPayload(distinct)) << twice.constData();
    }

    const struct {
        const char* name;
        QByteArray data;
        QString password;
        QString message;
        BackupRefusal refusal;
    } cases[] = {
        {"wrong password", sealed, QStringLiteral("correct horse battery "), DecryptFailed,
         BackupRefusal::NotDecrypted},
        {"tampered header", tamperedHeader, Password, DecryptFailed, BackupRefusal::NotDecrypted},
        {"tampered ciphertext", tamperedBody, Password, DecryptFailed, BackupRefusal::NotDecrypted},
        {"truncated by one byte", sealed.left(sealed.size() - 1), Password, DecryptFailed, BackupRefusal::NotDecrypted},
        {"shorter than a header", sealed.left(43), Password, DecryptFailed, BackupRefusal::NotDecrypted},
        {"empty file", QByteArray(), Password, DecryptFailed, BackupRefusal::NotDecrypted},
        {"JSON null", Seal("null"), Password, Unreadable, BackupRefusal::Unreadable},
        {"not JSON", Seal("{\"Version\":3,"), Password, Unreadable, BackupRefusal::Unreadable},
        {"an array", Seal("[]"), Password, Unreadable, BackupRefusal::Unreadable},
        {"no endpoints", Seal(R"({"Version":3,"HostKeyFingerprints":{}})"), Password, Unreadable,
         BackupRefusal::Unreadable},
        {"no pins", Seal(R"({"Version":3,"Endpoints":[]})"), Password, Unreadable, BackupRefusal::Unreadable},
        {"pin key not a GUID", Seal(R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{"x":"y"}})"), Password,
         Unreadable, BackupRefusal::Unreadable},
        // One id twice, spelled in two cases: stored, one id would name two records.
        {"one endpoint id twice", Seal(twiceEndpoint), Password, Unreadable, BackupRefusal::Unreadable},
        {"one credential id in two kinds", Seal(twiceCredential), Password, Unreadable, BackupRefusal::Unreadable},
        {"one pin key twice", Seal(twicePin), Password, Unreadable, BackupRefusal::Unreadable},
        // Damage late in the payload, after endpoints that would have applied.
        {"bad credential after good endpoints",
         Seal(R"({"Version":3,"Endpoints":[{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Type":2,"DisplayName":"n",)"
              R"("Url":"h","Auth":{"Method":0}}],"SshKeys":[{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Name":"k",)"
              R"("PrivateKeySeed":"not base64!","PublicKeyBytes":""}],"HostKeyFingerprints":{}})"),
         Password, Unreadable, BackupRefusal::Unreadable},
    };

    Device target;
    Fill(target, QStringLiteral("target"));
    const auto before = target.Storage->Snapshot();
    const int writes = target.Storage->TotalSetCount();
    for (const auto& c : cases) {
        EXPECT_EQ(WaitFor(target.Backup->ImportAsync(c.data, c.password, Async::CancellationToken::None())),
                  BackupImportResult::Refused(c.message, c.refusal))
            << c.name;
    }
    EXPECT_EQ(target.Storage->Snapshot(), before);
    EXPECT_EQ(target.Storage->TotalSetCount(), writes);
}

TEST(BackupServiceTest, AStoreFailureWhileApplyingPutsBackWhatWasReplaced)
{
    Device source;
    Fill(source, QStringLiteral("src"));
    const auto sealed = WaitFor(source.Backup->ExportAsync(Password, Async::CancellationToken::None()));

    // Fail at each store the import writes, after the ones before it have
    // been replaced.
    const QString failingKeys[] = {StorageKeys::Credentials, StorageKeys::WakeOnLanTargets, StorageKeys::NoIpAccount};
    for (const auto& failingKey : failingKeys) {
        Device target;
        Fill(target, QStringLiteral("target"));
        const auto before = target.Storage->Snapshot();
        bool failed = false;
        target.Storage->SetFailurePolicy([&](auto operation, const QString& key) -> std::optional<QString> {
            // Only the first write fails; putting the old value back works.
            if (operation == InMemorySecureStorage::Operation::Set && key == failingKey && !failed) {
                failed = true;
                return QStringLiteral("keyring locked");
            }
            return std::nullopt;
        });
        EXPECT_THROW(WaitFor(target.Backup->ImportAsync(sealed, Password, Async::CancellationToken::None())),
                     SecureStorageError)
            << failingKey.toStdString();

        auto after = target.Storage->Snapshot();
        // A pin written for an endpoint id that had none cannot be removed
        // again (pins are never deleted); everything else is as before.
        for (const auto& key : after.keys()) {
            if (!before.contains(key) && key.startsWith(StorageKeys::HostKeyPinPrefix)) {
                after.remove(key);
            }
        }
        EXPECT_EQ(after, before) << failingKey.toStdString();
    }
}

// A backup is how a damaged keyring entry is repaired: once the backup itself
// has been checked, it replaces a stored list that no longer reads; and if a
// later step fails, the damaged text goes back exactly as it was.
TEST(BackupServiceTest, ImportRepairsAnUnreadableListAndARollbackPutsItBack)
{
    Device source;
    Fill(source, QStringLiteral("src"));
    const auto sealed = WaitFor(source.Backup->ExportAsync(Password, Async::CancellationToken::None()));
    const QString damaged = QStringLiteral("[{\"Id\":");

    Device repaired;
    repaired.Storage->Put(StorageKeys::Endpoints, damaged);
    ASSERT_THROW(WaitFor(repaired.Endpoints->GetAllAsync()), FormatError);
    EXPECT_TRUE(WaitFor(repaired.Backup->ImportAsync(sealed, Password, Async::CancellationToken::None())).Outcome);
    EXPECT_EQ(WaitFor(repaired.Endpoints->GetAllAsync()), WaitFor(source.Endpoints->GetAllAsync()));

    Device rolledBack;
    rolledBack.Storage->Put(StorageKeys::Endpoints, damaged);
    rolledBack.Storage->SetFailurePolicy([](auto operation, const QString& key) -> std::optional<QString> {
        if (operation == InMemorySecureStorage::Operation::Set && key == StorageKeys::NoIpAccount) {
            return QStringLiteral("keyring locked");
        }
        return std::nullopt;
    });
    EXPECT_THROW(WaitFor(rolledBack.Backup->ImportAsync(sealed, Password, Async::CancellationToken::None())),
                 SecureStorageError);
    EXPECT_EQ(rolledBack.Storage->Peek(StorageKeys::Endpoints), damaged);
}

TEST(BackupServiceTest, AnExportStartedDuringAnImportSeesTheImportWhole)
{
    Device source;
    Fill(source, QStringLiteral("src"));
    const auto sealed = WaitFor(source.Backup->ExportAsync(Password, Async::CancellationToken::None()));
    Device target;
    Fill(target, QStringLiteral("target"));

    auto import = target.Backup->ImportAsync(sealed, Password, Async::CancellationToken::None());
    auto exported = WaitFor(target.Backup->ExportAsync(Password, Async::CancellationToken::None()));
    EXPECT_EQ(WaitFor(std::move(import)), BackupImportResult::Ok());
    const auto payload = BackupService::ReadPayload(BackupEncryption::Decrypt(exported, Password));
    EXPECT_EQ(payload.Endpoints, WaitFor(source.Endpoints->GetAllAsync()));
    EXPECT_EQ(payload.Identities, WaitFor(source.Credentials->GetIdentitiesAsync()));
    EXPECT_EQ(payload.WakeOnLanTargets, WaitFor(source.WakeOnLan->GetAllAsync()));
}

// A control character in a value that reaches a header, a command line or a
// path refuses the whole backup, naming the record and the field; nothing
// is stored. A password keeps what it holds.
TEST(BackupServiceTest, AControlCharacterInATokenAUserNameOrAnAddressRefusesTheBackup)
{
    const QByteArray endpoint =
        R"({"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Type":2,"DisplayName":"nas","Url":"@URL@",)"
        R"("Auth":{"Method":2,"CredentialId":"7c9e6679-7425-40de-944b-e07fc1f90ae7","Username":"@USER@"},)"
        R"("RefreshIntervalSeconds":10})";
    const auto backup = [&](const QByteArray& url, const QByteArray& user, const QByteArray& identityUser,
                            const QByteArray& password, const QByteArray& token) {
        QByteArray text = R"({"Version":3,"Endpoints":[)" + endpoint +
                          R"(],"Identities":[)"
                          R"({"Id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","Name":"login","Username":")" +
                          identityUser + R"(","Password":")" + password +
                          R"("}],"ApiKeys":[{"Id":"16fd2706-8baf-433b-82eb-8c7fada847da","Name":"pve key",)"
                          R"("Token":")" +
                          token + R"("}],"HostKeyFingerprints":{}})";
        text.replace("@URL@", url);
        text.replace("@USER@", user);
        return Seal(text);
    };
    const QString refused = QStringLiteral("The backup was not imported: %1 contains a control character (a line "
                                           "break, a tab or the like). Nothing was changed.");
    const struct {
        const char* name;
        QByteArray data;
        QString message;
    } cases[] = {
        {"token with CR LF", backup("nas.lan", "root", "root", "pw", R"(root@pam!t=x\r\nX-Other: 1)"),
         refused.arg(QStringLiteral("the API token of \"pve key\""))},
        {"identity user with LF", backup("nas.lan", "root", R"(root\n)", "pw", "t"),
         refused.arg(QStringLiteral("the user name of \"login\""))},
        {"address with NUL", backup(R"(nas.lan\u0000evil)", "root", "root", "pw", "t"),
         refused.arg(QStringLiteral("the address of \"nas\""))},
        {"endpoint user with a tab", backup("nas.lan", R"(ro\tot)", "root", "pw", "t"),
         refused.arg(QStringLiteral("the user name of \"nas\""))},
    };
    Device target;
    Fill(target, QStringLiteral("target"));
    const auto before = target.Storage->Snapshot();
    const int writes = target.Storage->TotalSetCount();
    for (const auto& c : cases) {
        const BackupImportResult refused =
            WaitFor(target.Backup->ImportAsync(c.data, Password, Async::CancellationToken::None()));
        ASSERT_FALSE(refused.Outcome) << c.name;
        EXPECT_EQ(refused.Outcome.error().Kind, FailureKind::InvalidInput) << c.name;
        EXPECT_EQ(refused.Outcome.error().Message, c.message) << c.name;
        EXPECT_EQ(refused.Refusal, BackupRefusal::Unreadable) << c.name;
    }
    EXPECT_EQ(target.Storage->Snapshot(), before);
    EXPECT_EQ(target.Storage->TotalSetCount(), writes);

    const auto clean = backup("nas.lan", "root", "root", R"(pass\r\nword)", "t");
    EXPECT_EQ(WaitFor(target.Backup->ImportAsync(clean, Password, Async::CancellationToken::None())),
              BackupImportResult::Ok());
    EXPECT_EQ(WaitFor(target.Credentials->GetIdentitiesAsync()).value(0).Password, QStringLiteral("pass\r\nword"));
}

namespace {

// The first occurrence of `from` in the text, replaced by `to`.
QByteArray ReplacedOnce(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.constData();
    return at < 0 ? text : text.replace(at, from.size(), to);
}

} // namespace

// A backup holding a record that no editor of this application could have
// made is refused whole, naming the record and the field, and nothing is
// written; the same backup with the value as an editor stores it imports.
TEST(BackupServiceTest, ARecordNoEditorCouldHaveMadeRefusesTheBackupWhole)
{
    Device source;
    Fill(source, QStringLiteral("src"));
    const QByteArray exported = BackupEncryption::Decrypt(
        WaitFor(source.Backup->ExportAsync(Password, Async::CancellationToken::None())), Password);
    const QString opening = QStringLiteral("The backup was not imported: ");
    const QString notAccepted = QStringLiteral(" is not a value this application accepts. Nothing was changed.");
    const QString control =
        QStringLiteral(" contains a control character (a line break, a tab or the like). Nothing was changed.");
    using Field = BackupProblem::Field;
    using Reason = BackupProblem::Reason;
    using Record = BackupProblem::Record;
    const struct {
        const char* name;
        QByteArray from;
        QByteArray to;
        QString message;
        BackupProblem problem;
    } cases[] = {
        {"kind 99",
         R"("Type":2)",
         R"("Type":99)",
         opening + R"(the kind of "src0")" + notAccepted,
         {Reason::NotAccepted, Record::Endpoint, "src0", Field::Kind}},
        {"kind -1",
         R"("Type":2)",
         R"("Type":-1)",
         opening + R"(the kind of "src0")" + notAccepted,
         {Reason::NotAccepted, Record::Endpoint, "src0", Field::Kind}},
        {"sign-in method 7",
         R"("Method":2)",
         R"("Method":7)",
         opening + R"(the sign-in method of "src0")" + notAccepted,
         {Reason::NotAccepted, Record::Endpoint, "src0", Field::SignInMethod}},
        {"refresh interval -5",
         R"("RefreshIntervalSeconds":10)",
         R"("RefreshIntervalSeconds":-5)",
         opening + R"(the refresh interval of "src0")" + notAccepted,
         {Reason::NotAccepted, Record::Endpoint, "src0", Field::RefreshInterval}},
        {"refresh interval 31",
         R"("RefreshIntervalSeconds":10)",
         R"("RefreshIntervalSeconds":31)",
         opening + R"(the refresh interval of "src0")" + notAccepted,
         {Reason::NotAccepted, Record::Endpoint, "src0", Field::RefreshInterval}},
        {"NUL in a display name",
         R"("DisplayName":"src1")",
         R"("DisplayName":"sr\u0000c1")",
         opening + QStringLiteral("the name of \"sr") + QChar(u'\0') + QStringLiteral("c1\"") + control,
         {Reason::ControlCharacter, Record::Endpoint, QStringLiteral("sr") + QChar(u'\0') + QStringLiteral("c1"),
          Field::Name}},
        {"NUL in an identity's password",
         R"("Username":"root","Password":")",
         R"("Username":"root","Password":"\u0000)",
         opening + R"(the password of "src")" + control,
         {Reason::ControlCharacter, Record::Identity, "src", Field::Password}},
        {"tab in an SSH key's name",
         R"("Name":"src","PrivateKeySeed")",
         R"("Name":"s\trc","PrivateKeySeed")",
         opening + "the name of \"s\trc\"" + control,
         {Reason::ControlCharacter, Record::SshKey, "s\trc", Field::Name}},
        {"MAC zz:zz",
         R"("MacAddress":"00:11:22:33:44:55")",
         R"("MacAddress":"zz:zz")",
         opening + R"(the MAC address of "src")" + notAccepted,
         {Reason::NotAccepted, Record::WakeOnLanTarget, "src", Field::MacAddress}},
        {"broadcast address ending in a line feed",
         R"("BroadcastAddress":"192.168.1.255")",
         R"("BroadcastAddress":"192.168.1.255\n")",
         opening + R"(the broadcast address of "src")" + notAccepted,
         {Reason::NotAccepted, Record::WakeOnLanTarget, "src", Field::BroadcastAddress}},
        {"broadcast address that is a name",
         R"("BroadcastAddress":"192.168.1.255")",
         R"("BroadcastAddress":"lan.example")",
         opening + R"(the broadcast address of "src")" + notAccepted,
         {Reason::NotAccepted, Record::WakeOnLanTarget, "src", Field::BroadcastAddress}},
        {"port 0",
         R"("Port":9)",
         R"("Port":0)",
         opening + R"(the port of "src")" + notAccepted,
         {Reason::NotAccepted, Record::WakeOnLanTarget, "src", Field::Port}},
        {"No-IP user with CR LF",
         R"("Username":"src","Password":"pw")",
         R"("Username":"src\r\n","Password":"pw")",
         opening + "the user name of the No-IP account" + control,
         {Reason::ControlCharacter, Record::NoIpAccount, {}, Field::UserName}},
        {"No-IP password with NUL",
         R"("Password":"pw")",
         R"("Password":"p\u0000w")",
         opening + "the password of the No-IP account" + control,
         {Reason::ControlCharacter, Record::NoIpAccount, {}, Field::Password}},
        {"No-IP host name with LF",
         R"("Hostname":"src.ddns.net")",
         R"("Hostname":"src.ddns.net\nX: 1")",
         opening + "the host name of the No-IP account" + control,
         {Reason::ControlCharacter, Record::NoIpAccount, {}, Field::HostName}},
        {"No-IP user with a colon",
         R"("Username":"src","Password":"pw")",
         R"("Username":"s:rc","Password":"pw")",
         opening + "the user name of the No-IP account" + notAccepted,
         {Reason::NotAccepted, Record::NoIpAccount, {}, Field::UserName}},
        {"blank No-IP host name",
         R"("Hostname":"src.ddns.net")",
         R"("Hostname":"  ")",
         opening + "the host name of the No-IP account" + notAccepted,
         {Reason::NotAccepted, Record::NoIpAccount, {}, Field::HostName}},
        {"version 99",
         R"("Version":3)",
         R"("Version":99)",
         opening + "it is of version 99, which this version of the application cannot read. Nothing was changed.",
         {Reason::Version, Record::Backup, "99", Field::Version}},
        {"version 0",
         R"("Version":3)",
         R"("Version":0)",
         opening + "it is of version 0, which this version of the application cannot read. Nothing was changed.",
         {Reason::Version, Record::Backup, "0", Field::Version}},
    };

    Device target;
    Fill(target, QStringLiteral("target"));
    const auto before = target.Storage->Snapshot();
    const int writes = target.Storage->TotalSetCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray sealed = Seal(ReplacedOnce(exported, c.from, c.to));
        const BackupImportResult refused =
            WaitFor(target.Backup->ImportAsync(sealed, Password, Async::CancellationToken::None()));
        EXPECT_EQ(refused, BackupImportResult::Refused(c.message, c.problem));
        EXPECT_EQ(RecordProblemIn(BackupService::ReadPayload(ReplacedOnce(exported, c.from, c.to))), c.problem);
    }
    EXPECT_EQ(target.Storage->Snapshot(), before);
    EXPECT_EQ(target.Storage->TotalSetCount(), writes);

    // What the editors store imports: every version read, the interval's
    // ends, an address with hyphens, an IPv6 broadcast, a carriage return in
    // an identity's password (sent inside the protocol's framing).
    for (const auto& [from, to] : std::initializer_list<std::pair<QByteArray, QByteArray>>{
             {R"("Version":3)", R"("Version":1)"},
             {R"("RefreshIntervalSeconds":10)", R"("RefreshIntervalSeconds":5)"},
             {R"("RefreshIntervalSeconds":10)", R"("RefreshIntervalSeconds":30)"},
             {R"("MacAddress":"00:11:22:33:44:55")", R"("MacAddress":"00-11-22-33-44-55")"},
             {R"("BroadcastAddress":"192.168.1.255")", R"("BroadcastAddress":"ff02::1")"},
             {R"("Username":"root","Password":")", R"("Username":"root","Password":"\r)"},
         }) {
        SCOPED_TRACE(to.constData());
        EXPECT_EQ(WaitFor(target.Backup->ImportAsync(Seal(ReplacedOnce(exported, from, to)), Password,
                                                     Async::CancellationToken::None())),
                  BackupImportResult::Ok());
    }
}
