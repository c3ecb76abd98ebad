// The detail page of a Proxmox VE node and of a Backup Server against the
// fake Proxmox API, through the application's own services.
#include "app/localization/AppStrings.h"
#include "app/pages/detail/ProxmoxSectionsViewModel.h"
#include "core/async/WaitFor.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/pages/DetailFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::Detail::DetailBody;
using App::Pages::Detail::DetailPage;
using App::Pages::Detail::EndpointDetailViewModel;
using App::Pages::Detail::PbsSectionsViewModel;
using App::Pages::Detail::ProxmoxVeSectionServices;
using App::Pages::Detail::ProxmoxVeSectionsViewModel;
using App::Theme::Tone;
using Core::Async::WaitFor;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Reply = Tests::FakeProxmoxServer::Reply;
using Tests::DetailHarness;
using Tests::Eventually;
using Tests::FakeProxmoxServer;

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/proxmox/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const Tests::TestIdentity& Identity()
{
    static Tests::TestPki pki;
    static const Tests::TestIdentity identity = pki.SelfSigned({QStringLiteral("pve.test")});
    return identity;
}

QByteArray NodePath(const char* resource) { return QByteArray("/api2/json/nodes/pve1/") + resource; }

QByteArray TaskLogPath(const QString& upid) { return NodePath("tasks/") + QUrl::toPercentEncoding(upid) + "/log"; }

const QString FirstUpid = QStringLiteral("UPID:pve1:0012A3B4:0ABCDEF0:65532A80:vzdump:100:root@pam:");

// A fake server of the kind that answers an API token, the endpoint that
// uses it (pinned to the server's certificate), and the detail page's
// harness whose pages show that kind's body over the composed services.
struct ProxmoxBed {
    explicit ProxmoxBed(FakeProxmoxServer::Kind kind) : server(kind, Identity())
    {
        const bool pbs = kind == FakeProxmoxServer::Kind::Pbs;
        const QString token = pbs ? QStringLiteral("root@pam!monitor:9f2c") : QStringLiteral("root@pam!monitor=9f2c");
        server.AddApiToken(token);
        const Core::Credentials::ApiKeyCredential key{QUuid::createUuid(), QStringLiteral("monitor"), token};
        WaitFor(app.services.Stores.Credentials->AddApiKeyAsync(key));
        endpoint = EndpointConfig::Create(pbs ? EndpointType::Pbs : EndpointType::ProxmoxVe, QStringLiteral("lab"),
                                          server.BaseUrl(), {AuthMethod::ApiKey, key.Id});
        endpoint.AutoRefreshEnabled = false;
        WaitFor(app.services.Stores.CertificateTrust->SaveFingerprintAsync(
            endpoint.Id, Core::Tls::CertificateFingerprint::Compute(Identity().Certificate)));
        WaitFor(app.services.Stores.Settings->SetServerLocationLookupEnabledAsync(false));
        if (pbs) {
            app.bodyFactory = [this](DetailPage& page) -> std::unique_ptr<DetailBody> {
                return std::make_unique<PbsSectionsViewModel>(page, app.services.Pbs);
            };
        } else {
            server.SetCluster({{QStringLiteral("pve1")}}, 0);
            app.bodyFactory = [this](DetailPage& page) -> std::unique_ptr<DetailBody> {
                return std::make_unique<ProxmoxVeSectionsViewModel>(
                    page, ProxmoxVeSectionServices{app.services.ProxmoxVe, *app.services.Stores.GuestDockerConfigs,
                                                   app.docker});
            };
        }
    }

    EndpointDetailViewModel* Open()
    {
        auto* page = app.Open(endpoint);
        EXPECT_TRUE(Eventually([&] { return !page->Loading(); }));
        return page;
    }

    // Polls again and waits for it to end.
    void Poll(EndpointDetailViewModel* page) { WaitFor(page->PollAsync()); }

    DetailHarness app;
    FakeProxmoxServer server;
    EndpointConfig endpoint;
};

