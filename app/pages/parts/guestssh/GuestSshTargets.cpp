#include "app/pages/parts/guestssh/GuestSshTargets.h"

#include "core/endpoints/SshTargetEndpoint.h"

namespace Tollgard::App::Pages {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointAuth;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

// Never contacted: demonstration endpoints are answered with canned data.
const QString DemoGuestAddress = QStringLiteral("192.0.2.10");

template<typename Record>
GuestSshConnection ConnectionOf(const Record& record)
{
    return {record.Id, record.IpAddress, record.Method, record.CredentialId, record.Username};
}

template<typename Record>
void Fill(Record& record, const GuestSshConnection& connection)
{
    record.Id = connection.Id;
    record.IpAddress = connection.IpAddress;
    record.Method = connection.Method;
    record.CredentialId = connection.CredentialId;
    record.Username = connection.Method == AuthMethod::SshKey ? connection.Username : std::nullopt;
}

// One store of SSH targets keyed by the host endpoint's id and the guest's
// key; Make builds the store's record for the guest.
template<typename Record, typename Key>
class StoredGuestTarget final : public GuestSshTarget {
public:
    using Store = Core::Endpoints::ISshTargetStore<Record, QUuid, Key>;

    StoredGuestTarget(Store& store, EndpointConfig host, Key guest, EndpointType type, QString guestName,
                      std::function<Record()> make)
        : m_store(store), m_host(std::move(host)), m_guest(std::move(guest)), m_type(type),
          m_guestName(std::move(guestName)), m_make(std::move(make))
    {
    }

    bool IsDemo() const override { return m_host.IsDemo; }

    EndpointConfig DemoEndpoint() const override
    {
        auto endpoint = EndpointConfig::Create(m_type, Core::Endpoints::GuestDisplayName(m_guestName), DemoGuestAddress,
                                               EndpointAuth{});
        endpoint.IsDemo = true;
        return endpoint;
    }

    QCoro::Task<std::optional<GuestSshConnection>> LoadAsync() override
    {
        const QUuid host = m_host.Id;
        const Key guest = m_guest;
        auto record = co_await m_store.GetAsync(host, guest);
        if (!record) {
            co_return std::nullopt;
        }
        co_return ConnectionOf(*record);
    }

    QCoro::Task<> SaveAsync(GuestSshConnection connection) override
    {
        Record record = m_make();
        Fill(record, connection);
        co_await m_store.SaveAsync(record);
    }

    QCoro::Task<> DeleteAsync() override
    {
        const QUuid host = m_host.Id;
        const Key guest = m_guest;
        co_await m_store.DeleteAsync(host, guest);
    }

    EndpointConfig EndpointOf(const GuestSshConnection& connection) const override
    {
        Record record = m_make();
        Fill(record, connection);
        return record.ToEndpointConfig();
    }

private:
    Store& m_store;
    EndpointConfig m_host;
    Key m_guest;
    EndpointType m_type;
    QString m_guestName;
    std::function<Record()> m_make;
};

} // namespace

std::unique_ptr<GuestSshTarget> DockerGuestTarget(Core::Docker::IGuestDockerConfigStore& store,
                                                  const EndpointConfig& host, std::int32_t vmId)
{
    const QUuid hostId = host.Id;
    return std::make_unique<StoredGuestTarget<Core::Docker::GuestDockerConfig, std::int32_t>>(
        store, host, vmId, EndpointType::Ssh, QString::number(vmId), [hostId, vmId] {
            Core::Docker::GuestDockerConfig record;
            record.HostEndpointId = hostId;
            record.VmId = vmId;
            return record;
        });
}

std::unique_ptr<GuestSshTarget> HyperVGuestTarget(Core::HyperV::IHyperVGuestSshConfigStore& store,
                                                  const EndpointConfig& host, const QString& vmName)
{
    const QUuid hostId = host.Id;
    return std::make_unique<StoredGuestTarget<Core::HyperV::HyperVGuestSshConfig, QString>>(
        store, host, vmName, EndpointType::WindowsSsh, vmName, [hostId, vmName] {
            Core::HyperV::HyperVGuestSshConfig record;
            record.HyperVEndpointId = hostId;
            record.VmName = vmName;
            return record;
        });
}

} // namespace Tollgard::App::Pages
