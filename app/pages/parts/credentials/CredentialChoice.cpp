#include "app/pages/parts/credentials/CredentialChoice.h"

#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages {

using Localization::Text;

CredentialChoice::CredentialChoice(Style style, QObject* parent) : QObject(parent), m_style(style) {}

QStringList CredentialChoice::Items() const
{
    // Nothing to pick from until the list is read.
    QStringList items;
    if (!m_loaded) {
        return items;
    }
    if (m_style.OffersNone) {
        items.append(Text("editor.picker.none"));
    }
    for (const auto& entry : m_entries) {
        items.append(entry.Name);
    }
    if (m_style.AddsFromList) {
        items.append(Text("editor.picker.addNew"));
    }
    return items;
}

int CredentialChoice::PositionOf(const std::optional<QUuid>& id) const
{
    for (int i = 0; id && i < m_entries.size(); ++i) {
        if (m_entries.at(i).Id == *id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CredentialChoice::SetEntries(QList<Entry> entries, std::optional<QUuid> select)
{
    const QStringList before = Items();
    const int indexBefore = m_index;
    const bool wasLoaded = m_loaded;
    m_entries = std::move(entries);
    m_loaded = true;
    if (m_before) {
        for (const auto& entry : m_entries) {
            if (!m_before->contains(entry.Id)) {
                m_before.reset();
                select = entry.Id;
                break;
            }
        }
    }
    int position = PositionOf(select);
    if (position < 0 && m_style.FallsBackToFirst && !m_entries.isEmpty()) {
        position = 0;
    }
    m_index = m_style.OffersNone ? position + 1 : position;
    if (Items() != before || !wasLoaded || m_index != indexBefore) {
        Q_EMIT changed();
    }
    SetChosen(position >= 0 ? std::optional(m_entries.at(position).Id) : std::nullopt);
}

void CredentialChoice::pick(int index)
{
    const int size = static_cast<int>(m_entries.size());
    const int first = m_style.OffersNone ? 1 : 0;
    if (index < first) {
        // No credential: "no credential" where the list offers it, nothing
        // shown where it has no such entry; a list that falls back to the
        // first credential keeps its choice.
        if (!m_style.FallsBackToFirst) {
            SetIndex(m_style.OffersNone ? 0 : -1);
            SetChosen(std::nullopt);
        }
    } else if (index - first < size) {
        SetIndex(index);
        SetChosen(m_entries.at(index - first).Id);
    } else if (m_style.AddsFromList && index - first == size) {
        // The add form comes up; the chosen credential stays until it
        // stores one.
        SetIndex(index);
        Q_EMIT addRequested();
    }
    Q_EMIT picked();
}

void CredentialChoice::add()
{
    m_before.emplace();
    for (const auto& entry : m_entries) {
        m_before->append(entry.Id);
    }
    Q_EMIT addRequested();
}

void CredentialChoice::SetIndex(int index)
{
    if (index != m_index) {
        m_index = index;
        Q_EMIT changed();
    }
}

void CredentialChoice::SetChosen(std::optional<QUuid> id)
{
    if (id != m_chosen) {
        m_chosen = id;
        Q_EMIT chosenChanged();
    }
}

} // namespace Tollgard::App::Pages
