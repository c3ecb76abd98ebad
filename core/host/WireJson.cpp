#include "core/host/WireJson.h"

#include "core/common/Errors.h"

#include <limits>

namespace Tollgard::Core::Host::WireJson {

namespace {

[[noreturn]] void Fail(std::string_view key, const char* expected)
{
    throw FormatError(QStringLiteral("The JSON value at '$.%1' could not be read: expected %2.")
                          .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                               QLatin1String(expected)));
}

const nlohmann::json* Find(const nlohmann::json& object, std::string_view key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::int64_t ReadInteger(const nlohmann::json& value, std::string_view key, std::int64_t min, std::int64_t max)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto v = value.get<std::int64_t>();
        if (v >= min && v <= max) {
            return v;
        }
    } else if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(max)) {
            return static_cast<std::int64_t>(v);
        }
    }
    Fail(key, "an integer within range");
}

double ReadDouble(const nlohmann::json& value, std::string_view key)
{
    if (!value.is_number()) {
        Fail(key, "a number");
    }
    return value.get<double>();
}

} // namespace

nlohmann::json ParseDocument(const QByteArray& utf8)
{
    try {
        return nlohmann::json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(QString::fromUtf8(e.what()));
    }
}

void Read(const nlohmann::json& object, std::string_view key, std::int32_t& out)
{
    if (const auto* v = Find(object, key)) {
        out = static_cast<std::int32_t>(ReadInteger(*v, key, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()));
    }
}

void Read(const nlohmann::json& object, std::string_view key, std::int64_t& out)
{
    if (const auto* v = Find(object, key)) {
        out = ReadInteger(*v, key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    }
}

void Read(const nlohmann::json& object, std::string_view key, double& out)
{
    if (const auto* v = Find(object, key)) {
        out = ReadDouble(*v, key);
    }
}

void Read(const nlohmann::json& object, std::string_view key, std::optional<QString>& out)
{
    if (const auto* v = Find(object, key)) {
        if (v->is_null()) {
            out.reset();
        } else if (v->is_string()) {
            out = QString::fromStdString(v->get<std::string>());
        } else {
            Fail(key, "a string or null");
        }
    }
}

void Read(const nlohmann::json& object, std::string_view key, std::optional<QList<double>>& out)
{
    if (const auto* v = Find(object, key)) {
        if (v->is_null()) {
            out.reset();
            return;
        }
        if (!v->is_array()) {
            Fail(key, "an array of numbers or null");
        }
        QList<double> list;
        list.reserve(static_cast<qsizetype>(v->size()));
        for (const auto& element : *v) {
            list.append(ReadDouble(element, key));
        }
        out = std::move(list);
    }
}

void RequireObject(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_object()) {
        throw FormatError(QStringLiteral("The JSON value could not be read as %1.")
                              .arg(QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size()))));
    }
}

} // namespace Tollgard::Core::Host::WireJson
