#pragma once

#include "core/credentials/ICredentialStore.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace Tollgard::App::Pages {

// The stored credentials a quick-connect page chooses from, with the choice
// kept by id: a reload after a deletion elsewhere never moves the choice to
// another credential (whose secret would then go to the typed host), and a
// credential added through the quick form is chosen once it appears.
template<typename Credential>
class QuickConnectChoice {
public:
    const QList<Credential>& Items() const { return m_items; }
    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index >= 0 && index < m_items.size() ? index : -1; }
    const Credential* Chosen() const { return m_index >= 0 ? &m_items.at(m_index) : nullptr; }

    QStringList Names() const
    {
        QStringList names;
        for (const auto& item : m_items) {
            names.append(item.Name);
        }
        return names;
    }

    // Before the quick form opens: what is known now, so the one it adds is
    // told apart from the rest.
    void ExpectAddition()
    {
        m_known.emplace();
        for (const auto& item : m_items) {
            m_known->append(item.Id);
        }
    }

    void Replace(QList<Credential> items)
    {
        const QUuid chosen = Chosen() ? Chosen()->Id : QUuid();
        m_items = std::move(items);
        m_index = -1;
        for (int i = 0; i < m_items.size(); ++i) {
            if (!chosen.isNull() && m_items.at(i).Id == chosen) {
                m_index = i;
            }
        }
        if (!m_known) {
            return;
        }
        for (int i = 0; i < m_items.size(); ++i) {
            if (!m_known->contains(m_items.at(i).Id)) {
                m_known.reset();
                m_index = i;
                return;
            }
        }
    }

private:
    QList<Credential> m_items;
    int m_index = -1;
    std::optional<QList<QUuid>> m_known;
};

} // namespace Tollgard::App::Pages
