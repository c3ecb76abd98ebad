#include "core/console/ConsoleBridge.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Tollgard::Core::Console;
namespace Bridge = ConsoleBridge;
using Bridge::MessageType;

TEST(ConsoleBridgeTest, ReadsEachKindWithTheMembersItNeeds)
{
    struct Case {
        const char* text;
        MessageType type;
        QString payload;
        int columns = 0;
        int rows = 0;
        int size = 0;
        qint64 bytes = 0;
    };
    const Case cases[] = {
        {R"({"t":"ready"})", MessageType::Ready, {}},
        {R"({"t":"term-ready","extra":[1,2]})", MessageType::TerminalReady, {}},
        {R"({"t":"data","d":"ls -l\r"})", MessageType::Data, QStringLiteral("ls -l\r")},
        {R"({"t":"data","d":null})", MessageType::Data, QString()},
        {R"({"t":"data","d":"h\u00e9llo"})", MessageType::Data, QStringLiteral("h\u00e9llo")},
        {R"({"t":"resize","c":100,"r":30})", MessageType::Resize, {}, 100, 30},
        {R"({"t":"resize","c":-5,"r":2147483647})", MessageType::Resize, {}, -5, 2147483647},
        {R"({"t":"font","s":40})", MessageType::FontSize, {}, 0, 0, 40},
        {R"({"t":"close"})", MessageType::Close, {}},
        {R"({"t":"clip","d":"copied"})", MessageType::RemoteClipboard, QStringLiteral("copied")},
        {R"({"t":"paste-req"})", MessageType::PasteRequest, {}},
        {R"({"t":"ack","n":65536})", MessageType::Acknowledge, {}, 0, 0, 0, 65536},
    };
    for (const auto& c : cases) {
        const auto message = Bridge::Read(QString::fromUtf8(c.text));
        ASSERT_TRUE(message) << c.text;
        EXPECT_EQ(message->Type, c.type) << c.text;
        EXPECT_EQ(message->Payload, c.payload) << c.text;
        EXPECT_EQ(message->Columns, c.columns) << c.text;
        EXPECT_EQ(message->Rows, c.rows) << c.text;
        EXPECT_EQ(message->Size, c.size) << c.text;
        EXPECT_EQ(message->Bytes, c.bytes) << c.text;
    }
}

// Whatever the web page sends, a bad message is dropped, never a crash.
TEST(ConsoleBridgeTest, DropsMalformedMessages)
{
    const char* cases[] = {
        "",
        "not json",
        "[1,2]",
        "\"ready\"",
        R"({"type":"ready"})",
        R"({"t":"READY"})",
        R"({"t":"unknown"})",
        R"({"t":7})",
        R"({"t":"data"})",
        R"({"t":"data","d":5})",
        R"({"t":"resize","c":80})",
        R"({"t":"resize","c":"80","r":24})",
        R"({"t":"resize","c":80.5,"r":24})",
        R"({"t":"resize","c":2147483648,"r":24})",
        R"({"t":"font","s":1e300})",
        R"({"t":"font"})",
        R"({"t":"status"})",
        R"({"t":"status","d":"error","m":5})",
        R"({"t":"ack","n":-1})",
        R"({"t":"ready",})",
        "{\"t\":\"ready\"} trailing",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(Bridge::Read(QString::fromUtf8(text))) << text;
    }
}

TEST(ConsoleBridgeTest, StatusWordAndOptionalMessage)
{
    struct Case {
        const char* text;
        Bridge::StatusWord word;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {R"({"t":"status","d":"error","m":"refused"})", Bridge::StatusWord::Error, QStringLiteral("refused")},
        {R"({"t":"status","d":"error"})", Bridge::StatusWord::Error, std::nullopt},
        {R"({"t":"status","d":"error","m":null})", Bridge::StatusWord::Error, std::nullopt},
        {R"({"t":"status","d":"closed","m":"ignored"})", Bridge::StatusWord::Closed, std::nullopt},
        {R"({"t":"status","d":"Error"})", Bridge::StatusWord::Other, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = Bridge::Read(QString::fromUtf8(c.text));
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->Word, c.word) << c.text;
        EXPECT_EQ(read->Message, c.message) << c.text;
    }
}