void ServeNode(FakeProxmoxServer& server)
{
    server.SetRoute("GET", NodePath("status"), Reply{200, Fixture("pve-node-status.json")});
    server.SetRoute("GET", NodePath("qemu"), Reply{200, Fixture("pve-qemu-list.json")});
    server.SetRoute("GET", NodePath("lxc"), Reply{200, Fixture("pve-lxc-list.json")});
    server.SetRoute("GET", NodePath("storage"), Reply{200, Fixture("pve-storage.json")});
    server.SetRoute("GET", NodePath("disks/list"), Reply{200, Fixture("pve-disks.json")});
    // The backup list is the same task list filtered by type.
    server.SetRoute("GET", NodePath("tasks"), [](const FakeProxmoxServer::Request& request) {
        if (request.Target.contains("typefilter=vzdump")) {
            return Reply::Data(
                R"([{"upid":"UPID:pve1:1:2:3:vzdump:101:root@pam:","node":"pve1","starttime":1700000384,)"
                R"("type":"vzdump","id":"101","user":"root@pam"}])");
        }
        return Reply{200, Fixture("pve-tasks.json")};
    });
}

ProxmoxVeSectionsViewModel* Ve(EndpointDetailViewModel* page)
{
    return static_cast<ProxmoxVeSectionsViewModel*>(page->Body());
}

PbsSectionsViewModel* Pbs(EndpointDetailViewModel* page) { return static_cast<PbsSectionsViewModel*>(page->Body()); }

} // namespace

// The six reads of a node are all asked before the slowest (the node
// status) answers, and fill every section; the guests keep the server's
// order (machines first), tasks name their guest, and nothing reaches the
// status line.
TEST(ProxmoxDetailTest, NodeReadsTogetherAndFillsEverySection)
{
    ProxmoxBed bed(FakeProxmoxServer::Kind::Pve);
    ServeNode(bed.server);
    // When each read reached the server; the node status answers late.
    QElapsedTimer clock;
    clock.start();
    QMap<QByteArray, qint64> asked;
    const auto statusDelay = std::chrono::milliseconds(1500);
    bed.server.SetRoute("GET", NodePath("status"), [&](const FakeProxmoxServer::Request& request) {
        asked.insert(request.Path(), clock.elapsed());
        Reply reply{200, Fixture("pve-node-status.json")};
        reply.Delay = statusDelay;
        return reply;
    });
    for (const char* resource : {"qemu", "lxc", "storage", "disks/list"}) {
        bed.server.SetRoute("GET", NodePath(resource), [&, resource](const FakeProxmoxServer::Request& request) {
            asked.insert(request.Path(), clock.elapsed());
            const char* fixture = QByteArray(resource) == "disks/list" ? "pve-disks.json"
                                  : QByteArray(resource) == "storage"  ? "pve-storage.json"
                                  : QByteArray(resource) == "qemu"     ? "pve-qemu-list.json"
                                                                       : "pve-lxc-list.json";
            return Reply{200, Fixture(fixture)};
        });
    }
    auto* page = bed.Open();
    auto* ve = Ve(page);

    // Every read was asked before the node status was answered.
    ASSERT_EQ(asked.size(), 5);
    const qint64 statusAnswered = asked.value(NodePath("status")) + statusDelay.count();
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        EXPECT_LT(it.value(), statusAnswered) << it.key().toStdString();
    }
    EXPECT_EQ(bed.server.RequestsTo(NodePath("tasks")).size(), 2);

    EXPECT_EQ(page->StatusText(), QString());
    EXPECT_TRUE(ve->OverviewVisible());
    EXPECT_EQ(ve->VersionText(), QStringLiteral("pve-manager/8.2.4/faa83925c9641325"));
    EXPECT_EQ(ve->LoadText(), QStringLiteral("0.52 / 0.58 / 0.61"));
    EXPECT_NEAR(ve->CpuPercent(), 4.23, 0.01);
    EXPECT_DOUBLE_EQ(ve->SwapPercent(), 0);
    EXPECT_TRUE(ve->MemoryText().startsWith(QStringLiteral("RAM "))) << ve->MemoryText().toStdString();
    EXPECT_TRUE(ve->GuestCountsText().startsWith(QStringLiteral("VMs "))) << ve->GuestCountsText().toStdString();
    ASSERT_FALSE(ve->GuestRows().isEmpty());
    EXPECT_EQ(ve->GuestRows().first().IdText, QStringLiteral("VM 100"));
    EXPECT_EQ(ve->GuestRows().last().Type, Core::Proxmox::ProxmoxGuestType::Lxc);
    EXPECT_EQ(ve->Guests()->Count(), ve->GuestRows().size());
    EXPECT_FALSE(ve->GuestsEmpty());
    EXPECT_TRUE(ve->StorageVisible());
    EXPECT_GT(ve->Storage()->Count(), 0);
    ASSERT_FALSE(ve->DiskRows().isEmpty());
    EXPECT_EQ(ve->DiskRows().first().HealthTone, Tone::Success);
    ASSERT_EQ(ve->TaskRows().size(), 3);
    EXPECT_TRUE(ve->TaskRows().first().MetaText.startsWith(QStringLiteral("VM 100 \u00b7 web-01")))
        << ve->TaskRows().first().MetaText.toStdString();
    EXPECT_EQ(ve->TaskRows().at(1).StatusTone, Tone::Danger);
    ASSERT_EQ(ve->BackupRows().size(), 1);
    EXPECT_TRUE(ve->GuestsById().has_value());
    // No guest of this node has Docker access stored: no containers section.
    EXPECT_FALSE(ve->ContainersVisible());

    // Each row opens its own page.
    ve->openGuest(0);
    ve->openDisk(0);
    ve->openGuest(999);
    EXPECT_EQ(bed.app.routes.Taken, (QStringList{"proxmoxGuest/qemu/100/web-01:lab",
                                                 "proxmoxDisk/" + ve->DiskRows().first().DevicePath + ":lab"}));
}

