#pragma once

#include "app/framework/PageViewModel.h"
#include "core/diagnostics/IWhoisService.h"

namespace Tollgard::App::Pages {

// The whois record of a domain or an address, as the last server asked sent
// it. A lookup ends with the page.
class WhoisToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString query READ Query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool lookingUp READ LookingUp NOTIFY lookingUpChanged)
    Q_PROPERTY(QString response READ Response NOTIFY responseChanged)

public:
    explicit WhoisToolViewModel(Core::Diagnostics::IWhoisService& whois);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/WhoisToolPage.qml")); }

    QString Query() const { return m_query; }
    void setQuery(const QString& query);
    bool LookingUp() const { return m_lookingUp; }
    QString Response() const { return m_response; }

    Q_INVOKABLE void lookup() { Run(LookupAsync()); }
    QCoro::Task<> LookupAsync();

Q_SIGNALS:
    void queryChanged();
    void lookingUpChanged();
    void responseChanged();

private:
    void SetLookingUp(bool lookingUp);
    void SetResponse(const QString& response);

    Core::Diagnostics::IWhoisService& m_whois;
    QString m_query;
    bool m_lookingUp = false;
    QString m_response;
};

} // namespace Tollgard::App::Pages
