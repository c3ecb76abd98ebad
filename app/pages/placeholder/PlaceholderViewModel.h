#pragma once

#include "app/framework/PageViewModel.h"

#include <functional>

namespace Tollgard::App::Pages {

// A tab's page until its real page lands: a title, a line of text and the
// search button every tab page carries.
class PlaceholderViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(QString text READ Text CONSTANT)

public:
    PlaceholderViewModel(QString titleKey, QString textKey, std::function<void()> openSearch);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/placeholder/PlaceholderPage.qml")); }
    QString Text() const { return m_text; }

    Q_INVOKABLE void openSearch();

private:
    QString m_text;
    std::function<void()> m_openSearch;
};

} // namespace Tollgard::App::Pages