// A refused secondary read hides or empties only its own section and says
// nothing; a refused node status shows the failure, hides the card, the
// storages and the containers, and leaves the lists as they were.
TEST(ProxmoxDetailTest, FailuresStayInTheirSection)
{
    ProxmoxBed bed(FakeProxmoxServer::Kind::Pve);
    ServeNode(bed.server);
    auto* page = bed.Open();
    auto* ve = Ve(page);
    ASSERT_TRUE(ve->StorageVisible()) << page->StatusText().toStdString();
    const auto guestRows = ve->GuestRows().size();
    const auto storageRows = ve->Storage()->Count();

    bed.server.SetRoute("GET", NodePath("storage"), Reply{401, R"({"data":null})"});
    bed.Poll(page);
    EXPECT_EQ(page->StatusText(), QString());
    EXPECT_TRUE(ve->OverviewVisible());
    EXPECT_FALSE(ve->StorageVisible());
    // Hidden, not cleared.
    EXPECT_EQ(ve->Storage()->Count(), storageRows);
    EXPECT_EQ(ve->GuestRows().size(), guestRows);
    EXPECT_FALSE(ve->TaskRows().isEmpty());

    // The guest list fails: placeholder counts, no rows, targets as sent.
    bed.server.SetRoute("GET", NodePath("qemu"), Reply{401, R"({"data":null})"});
    bed.Poll(page);
    EXPECT_EQ(page->StatusText(), QString());
    EXPECT_EQ(ve->GuestCountsText(), QStringLiteral("\u2014"));
    EXPECT_TRUE(ve->GuestRows().isEmpty());
    EXPECT_TRUE(ve->GuestsEmpty());
    EXPECT_FALSE(ve->GuestsById().has_value());
    EXPECT_TRUE(ve->TaskRows().first().MetaText.startsWith(QStringLiteral("100 \u00b7 ")));
    EXPECT_FALSE(ve->DisksEmpty());

    ServeNode(bed.server);
    bed.Poll(page);
    ASSERT_TRUE(ve->StorageVisible());
    bed.server.SetRoute("GET", NodePath("status"), Reply{500, "broken"});
    bed.Poll(page);
    EXPECT_TRUE(
        page->StatusText().contains(QStringLiteral("reported an error. Details: The server answered 500: broken")))
        << page->StatusText().toStdString();
    EXPECT_FALSE(ve->OverviewVisible());
    EXPECT_FALSE(ve->StorageVisible());
    EXPECT_FALSE(ve->ContainersVisible());
    EXPECT_EQ(ve->GuestRows().size(), guestRows);
    EXPECT_EQ(ve->TaskRows().size(), 3);
    EXPECT_TRUE(ve->GuestsById().has_value());

    ServeNode(bed.server);
    bed.Poll(page);
    EXPECT_TRUE(ve->OverviewVisible());
    EXPECT_EQ(page->StatusText(), QString());

    // A node that has not answered shows no card: not while its first poll
    // runs, nor once that poll failed before any request (a key no longer
    // stored).
    bed.endpoint.Auth.CredentialId = QUuid::createUuid();
    auto* keyless = bed.app.Open(bed.endpoint);
    EXPECT_FALSE(Ve(keyless)->OverviewVisible());
    ASSERT_TRUE(Eventually([&] { return !keyless->Loading(); }));
    EXPECT_FALSE(keyless->StatusText().isEmpty());
    EXPECT_FALSE(Ve(keyless)->OverviewVisible());
}

