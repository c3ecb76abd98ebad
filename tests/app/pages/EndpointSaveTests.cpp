// The endpoint editor's save and delete as functions over the stores: what
// is written where and in which order, and what stays when a write fails.

#include "app/pages/editors/EndpointSave.h"
#include "core/async/WaitFor.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tollgard;
using App::Pages::Editors::DeleteEndpointAsync;
using App::Pages::Editors::EndpointSavePlan;
using App::Pages::Editors::EndpointSaveStores;
using App::Pages::Editors::SaveEndpointAsync;
using Core::Async::WaitFor;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Host::HostSshConfig;

namespace {

// Every write of the fakes below, in order, as "<store> <what>"; a write
// whose entry is Failing throws after it is logged and changes nothing.
struct Journal {
    QStringList Writes;
    QString Failing;

    void Write(const QString& entry)
    {
        Writes.append(entry);
        if (entry == Failing) {
            throw std::runtime_error("disk full");
        }
    }
};

class Endpoints final : public Core::Endpoints::IEndpointStore {
public:
    explicit Endpoints(Journal& journal) : m_journal(journal) {}
    QCoro::Task<QList<EndpointConfig>> GetAllAsync() override { co_return QList<EndpointConfig>{}; }
    QCoro::Task<> AddAsync(EndpointConfig endpoint) override
    {
        m_journal.Write(QStringLiteral("endpoints add ") + endpoint.DisplayName);
        co_return;
    }
    QCoro::Task<> UpdateAsync(EndpointConfig endpoint) override
    {
        m_journal.Write(QStringLiteral("endpoints update ") + endpoint.DisplayName);
        co_return;
    }
    QCoro::Task<> DeleteAsync(QUuid) override
    {
        m_journal.Write(QStringLiteral("endpoints delete"));
        co_return;
    }
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<EndpointConfig>) override
    {
        co_return std::optional<QString>{};
    }
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString>) override { co_return; }

private:
    Journal& m_journal;
};

// A pin store of either kind, named in the journal; a key other than the
// endpoint's id shows as "other".
template<class Interface>
class Pins final : public Interface {
public:
    Pins(Journal& journal, QString name, QUuid endpointId)
        : m_journal(journal), m_name(std::move(name)), m_endpointId(endpointId)
    {
    }
    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid) override { co_return std::optional<QString>{}; }
    QCoro::Task<> SaveFingerprintAsync(QUuid id, QString fingerprint) override
    {
        const QString key = id == m_endpointId ? QStringLiteral("id") : QStringLiteral("other");
        m_journal.Write(m_name + QStringLiteral(" ") + key + QStringLiteral("=") + fingerprint);
        co_return;
    }

private:
    Journal& m_journal;
    QString m_name;
    QUuid m_endpointId;
};

class HostSsh final : public Core::Host::IHostSshConfigStore {
public:
    explicit HostSsh(Journal& journal) : m_journal(journal) {}
    QCoro::Task<std::optional<HostSshConfig>> GetAsync(QUuid) override { co_return std::optional<HostSshConfig>{}; }
    QCoro::Task<QList<HostSshConfig>> GetAllAsync() override { co_return QList<HostSshConfig>{}; }
    QCoro::Task<> SaveAsync(HostSshConfig config) override
    {
        m_journal.Write(QStringLiteral("hostssh save :") + QString::number(config.Port));
        co_return;
    }
    QCoro::Task<> DeleteAsync(QUuid) override
    {
        m_journal.Write(QStringLiteral("hostssh delete"));
        co_return;
    }

private:
    Journal& m_journal;
};

struct Bed {
    Journal Log;
    QUuid Id = QUuid::createUuid();
    Endpoints EndpointStore{Log};
    Pins<Core::Ssh::IHostKeyStore> HostKeys{Log, QStringLiteral("hostkeys"), Id};
    Pins<Core::Tls::ICertificateTrustStore> Certificates{Log, QStringLiteral("certs"), Id};
    HostSsh HostSshStore{Log};

    EndpointSaveStores Stores() { return {EndpointStore, HostKeys, Certificates, HostSshStore}; }

    EndpointSavePlan Plan(EndpointType type)
    {
        EndpointSavePlan plan;
        plan.Endpoint = EndpointConfig::Create(type, QStringLiteral("lab"), QStringLiteral("lab.lan"), {});
        plan.Endpoint.Id = Id;
        return plan;
    }

