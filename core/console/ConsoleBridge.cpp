#include "core/console/ConsoleBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tollgard::Core::Console::ConsoleBridge {

namespace {

struct KnownType {
    QLatin1StringView Text;
    MessageType Type;
};

constexpr KnownType KnownTypes[] = {
    {QLatin1StringView("ready"), MessageType::Ready},
    {QLatin1StringView("term-ready"), MessageType::TerminalReady},
    {QLatin1StringView("data"), MessageType::Data},
    {QLatin1StringView("resize"), MessageType::Resize},
    {QLatin1StringView("font"), MessageType::FontSize},
    {QLatin1StringView("close"), MessageType::Close},
    {QLatin1StringView("status"), MessageType::Status},
    {QLatin1StringView("clip"), MessageType::RemoteClipboard},
    {QLatin1StringView("paste-req"), MessageType::PasteRequest},
    {QLatin1StringView("ack"), MessageType::Acknowledge},
};

// A whole number that fits the range; JSON numbers arrive as doubles.
template<typename Integer>
std::optional<Integer> ReadInteger(const QJsonObject& root, QLatin1StringView name)
{
    const QJsonValue value = root.value(name);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number ||
        number < static_cast<double>(std::numeric_limits<Integer>::min()) ||
        number > static_cast<double>(std::numeric_limits<Integer>::max())) {
        return std::nullopt;
    }
    return static_cast<Integer>(number);
}

// A string member; JSON null reads as the empty text.
std::optional<QString> ReadText(const QJsonObject& root, QLatin1StringView name)
{
    const QJsonValue value = root.value(name);
    if (value.isString()) {
        return value.toString();
    }
    if (value.isNull()) {
        return QString();
    }
    return std::nullopt;
}

QString JsonString(const QString& text)
{
    const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // ["..."] -> "..."
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}

QString TypedText(const char* type, const char* member, const QString& text)
{
    return QStringLiteral("{\"t\":\"%1\",\"%2\":%3}")
        .arg(QLatin1StringView(type), QLatin1StringView(member), JsonString(text));
}

} // namespace

std::optional<MessageType> TypeOf(const QString& type)
{
    const auto* known = std::find_if(std::begin(KnownTypes), std::end(KnownTypes),
                                     [&](const KnownType& candidate) { return type == candidate.Text; });
    if (known == std::end(KnownTypes)) {
        return std::nullopt;
    }
    return known->Type;
}

std::optional<ClientMessage> Read(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue typeValue = root.value(QLatin1StringView("t"));
    if (!typeValue.isString()) {
        return std::nullopt;
    }
    const std::optional<MessageType> known = TypeOf(typeValue.toString());
    if (!known) {
        return std::nullopt;
    }

    ClientMessage message;
    message.Type = *known;
    switch (message.Type) {
    case MessageType::Data:
    case MessageType::RemoteClipboard: {
        auto payload = ReadText(root, QLatin1StringView("d"));
        if (!payload) {
            return std::nullopt;
        }
        message.Payload = *payload;
        break;
    }
    case MessageType::Resize: {
        const auto columns = ReadInteger<int32_t>(root, QLatin1StringView("c"));
        const auto rows = ReadInteger<int32_t>(root, QLatin1StringView("r"));
        if (!columns || !rows) {
            return std::nullopt;
        }
        message.Columns = *columns;
        message.Rows = *rows;
        break;
    }
    case MessageType::FontSize: {
        const auto size = ReadInteger<int32_t>(root, QLatin1StringView("s"));
        if (!size) {
            return std::nullopt;
        }
        message.Size = *size;
        break;
    }
    case MessageType::Status: {
        const QJsonValue word = root.value(QLatin1StringView("d"));
        if (!word.isString()) {
            return std::nullopt;
        }
        if (word.toString() == QLatin1StringView("error")) {
            message.Word = StatusWord::Error;
            const QJsonValue detail = root.value(QLatin1StringView("m"));
            if (detail.isString()) {
                message.Message = detail.toString();
            } else if (!detail.isNull() && !detail.isUndefined()) {
                return std::nullopt;
            }
        } else if (word.toString() == QLatin1StringView("closed")) {
            message.Word = StatusWord::Closed;
        }
        break;
    }
    case MessageType::Acknowledge: {
        const auto bytes = ReadInteger<int64_t>(root, QLatin1StringView("n"));
        if (!bytes || *bytes < 0) {
            return std::nullopt;
        }
        message.Bytes = *bytes;
        break;
    }
    case MessageType::Ready:
    case MessageType::TerminalReady:
    case MessageType::Close:
    case MessageType::PasteRequest:
        break;
    }
    return message;
}

std::optional<QByteArray> DecodeBytes(const QString& base64)
{
    // Qt accepts a missing padding; the clients always pad.
    if (base64.size() % 4 != 0) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    // toLatin1 maps what is not Latin-1 to '?', which the strict decoder refuses.
    return *decoded;
}

QString DataFrame(const QByteArray& bytes)
{
    const QByteArray base64 = bytes.toBase64();
    QString frame;
    frame.reserve(base64.size() + 32);
    frame += QLatin1StringView(DataFramePrefix);
    frame += QLatin1StringView(base64);
    frame += QLatin1StringView(DataFrameSuffix);
    return frame;
}

int ClampFontSize(std::optional<int32_t> stored)
{
    return std::clamp<int32_t>(stored.value_or(DefaultFontSize), MinimumFontSize, MaximumFontSize);
}

QString FontSizeReply(std::optional<int32_t> stored)
{
    return QLatin1StringView(FontSizeReplyPrefix) + QString::number(ClampFontSize(stored)) +
           QLatin1StringView(FontSizeReplySuffix);
}

QString StartWithTicket(const QString& ticket) { return TypedText(StartType, "d", ticket); }

QString StartRdp(const RdpStart& start)
{
    QString object = QStringLiteral("{\"destination\":%1,\"username\":%2,\"password\":%3")
                         .arg(JsonString(start.Destination), JsonString(start.UserName), JsonString(start.Password));
    if (start.Width && start.Height) {
        object += QStringLiteral(",\"width\":%1,\"height\":%2").arg(*start.Width).arg(*start.Height);
    }
    object += QLatin1Char('}');
    return QStringLiteral("{\"t\":\"%1\",\"d\":%2}").arg(QLatin1StringView(StartType), object);
}

QString Paste(const QString& text) { return TypedText(PasteType, "d", text); }

QString Debug(const QString& line) { return TypedText(DebugType, "m", QLatin1StringView(DebugPrefix) + line); }

} // namespace Tollgard::Core::Console::ConsoleBridge
