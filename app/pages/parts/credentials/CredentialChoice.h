#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQmlIntegration>

#include <optional>

namespace Tollgard::App::Pages {

// One stored credential of one kind (identities, SSH keys or API keys)
// chosen from a list, shown by CredentialPicker.qml. The choice is kept by
// id: a reload after a change elsewhere never moves it to another
// credential (whose secret would then go to another host), and a credential
// added from the page is chosen once it is in the list.
class CredentialChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the page that chooses a credential")
    // What the picker lists: "no credential" first where offered, the
    // credentials' names, "Add new…" last where the list adds.
    // One signal for the list and the position: a picker takes its new model
    // first and then the position, which a model change would reset.
    Q_PROPERTY(QStringList items READ Items NOTIFY changed)
    Q_PROPERTY(int index READ Index NOTIFY changed)
    // Loaded, and no credential of the kind is stored.
    Q_PROPERTY(bool noneStored READ NoneStored NOTIFY changed)

public:
    // How the list reads and what an empty choice means.
    struct Style {
        // "No credential" comes first; choosing it chooses none.
        bool OffersNone = false;
        // With nothing (else) to keep, the first credential is chosen.
        bool FallsBackToFirst = false;
        // "Add new…" comes last and asks for the add form (addRequested);
        // otherwise the page shows its own add button, which calls add().
        bool AddsFromList = false;
    };

    explicit CredentialChoice(Style style, QObject* parent = nullptr);

    QStringList Items() const;
    int Index() const { return m_index; }
    bool NoneStored() const { return m_loaded && m_entries.isEmpty(); }
    bool IsLoaded() const { return m_loaded; }
    std::optional<QUuid> ChosenId() const { return m_chosen; }
    // The chosen credential in the page's list of the kind; none when none
    // is chosen or it is no longer in the list.
    template<class T>
    std::optional<T> ChosenIn(const QList<T>& credentials) const
    {
        for (const auto& credential : credentials) {
            if (m_chosen && credential.Id == *m_chosen) {
                return credential;
            }
        }
        return std::nullopt;
    }

    // The stored credentials of the kind, newly read: the choice stays on the
    // same credential, or moves to the one the page's add form stored; when
    // the chosen one is gone, as the style says.
    template<class T>
    void Replace(const QList<T>& credentials)
    {
        SetEntries(EntriesOf(credentials), m_chosen);
    }
    // The same, choosing `select` (none: as the style says).
    template<class T>
    void Replace(const QList<T>& credentials, std::optional<QUuid> select)
    {
        SetEntries(EntriesOf(credentials), select);
    }

    // From the page: the user picks the entry at `index` of items.
    Q_INVOKABLE void pick(int index);
    // The page's add button: the credential the add form stores next is the
    // one chosen when it appears.
    Q_INVOKABLE void add();

Q_SIGNALS:
    void changed();
    // The chosen credential is another one now (or none).
    void chosenChanged();
    // The user picked an entry (whatever it was).
    void picked();
    // The user asked to add a credential of the kind.
    void addRequested();

private:
    struct Entry {
        QUuid Id;
        QString Name;
    };
    template<class T>
    static QList<Entry> EntriesOf(const QList<T>& credentials)
    {
        QList<Entry> entries;
        for (const auto& credential : credentials) {
            entries.append({credential.Id, credential.Name});
        }
        return entries;
    }
    void SetEntries(QList<Entry> entries, std::optional<QUuid> select);
    void SetIndex(int index);
    void SetChosen(std::optional<QUuid> id);
    int PositionOf(const std::optional<QUuid>& id) const;

    Style m_style;
    QList<Entry> m_entries;
    bool m_loaded = false;
    int m_index = -1;
    std::optional<QUuid> m_chosen;
    // The ids listed when the add form opened, to tell the new one apart.
    std::optional<QList<QUuid>> m_before;
};

} // namespace Tollgard::App::Pages