// In German, a node that answered and refused (a restart that cannot tell
// which member of the cluster to restart, the token lacking the right to
// read the cluster status) and a node status that cannot be read: each in
// its kind's sentence of the tables, never "could not be reached", no
// English sentence and no status code.
TEST(ProxmoxDetailTest, ARefusalAndAnUnreadableReplyInGerman)
{
    struct German {
        German() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
        ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } german;
    ProxmoxBed bed(FakeProxmoxServer::Kind::Pve);
    ServeNode(bed.server);
    bed.server.SetRoute("GET", "/api2/json/cluster/status", Reply{403, R"({"data":null})"});
    bed.server.SetRoute("GET", "/api2/json/nodes",
                        Reply::Data(R"([{"node":"pve1","status":"online"},{"node":"pve2","status":"online"}])"));
    auto* page = bed.Open();
    auto* actions = page->Actions();
    ASSERT_TRUE(actions->PowerEnabled());
    actions->restartHost();
    ASSERT_TRUE(bed.app.Answer(true));
    ASSERT_TRUE(Eventually([&] { return actions->ActionStatusTone() == Tone::Danger; }));
    EXPECT_EQ(actions->ActionStatusText(), QStringLiteral("Neu starten ist fehlgeschlagen. Das Konto hat nicht das "
                                                          "Recht dazu."));
    for (const auto& request : bed.server.Requests()) {
        EXPECT_FALSE(request.Method == "POST" && request.Path().endsWith("/status")) << request.Target.toStdString();
    }

    bed.server.SetRoute("GET", NodePath("status"), Reply{200, "<html>proxy error</html>"});
    bed.Poll(page);
    const QString unreadable = page->StatusText();
    EXPECT_TRUE(unreadable.startsWith(
        QStringLiteral("Das Lesen von lab ist fehlgeschlagen. Die Antwort ließ sich nicht verstehen.")))
        << unreadable.toStdString();
    // Why it could not be read follows in German too; no status code does.
    EXPECT_TRUE(unreadable.contains(QStringLiteral("Einzelheiten: Die Antwort ist kein gültiges JSON (bei Byte ")))
        << unreadable.toStdString();
    for (const char* code : {"HTTP", "200", "syntax", "parse"}) {
        EXPECT_FALSE(unreadable.contains(QString::fromLatin1(code))) << unreadable.toStdString();
    }
    EXPECT_EQ(page->StatusTone(), Tone::Danger);

    // An error reply: the status named in German, the server's own words as
    // they came.
    bed.server.SetRoute("GET", NodePath("status"), Reply{500, "broken"});
    bed.Poll(page);
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("Das Lesen von lab ist fehlgeschlagen. Der Host hat einen Fehler gemeldet. "
                             "Einzelheiten: Der Server antwortete mit 500: broken"));
}

