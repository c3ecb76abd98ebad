#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/rows/RowListModel.h"

#include <QStringList>

namespace Tollgard::App::Pages {

// One open-source component the application uses or bundles: its name and
// licence name (the same in every language), the key of its localised
// notice, and the resource files of its licence texts, in reading order.
struct LicensedComponent {
    QString Name;
    QString Licence;
    const char* NoticeKey;
    QStringList TextFiles;
};

// The licence notices: one row per component with its notice; a row opens
// its full licence texts below it (one at a time, read from the resources
// the build put in when the user asks for them).
class LicencesViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings pages")
    Q_PROPERTY(RowListModel* components READ Components CONSTANT)
    Q_PROPERTY(int shownIndex READ ShownIndex NOTIFY shownChanged)
    Q_PROPERTY(QString shownText READ ShownText NOTIFY shownChanged)

public:
    static const QList<LicensedComponent>& AllComponents();
    // The component's licence texts joined, each under its file's name.
    static QString LicenceText(const LicensedComponent& component);

    LicencesViewModel();

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/settings/LicencesPage.qml")); }

    RowListModel* Components() { return &m_components; }
    int ShownIndex() const { return m_shownIndex; }
    QString ShownText() const { return m_shownText; }

    // Shows the row's licence texts, or hides them when they are shown.
    Q_INVOKABLE void toggleText(int index);

Q_SIGNALS:
    void shownChanged();

private:
    RowListModel m_components;
    int m_shownIndex = -1;
    QString m_shownText;
};

} // namespace Tollgard::App::Pages