    // Runs the save; the error's text, or empty when it passed.
    QString Save(EndpointSavePlan plan)
    {
        try {
            WaitFor(SaveEndpointAsync(Stores(), std::move(plan)));
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
};

// A Proxmox node with its host SSH access: every pin it confirmed, then the
// access, then the endpoint.
EndpointSavePlan ProxmoxWithHostSsh(Bed& bed)
{
    auto plan = bed.Plan(EndpointType::ProxmoxVe);
    plan.CertificatePin = QStringLiteral("CERT");
    plan.HostSshApplies = true;
    HostSshConfig config;
    config.EndpointId = bed.Id;
    config.Port = 2222;
    config.Method = AuthMethod::SshKey;
    config.CredentialId = QUuid::createUuid();
    plan.HostSsh = config;
    plan.HostSshPin = QStringLiteral("NODE-KEY");
    return plan;
}

} // namespace

// What each kind writes, in order: the pins first and the endpoint last, so
// that no stored endpoint is ever trusted with less than the user confirmed.
TEST(EndpointSaveTest, EachKindWritesItsPinsBeforeTheEndpoint)
{
    struct Case {
        const char* Name;
        std::function<EndpointSavePlan(Bed&)> Plan;
        QStringList Writes;
    };
    const Case cases[] = {
        {"new SSH host",
         [](Bed& bed) {
             auto plan = bed.Plan(EndpointType::Ssh);
             plan.SshPin = QStringLiteral("KEY");
             return plan;
         },
         {"hostkeys id=KEY", "endpoints add lab"}},
        {"edited RDP host: its pin where the RDP console reads it",
         [](Bed& bed) {
             auto plan = bed.Plan(EndpointType::WindowsRdp);
             plan.Editing = true;
             plan.RdpPin = QStringLiteral("RDP");
             return plan;
         },
         {"certs id=RDP", "endpoints update lab"}},
        {"Proxmox with host SSH",
         ProxmoxWithHostSsh,
         {"certs id=CERT", "hostkeys id=NODE-KEY", "hostssh save :2222", "endpoints add lab"}},
        {"Proxmox without host SSH takes a stored one off",
         [](Bed& bed) {
             auto plan = bed.Plan(EndpointType::Pbs);
             plan.CertificatePin = QStringLiteral("CERT");
             plan.HostSshApplies = true;
             return plan;
         },
         {"certs id=CERT", "hostssh delete", "endpoints add lab"}},
        {"demonstration endpoint: nothing but the endpoint",
         [](Bed& bed) {
             auto plan = bed.Plan(EndpointType::ProxmoxVe);
             plan.Editing = true;
             plan.HostSshApplies = true;
             return plan;
         },
         {"hostssh delete", "endpoints update lab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bed bed;
        EXPECT_EQ(bed.Save(c.Plan(bed)), QString());
        EXPECT_EQ(bed.Log.Writes, c.Writes);
    }
}

// A write that fails ends the save with its error: the writes before it
// stay, none after it is made, and the endpoint is never stored without the
// pins and access that go with it.
TEST(EndpointSaveTest, AFailedWriteStopsTheSaveAndKeepsWhatWasWritten)
{
    const QStringList all{"certs id=CERT", "hostkeys id=NODE-KEY", "hostssh save :2222", "endpoints add lab"};
    for (int failing = 0; failing < all.size(); ++failing) {
        SCOPED_TRACE(all.at(failing).toStdString());
        Bed bed;
        bed.Log.Failing = all.at(failing);
        EXPECT_EQ(bed.Save(ProxmoxWithHostSsh(bed)), QStringLiteral("disk full"));
        EXPECT_EQ(bed.Log.Writes, all.mid(0, failing + 1));
    }
}

// A delete takes the host SSH access off before the endpoint: left behind,
// it would name a credential that could then never be deleted. When that
// fails, the endpoint stays.
TEST(EndpointSaveTest, DeleteRemovesTheHostSshAccessFirst)
{
    Bed bed;
    WaitFor(DeleteEndpointAsync(bed.Stores(), bed.Id));
    EXPECT_EQ(bed.Log.Writes, (QStringList{"hostssh delete", "endpoints delete"}));

    Bed failing;
    failing.Log.Failing = QStringLiteral("hostssh delete");
    EXPECT_THROW(WaitFor(DeleteEndpointAsync(failing.Stores(), failing.Id)), std::runtime_error);
    EXPECT_EQ(failing.Log.Writes, QStringList{"hostssh delete"});
}