// In German, a node whose certificate is not the confirmed one: both
// fingerprints in the tables' words, in the warning tone, and no request.
TEST(ProxmoxDetailTest, AChangedCertificateInGermanNamesBothFingerprints)
{
    struct German {
        German() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
        ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } german;
    static Tests::TestPki pki;
    static const Tests::TestIdentity before = pki.SelfSigned({QStringLiteral("pve.test")});
    const QString confirmed = Core::Tls::CertificateFingerprint::Compute(before.Certificate);
    const QString presented = Core::Tls::CertificateFingerprint::Compute(Identity().Certificate);
    ProxmoxBed bed(FakeProxmoxServer::Kind::Pve);
    ServeNode(bed.server);
    WaitFor(bed.app.services.Stores.CertificateTrust->SaveFingerprintAsync(bed.endpoint.Id, confirmed));
    auto* page = bed.Open();
    EXPECT_EQ(page->StatusText(),
              QStringLiteral(
                  "Das Lesen von lab ist fehlgeschlagen. Die Identität des Hosts weicht von der bestätigten "
                  "ab. Einzelheiten: Bestätigt war %1, der Server zeigte %2; sein Schlüssel hat sich "
                  "geändert: Er wurde vielleicht neu installiert, oder jemand fängt die Verbindung ab. Um den neuen "
                  "Fingerabdruck anzusehen und zu übernehmen, bearbeiten Sie den Endpunkt und wählen Sie "
                  "„Testen“.")
                  .arg(confirmed, presented));
    EXPECT_EQ(page->StatusTone(), Tone::Warning);
    EXPECT_TRUE(bed.server.Requests().isEmpty());
}

