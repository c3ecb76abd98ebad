#pragma once

#include "app/framework/PageViewModel.h"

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

public:
    struct Actions {
        std::function<void(int)> OpenTab;
        std::function<void()> OpenSearch;
    };

    PlaceholderViewModel(int tab, QString titleKey, QString textKey, Actions actions);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/placeholder/PlaceholderPage.qml")); }
    QString Text() const { return m_text; }
    int Tab() const { return m_tab; }

    Q_INVOKABLE void openTab(int tab);
    Q_INVOKABLE void openSearch();

private:
    int m_tab;
    QString m_text;
    Actions m_actions;
};

} // namespace Tollgard::App::Pages
