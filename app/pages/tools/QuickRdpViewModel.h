#pragma once

#include "app/framework/Lifetime.h"
#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "app/platform/StoreChanges.h"
#include "core/credentials/ICredentialStore.h"

#include <QSize>

namespace Tollgard::App::Pages {

// A remote desktop to a host that is no stored endpoint: the host, a stored
// identity and a desktop size, handed to the RDP console as a one-off
// endpoint that is never saved. The console settles trust in the server's
// certificate and connects.
class QuickRdpViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* identityChoice READ IdentityChoice CONSTANT)
    Q_PROPERTY(bool noIdentitiesVisible READ NoIdentitiesVisible NOTIFY identitiesChanged)
    Q_PROPERTY(QStringList sizeNames READ SizeNames CONSTANT)
    Q_PROPERTY(int sizeIndex READ SizeIndex WRITE setSizeIndex NOTIFY sizeIndexChanged)

public:
    QuickRdpViewModel(Core::Credentials::ICredentialStore& credentials, Platform::StoreChanges& changes,
                      PageRoutes& routes);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/QuickRdpPage.qml")); }

    // The desktop sizes on offer, automatic (the window's size) first.
    static const QList<std::optional<QSize>>& Sizes();

    QString Host() const { return m_host; }
    void setHost(const QString& host);
    CredentialChoice* IdentityChoice() { return &m_identities; }
    QStringList IdentityNames() const { return m_identities.Items(); }
    int IdentityIndex() const { return m_identities.Index(); }
    void setIdentityIndex(int index) { m_identities.pick(index); }
    bool NoIdentitiesVisible() const { return m_identities.NoneStored(); }
    QStringList SizeNames() const;
    int SizeIndex() const { return m_sizeIndex; }
    void setSizeIndex(int index);

    QCoro::Task<> LoadIdentitiesAsync();
    void addIdentity() { m_identities.add(); }
    Q_INVOKABLE void connectDesktop();

Q_SIGNALS:
    void hostChanged();
    void identitiesChanged();
    void sizeIndexChanged();

protected:
    void OnAppearing() override { Run(LoadIdentitiesAsync()); }

private:
    // The status line asks for an identity; it goes once one is chosen.
    void DropIdentityRequired();

    Core::Credentials::ICredentialStore& m_credentials;
    PageRoutes& m_routes;
    QString m_host;
    QList<Core::Credentials::IdentityCredential> m_identityList;
    // No first identity chosen for the user: its password would go to the typed host.
    CredentialChoice m_identities{{}};
    int m_sizeIndex = 0;
    bool m_identityRequired = false;
    Framework::Generation m_loads{PageLifetime()};
};

} // namespace Tollgard::App::Pages