// A tapped task shows the guests its log names (by the node's list), or
// the service's failure, under the task's type; a page left before the log
// arrives shows nothing and is deleted.
TEST(ProxmoxDetailTest, TaskLogAlert)
{
    ProxmoxBed bed(FakeProxmoxServer::Kind::Pve);
    ServeNode(bed.server);
    bed.server.SetRoute("GET", TaskLogPath(FirstUpid), Reply{200, Fixture("pve-task-log.json")});
    auto* page = bed.Open();
    auto* ve = Ve(page);
    ASSERT_EQ(ve->TaskRows().first().Upid, FirstUpid) << page->StatusText().toStdString();

    ve->openTask(0);
    ASSERT_TRUE(Eventually([&] { return bed.app.dialogs.IsOpen(); }));
    EXPECT_EQ(bed.app.dialogs.Title(), QStringLiteral("Backup"));
    EXPECT_EQ(bed.app.dialogs.Message(), QStringLiteral("VM 100 \u00b7 web-01"));
    ASSERT_TRUE(bed.app.Answer(true));

    bed.server.SetRoute("GET", TaskLogPath(FirstUpid), Reply{401, R"({"data":null})"});
    ve->openTask(0);
    ASSERT_TRUE(Eventually([&] { return bed.app.dialogs.IsOpen(); }));
    EXPECT_TRUE(bed.app.dialogs.Message().startsWith(QStringLiteral("Reading the task log failed. ")))
        << bed.app.dialogs.Message().toStdString();
    ASSERT_TRUE(bed.app.Answer(true));

    Reply slow{200, Fixture("pve-task-log.json")};
    slow.Delay = std::chrono::milliseconds(400);
    bed.server.SetRoute("GET", TaskLogPath(FirstUpid), slow);
    const auto before = bed.server.RequestsTo(TaskLogPath(FirstUpid)).size();
    ve->openTask(0);
    ASSERT_TRUE(Eventually([&] { return bed.server.RequestsTo(TaskLogPath(FirstUpid)).size() > before; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*bed.app.navigator, page, {}));
    EXPECT_FALSE(bed.app.dialogs.IsOpen());
}

// A page closed while the node is read is deleted, and nothing is shown.
TEST(ProxmoxDetailTest, ClosingWhileTheNodeIsRead)
{
    ProxmoxBed bed(FakeProxmoxServer::Kind::Pve);
    ServeNode(bed.server);
    Reply slow{200, Fixture("pve-node-status.json")};
    slow.Delay = std::chrono::milliseconds(500);
    bed.server.SetRoute("GET", NodePath("status"), slow);
    auto* page = bed.app.Open(bed.endpoint);
    ASSERT_TRUE(Eventually([&] { return !bed.server.RequestsTo(NodePath("status")).isEmpty(); }));
    EXPECT_TRUE(Tests::ClosePageMidway(*bed.app.navigator, page, {}));
}

// A Backup Server's five reads fill its card, datastores, disks and tasks;
// a failed version alone shows the placeholder; a failed datastore list
// empties both datastore lists; a failed node status hides only the card.
TEST(ProxmoxDetailTest, BackupServer)
{
    ProxmoxBed bed(FakeProxmoxServer::Kind::Pbs);
    auto& server = bed.server;
    server.SetRoute("GET", "/api2/json/nodes/localhost/status", Reply{200, Fixture("pbs-node-status.json")});
    server.SetRoute("GET", "/api2/json/version", Reply{200, Fixture("pbs-version.json")});
    server.SetRoute("GET", "/api2/json/admin/datastore", Reply{200, Fixture("pbs-datastores.json")});
    server.SetRoute("GET", "/api2/json/nodes/localhost/disks/list", Reply{200, Fixture("pbs-disks.json")});
    server.SetRoute("GET", "/api2/json/nodes/localhost/tasks", Reply{200, Fixture("pbs-tasks.json")});
    for (const char* store : {"store1", "offsite"}) {
        server.SetRoute("GET", QByteArray("/api2/json/admin/datastore/") + store + "/status",
                        Reply{200, Fixture("pbs-datastore-status.json")});
    }
    auto* page = bed.Open();
    auto* pbs = Pbs(page);
    for (const char* path : {"/api2/json/nodes/localhost/status", "/api2/json/version", "/api2/json/admin/datastore",
                             "/api2/json/nodes/localhost/disks/list", "/api2/json/nodes/localhost/tasks"}) {
        EXPECT_EQ(server.RequestsTo(path).size(), 1) << path;
    }
    EXPECT_EQ(page->StatusText(), QString());
    EXPECT_TRUE(pbs->OverviewVisible());
    EXPECT_NE(pbs->VersionText(), QStringLiteral("\u2014"));
    EXPECT_TRUE(pbs->IoWaitText().endsWith(QLatin1Char('%'))) << pbs->IoWaitText().toStdString();
    EXPECT_TRUE(pbs->MemoryText().startsWith(QStringLiteral("RAM "))) << pbs->MemoryText().toStdString();
    EXPECT_FALSE(pbs->DiskRows().isEmpty());
    EXPECT_FALSE(pbs->TaskRows().isEmpty());
    const bool datastores = pbs->Datastores()->Count() > 0;
    EXPECT_EQ(pbs->DatastoreSectionVisible(), datastores);
    EXPECT_EQ(pbs->DatastoresEmpty(), !datastores);
    pbs->openDisk(0);
    EXPECT_EQ(bed.app.routes.Taken, QStringList{"proxmoxDisk/" + pbs->DiskRows().first().DevicePath + ":lab"});

    server.SetRoute("GET", "/api2/json/version", Reply{401, R"({"data":null})"});
    server.SetRoute("GET", "/api2/json/admin/datastore", Reply{401, R"({"data":null})"});
    bed.Poll(page);
    EXPECT_EQ(page->StatusText(), QString());
    EXPECT_EQ(pbs->VersionText(), QStringLiteral("\u2014"));
    EXPECT_EQ(pbs->Datastores()->Count(), 0);
    EXPECT_FALSE(pbs->DatastoreSectionVisible());
    EXPECT_TRUE(pbs->DatastoresEmpty());
    EXPECT_FALSE(pbs->DiskRows().isEmpty());

    server.SetRoute("GET", "/api2/json/admin/datastore", Reply{200, Fixture("pbs-datastores.json")});
    bed.Poll(page);
    const auto shown = pbs->Datastores()->Count();
    server.SetRoute("GET", "/api2/json/nodes/localhost/status", Reply{401, R"({"data":null})"});
    bed.Poll(page);
    EXPECT_FALSE(page->StatusText().isEmpty());
    EXPECT_FALSE(pbs->OverviewVisible());
    EXPECT_EQ(pbs->Datastores()->Count(), shown);
    EXPECT_EQ(pbs->DatastoreSectionVisible(), shown > 0);

    // Task logs come from the Backup Server, whose guests are ids.
    const auto upid = pbs->TaskRows().first().Upid;
    server.SetRoute("GET",
                    "/api2/json/nodes/" + upid.section(QLatin1Char(':'), 1, 1).toUtf8() + "/tasks/" +
                        QUrl::toPercentEncoding(upid) + "/log",
                    Reply::Data(R"x([{"n":1,"t":"INFO: Starting Backup of VM 100 (qemu)"}])x"));
    pbs->openTask(0);
    ASSERT_TRUE(Eventually([&] { return bed.app.dialogs.IsOpen(); }));
    EXPECT_EQ(bed.app.dialogs.Message(), QStringLiteral("Guest #100"));
}
