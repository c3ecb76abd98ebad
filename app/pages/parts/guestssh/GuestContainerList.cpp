#include "app/pages/parts/guestssh/GuestContainerList.h"

#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"

namespace Tollgard::App::Pages {

using Localization::Text;
using Theme::Tone;

GuestContainerList::GuestContainerList(QObject* owner)
    : m_rows(new RowListModel(RowRoles<HostRows::ContainerCardViewModel>(), owner))
{
}

void GuestContainerList::Show(const std::optional<Listing>& listing)
{
    if (!listing) {
        // The budget ran out, not the page's patience: the list goes, as
        // after any other failure.
        m_ids.clear();
        m_names.clear();
        m_rows->Replace({});
        const auto view =
            Framework::Failures::Describe({Framework::Outcome::TimedOut, {}, Text("guestSsh.containersAction"), {}});
        SetStatus(view.Text, view.Tone);
        return;
    }
    QList<HostRows::ContainerCardViewModel> cards;
    const bool listed = listing->State == Core::Monitoring::ConnectivityState::Reachable;
    if (listed) {
        for (const auto& summary : listing->Data) {
            cards.append(HostRows::ContainerCardViewModel::From(summary));
        }
    }
    m_ids.clear();
    m_names.clear();
    for (const auto& card : cards) {
        m_ids.append(card.Id);
        m_names.append(card.Name);
    }
    m_rows->Replace(HostRows::ToMaps(cards));
    if (!listed) {
        const auto view =
            Framework::Failures::Describe(Framework::Failures::FromPoll(*listing, Text("guestSsh.containersAction")));
        SetStatus(view.Text, view.Tone);
    } else if (cards.isEmpty()) {
        SetStatus(Text("guestSsh.noContainers"), Tone::Neutral);
    } else {
        SetStatus({}, Tone::None);
    }
}

std::optional<std::pair<QString, QString>> GuestContainerList::At(int index) const
{
    if (index < 0 || index >= m_ids.size()) {
        return std::nullopt;
    }
    return std::pair{m_ids.at(index), m_names.at(index)};
}

void GuestContainerList::SetStatus(const QString& text, Tone tone)
{
    m_statusText = text;
    m_statusTone = text.isEmpty() ? Tone::None : tone;
}

} // namespace Tollgard::App::Pages
