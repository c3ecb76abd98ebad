#pragma once

#include <QList>
#include <QUuid>

#include <optional>

namespace Tollgard::App::Pages {

// The credential with the chosen id in a picker's list; none when nothing is
// chosen or the credential is gone.
template<class T>
std::optional<T> FindById(const QList<T>& list, const std::optional<QUuid>& id)
{
    if (!id) {
        return std::nullopt;
    }
    for (const auto& item : list) {
        if (item.Id == *id) {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace Tollgard::App::Pages
