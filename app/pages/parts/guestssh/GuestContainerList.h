#pragma once

#include "app/pages/parts/rows/RowListModel.h"
#include "app/theme/Tone.h"
#include "core/docker/DockerContainerSummary.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace Tollgard::App::Pages {

// The Docker flavour's list of a guest's containers, as the last listing
// left it: the cards (a RowListModel of container cards, parented to the
// panel), the container each card opens, and the line under them.
class GuestContainerList {
public:
    using Listing = Core::Monitoring::EndpointPollResult<QList<Core::Docker::DockerContainerSummary>>;

    explicit GuestContainerList(QObject* owner);

    RowListModel* Rows() const { return m_rows; }
    QString StatusText() const { return m_statusText; }
    Theme::Tone StatusTone() const { return m_statusTone; }

    // A listing's answer: the cards, or the failure in their place; none:
    // the listing ran out of its time. The cards go after any failure.
    void Show(const std::optional<Listing>& listing);
    // The id and name of the container a card shows.
    std::optional<std::pair<QString, QString>> At(int index) const;

private:
    void SetStatus(const QString& text, Theme::Tone tone);

    RowListModel* m_rows;
    QList<QString> m_ids;
    QList<QString> m_names;
    QString m_statusText;
    Theme::Tone m_statusTone = Theme::Tone::None;
};

} // namespace Tollgard::App::Pages
