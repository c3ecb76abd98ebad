#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"

#include <functional>

namespace Tollgard::App::Pages {

// A tab's page until its real page lands: a title, a line of text and the
// bottom tab bar every tab page carries (other tabs and search).
class PlaceholderViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(QString text READ Text CONSTANT)
    Q_PROPERTY(int tab READ Tab CONSTANT)
    Q_PROPERTY(QString actionText READ ActionText CONSTANT)

public:
    // One button the tab offers until its real page lands (empty: none).
    struct PrimaryAction {
        QString TextKey;
        std::function<void()> Run;
    };

    PlaceholderViewModel(int tab, QString titleKey, QString textKey, PageRoutes& routes, PrimaryAction primary = {});

    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/placeholder/PlaceholderPage.qml"));
    }
    QString Text() const { return m_text; }
    int Tab() const { return m_tab; }
    QString ActionText() const { return m_actionText; }

    Q_INVOKABLE void openTab(int tab);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void runAction();

private:
    int m_tab;
    QString m_text;
    PageRoutes& m_routes;
    QString m_actionText;
    std::function<void()> m_action;
};

} // namespace Tollgard::App::Pages
