#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The string messages between a console page and the web client it hosts.
// Every message either way is a compact JSON object whose "t" member names its
// kind; the web clients in app/web speak the same texts. Data frames are made
// by joining fixed texts around the Base64 text, so a chunk of any size costs
// no JSON serialisation.
namespace Tollgard::Core::Console::ConsoleBridge {

// Page to client.
inline constexpr const char* DataFramePrefix = "{\"t\":\"o\",\"d\":\"";
inline constexpr const char* DataFrameSuffix = "\"}";
inline constexpr const char* FontSizeReplyPrefix = "{\"t\":\"f\",\"s\":";
inline constexpr const char* FontSizeReplySuffix = "}";
inline constexpr const char* StartType = "start";
inline constexpr const char* PasteType = "paste";
inline constexpr const char* DebugType = "debug";
inline constexpr const char* DebugPrefix = "[page] ";

namespace Commands {
inline constexpr const char* CtrlAltDelVnc = "{\"t\":\"cad\"}";
inline constexpr const char* CtrlAltDelRdp = "{\"t\":\"cad-rdp\"}";
inline constexpr const char* ToggleZoom = "{\"t\":\"zoom\"}";
inline constexpr const char* RightClick = "{\"t\":\"rclick\"}";
inline constexpr const char* LeftClick = "{\"t\":\"lclick\"}";
inline constexpr const char* SessionClosed = "{\"t\":\"closed\"}";
// The graphical clients (VNC, RDP) start once per Start: on this they drop
// what they ran before, without a word about it, and say Ready again.
inline constexpr const char* Restart = "{\"t\":\"restart\"}";
} // namespace Commands

// Evaluated in a terminal page's web view; the client reports the new size back.
inline constexpr const char* ZoomInScript = "window.tollgardZoom && window.tollgardZoom(1)";
inline constexpr const char* ZoomOutScript = "window.tollgardZoom && window.tollgardZoom(-1)";

// The preference shared by the terminal pages.
inline constexpr const char* TerminalFontSizeKey = "TerminalFontSize";
inline constexpr int DefaultFontSize = 14;
inline constexpr int MinimumFontSize = 8;
inline constexpr int MaximumFontSize = 32;

// Client to page.
enum class MessageType : int32_t {
    Ready,
    TerminalReady,
    Data,
    Resize,
    FontSize,
    Close,
    Status,
    RemoteClipboard,
    PasteRequest,
    // The terminal client has drawn this many bytes of earlier data frames
    // (flow control: reading from the peer pauses while too much is unseen).
    Acknowledge,
};

enum class StatusWord : int32_t { Other, Error, Closed };

// One message from the client, with the members its kind needs.
struct ClientMessage {
    MessageType Type = MessageType::Ready;
    // Data and RemoteClipboard (JSON null reads as empty).
    QString Payload;
    // Resize.
    int32_t Columns = 0;
    int32_t Rows = 0;
    // FontSize.
    int32_t Size = 0;
    // Status: the word and, for the error word, the optional message.
    StatusWord Word = StatusWord::Other;
    std::optional<QString> Message;
    // Acknowledge.
    int64_t Bytes = 0;
};

// Reads one message from the client. Nothing for an empty text, text that is
// not a JSON object, an unknown kind, or a member that is missing, of the
// wrong type or out of range: such a message is dropped and changes nothing.
std::optional<ClientMessage> Read(const QString& text);
// The kind a client type text names; nothing for one no client sends.
std::optional<MessageType> TypeOf(const QString& type);

// The bytes of a Data payload of the binary consoles (VNC, RDP); nothing when
// it is not strict standard Base64.
std::optional<QByteArray> DecodeBytes(const QString& base64);

QString DataFrame(const QByteArray& bytes);
// The stored size (none: the default) clamped to what the client can show.
int ClampFontSize(std::optional<int32_t> stored);
QString FontSizeReply(std::optional<int32_t> stored);
// Start for the VNC consoles: the console ticket.
QString StartWithTicket(const QString& ticket);
struct RdpStart {
    QString Destination;
    QString UserName;
    QString Password;
    std::optional<int32_t> Width;
    std::optional<int32_t> Height;
};
// Start for the RDP client; width and height only when both are given.
QString StartRdp(const RdpStart& start);
QString Paste(const QString& text);
QString Debug(const QString& line);

} // namespace Tollgard::Core::Console::ConsoleBridge
