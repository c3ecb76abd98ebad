#pragma once

#include "core/common/Json.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

namespace Tollgard::Core::Iis {

// One IIS web site with the state of its application pool.
struct IisSiteSummary {
    QString Name;
    QString State;
    QString PhysicalPath;
    QString Bindings;
    QString AppPoolName;
    QString AppPoolState;

    bool operator==(const IisSiteSummary&) const = default;
};

// One site as the listing script prints it; Bindings are already joined into
// one text, ApplicationPool names the site's pool.
struct IisSiteRaw {
    std::optional<QString> Name;
    std::optional<QString> State;
    std::optional<QString> PhysicalPath;
    std::optional<QString> ApplicationPool;
    std::optional<QString> Bindings;

    bool operator==(const IisSiteRaw&) const = default;
};

struct IisAppPoolRaw {
    std::optional<QString> Name;
    std::optional<QString> State;

    bool operator==(const IisAppPoolRaw&) const = default;
};

// The one JSON object the listing script prints.
struct IisCollectionRaw {
    std::optional<QList<std::optional<IisSiteRaw>>> Sites;
    std::optional<QList<std::optional<IisAppPoolRaw>>> Pools;

    bool operator==(const IisCollectionRaw&) const = default;
};

inline auto JsonFields(Json::Tag<IisSiteRaw>)
{
    using R = IisSiteRaw;
    return std::tuple{Json::Optional("Name", &R::Name), Json::Optional("State", &R::State),
                      Json::Optional("PhysicalPath", &R::PhysicalPath),
                      Json::Optional("ApplicationPool", &R::ApplicationPool), Json::Optional("Bindings", &R::Bindings)};
}

inline auto JsonFields(Json::Tag<IisAppPoolRaw>)
{
    using R = IisAppPoolRaw;
    return std::tuple{Json::Optional("Name", &R::Name), Json::Optional("State", &R::State)};
}

inline auto JsonFields(Json::Tag<IisCollectionRaw>)
{
    using R = IisCollectionRaw;
    return std::tuple{Json::Optional("Sites", &R::Sites), Json::Optional("Pools", &R::Pools)};
}

} // namespace Tollgard::Core::Iis
