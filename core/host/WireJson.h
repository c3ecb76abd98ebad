#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

// Strict reading of the JSON that Windows hosts print, with the rules the
// wire records share: exactly one JSON value in the whole text (white space
// around it only), keys matched case-sensitively, unknown keys ignored, an
// absent key keeping the member's default, numbers only as JSON numbers,
// integers without fraction or exponent and within range, null only where a
// member may be absent. Every violation raises FormatError with the reader's
// message.
namespace Tollgard::Core::Host::WireJson {

nlohmann::json ParseDocument(const QByteArray& utf8);

// Object members; each leaves `out` unchanged when the key is absent.
void Read(const nlohmann::json& object, std::string_view key, std::int32_t& out);
void Read(const nlohmann::json& object, std::string_view key, std::int64_t& out);
void Read(const nlohmann::json& object, std::string_view key, double& out);
void Read(const nlohmann::json& object, std::string_view key, std::optional<QString>& out);
void Read(const nlohmann::json& object, std::string_view key, std::optional<QList<double>>& out);

// Raises unless the value is an object.
void RequireObject(const nlohmann::json& value, std::string_view what);

} // namespace Tollgard::Core::Host::WireJson
