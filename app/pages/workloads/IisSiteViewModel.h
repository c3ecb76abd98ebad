#pragma once

#include "app/framework/DialogService.h"
#include "app/pages/parts/objects/ObjectPageViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/iis/IisSshService.h"

#include <chrono>

namespace Tollgard::App::Pages {

// One IIS web site of a Windows host and its application pool, polled every
// ten seconds while shown; start, stop and restart for the site and for the
// pool, each group on its own.
class IisSiteViewModel : public ObjectPageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(QString siteState READ SiteState NOTIFY displayChanged)
    Q_PROPERTY(int siteStateTone READ SiteStateTone NOTIFY displayChanged)
    Q_PROPERTY(QString physicalPath READ PhysicalPath NOTIFY displayChanged)
    Q_PROPERTY(QString bindings READ Bindings NOTIFY displayChanged)
    Q_PROPERTY(QString poolName READ PoolName NOTIFY displayChanged)
    Q_PROPERTY(QString poolState READ PoolState NOTIFY displayChanged)
    Q_PROPERTY(int poolStateTone READ PoolStateTone NOTIFY displayChanged)
    Q_PROPERTY(Tollgard::App::Pages::ObjectActionGroup* siteActions READ SiteActions CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::ObjectActionGroup* poolActions READ PoolActions CONSTANT)

public:
    IisSiteViewModel(Core::Endpoints::EndpointConfig endpoint, QString siteName, Core::Iis::IIisSshService& iis,
                     Framework::DialogService& dialogs,
                     std::chrono::milliseconds settleDelay = ObjectActionGroup::DefaultSettleDelay);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/workloads/IisSitePage.qml")); }

    QString SiteState() const { return m_siteState; }
    int SiteStateTone() const { return static_cast<int>(m_siteStateTone); }
    QString PhysicalPath() const { return m_physicalPath; }
    QString Bindings() const { return m_bindings; }
    QString PoolName() const { return m_poolName; }
    QString PoolState() const { return m_poolState; }
    int PoolStateTone() const { return static_cast<int>(m_poolStateTone); }
    ObjectActionGroup* SiteActions() { return &m_siteActions; }
    ObjectActionGroup* PoolActions() { return &m_poolActions; }

    Q_INVOKABLE void startSite() { Run(SiteActionAsync(Action::Start)); }
    Q_INVOKABLE void stopSite() { Run(SiteActionAsync(Action::Stop)); }
    Q_INVOKABLE void restartSite() { Run(SiteActionAsync(Action::Restart)); }
    Q_INVOKABLE void startPool() { Run(PoolActionAsync(Action::Start)); }
    Q_INVOKABLE void stopPool() { Run(PoolActionAsync(Action::Stop)); }
    Q_INVOKABLE void restartPool() { Run(PoolActionAsync(Action::Restart)); }

    enum class Action { Start, Stop, Restart };

    QCoro::Task<> SiteActionAsync(Action action);
    // Acts on the pool of the last poll that found the site; nothing before
    // one has, or when that site named no pool.
    QCoro::Task<> PoolActionAsync(Action action);

Q_SIGNALS:
    void displayChanged();

protected:
    QCoro::Task<> PollObjectAsync(Framework::Guard guard) override;

private:
    void ShowSite(const Core::Iis::IisSiteSummary& site);

    Core::Endpoints::EndpointConfig m_endpoint;
    QString m_siteName;
    Core::Iis::IIisSshService& m_iis;
    ObjectActionGroup m_siteActions;
    ObjectActionGroup m_poolActions;
    std::optional<QString> m_lastPoolName;

    QString m_siteState;
    Theme::Tone m_siteStateTone = Theme::Tone::None;
    QString m_physicalPath;
    QString m_bindings;
    QString m_poolName;
    QString m_poolState;
    Theme::Tone m_poolStateTone = Theme::Tone::None;
};

} // namespace Tollgard::App::Pages