TEST(ConsoleBridgeTest, DataFrameWrapsStandardBase64AndDecodesBack)
{
    const QByteArray bytes("\x00\xff\xfe h\xc3\xa9llo", 10);
    const QString frame = Bridge::DataFrame(bytes);
    const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
    EXPECT_EQ(object.value("t").toString(), "o");
    EXPECT_EQ(QByteArray::fromBase64(object.value("d").toString().toLatin1()), bytes);
    EXPECT_EQ(Bridge::DataFrame({}), R"({"t":"o","d":""})");

    EXPECT_EQ(Bridge::DecodeBytes(QStringLiteral("AP/+")), QByteArray("\x00\xff\xfe", 3));
    EXPECT_EQ(Bridge::DecodeBytes(QString()), QByteArray());
    for (const char* bad : {"A", "AP/+!", "AP-_", "\u00e9\u00e9\u00e9\u00e9"}) {
        EXPECT_FALSE(Bridge::DecodeBytes(QString::fromUtf8(bad))) << bad;
    }
}

TEST(ConsoleBridgeTest, FontSizeReplyClampsTheStoredSize)
{
    struct Case {
        std::optional<int32_t> stored;
        const char* reply;
    };
    const Case cases[] = {
        {std::nullopt, R"({"t":"f","s":14})"},
        {40, R"({"t":"f","s":32})"},
        {3, R"({"t":"f","s":8})"},
        {-7, R"({"t":"f","s":8})"},
        {8, R"({"t":"f","s":8})"},
        {32, R"({"t":"f","s":32})"},
        {17, R"({"t":"f","s":17})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bridge::FontSizeReply(c.stored), QString::fromLatin1(c.reply));
    }
    EXPECT_EQ(QString::fromLatin1(Bridge::FontSizeReplyPrefix).size() +
                  QString::fromLatin1(Bridge::FontSizeReplySuffix).size(),
              14);
}

TEST(ConsoleBridgeTest, JsonMessagesKeepMemberOrderAndEscapeStrings)
{
    Bridge::RdpStart start{QStringLiteral("host:3389"), QStringLiteral("ad\\min"), QStringLiteral("p\"w%1</script>"),
                           1280, 720};
    EXPECT_EQ(
        Bridge::StartRdp(start),
        R"({"t":"start","d":{"destination":"host:3389","username":"ad\\min","password":"p\"w%1</script>","width":1280,"height":720}})");
    start.Width.reset();
    EXPECT_EQ(Bridge::StartRdp(start),
              R"({"t":"start","d":{"destination":"host:3389","username":"ad\\min","password":"p\"w%1</script>"}})");
    EXPECT_EQ(Bridge::StartWithTicket(QStringLiteral("PVEVNC:1\n")), R"({"t":"start","d":"PVEVNC:1\n"})");
    EXPECT_EQ(Bridge::Paste(QStringLiteral("a\tb")), R"({"t":"paste","d":"a\tb"})");
    EXPECT_EQ(Bridge::Debug(QStringLiteral("x")), R"({"t":"debug","m":"[page] x"})");

    // Every message the page sends is one the client can parse.
    for (const char* command : {Bridge::Commands::CtrlAltDelVnc, Bridge::Commands::CtrlAltDelRdp,
                                Bridge::Commands::ToggleZoom, Bridge::Commands::RightClick, Bridge::Commands::LeftClick,
                                Bridge::Commands::SessionClosed, Bridge::Commands::Restart}) {
        EXPECT_TRUE(QJsonDocument::fromJson(command).isObject()) << command;
    }
}
