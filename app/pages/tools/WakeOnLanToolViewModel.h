#pragma once

#include "app/framework/PageViewModel.h"
#include "app/platform/StoreChanges.h"
#include "core/network/IWakeOnLanService.h"
#include "core/network/IWakeOnLanTargetStore.h"

#include <QStringList>

namespace Tollgard::App::Pages {

// Wakes a machine with a magic packet, and keeps the saved targets the user
// picks from, saves (a target of the same name is replaced in place) and
// deletes. The saved targets load whenever the page appears and whenever
// they change elsewhere while it is shown.
class WakeOnLanToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QStringList targetNames READ TargetNames NOTIFY targetNamesChanged)
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString name READ Name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString macAddress READ MacAddress WRITE setMacAddress NOTIFY macAddressChanged)
    Q_PROPERTY(QString broadcastAddress READ BroadcastAddress WRITE setBroadcastAddress NOTIFY broadcastAddressChanged)
    Q_PROPERTY(QString port READ Port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(bool waking READ Waking NOTIFY wakingChanged)

public:
    static constexpr int DefaultPort = 9;

    WakeOnLanToolViewModel(Core::Network::IWakeOnLanService& wakeOnLan, Core::Network::IWakeOnLanTargetStore& targets,
                           Platform::StoreChanges& changes);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/WakeOnLanToolPage.qml")); }

    static QString DefaultBroadcast() { return QStringLiteral("255.255.255.255"); }

    QStringList TargetNames() const { return m_targetNames; }
    int SelectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    QString Name() const { return m_name; }
    void setName(const QString& name);
    QString MacAddress() const { return m_mac; }
    void setMacAddress(const QString& mac);
    QString BroadcastAddress() const { return m_broadcast; }
    void setBroadcastAddress(const QString& broadcast);
    QString Port() const { return m_port; }
    void setPort(const QString& port);
    bool Waking() const { return m_waking; }
    const QList<Core::Network::WakeOnLanTarget>& Targets() const { return m_targets; }

    Q_INVOKABLE void save() { Run(SaveAsync()); }
    Q_INVOKABLE void deleteSelected() { Run(DeleteAsync()); }
    Q_INVOKABLE void wake() { Run(WakeAsync()); }
    QCoro::Task<> LoadAsync();
    QCoro::Task<> SaveAsync();
    QCoro::Task<> DeleteAsync();
    QCoro::Task<> WakeAsync();

Q_SIGNALS:
    void targetNamesChanged();
    void selectedIndexChanged();
    void nameChanged();
    void macAddressChanged();
    void broadcastAddressChanged();
    void portChanged();
    void wakingChanged();

protected:
    void OnAppearing() override { Run(LoadAsync()); }

private:
    // The typed port, DefaultPort when blank; nothing when it is no port.
    std::optional<int> TypedPort() const;
    QString TypedBroadcast() const;
    void SetWaking(bool waking);

    Core::Network::IWakeOnLanService& m_wakeOnLan;
    Core::Network::IWakeOnLanTargetStore& m_store;
    QList<Core::Network::WakeOnLanTarget> m_targets;
    QStringList m_targetNames;
    int m_selectedIndex = -1;
    QString m_name;
    QString m_mac;
    QString m_broadcast = DefaultBroadcast();
    QString m_port = QString::number(DefaultPort);
    bool m_waking = false;
    Framework::Generation m_loads{PageLifetime()};
};

} // namespace Tollgard::App::Pages
