#include "core/common/Errors.h"
#include "core/json/ParsedJsonValue.h"
#include "core/proxmox/ProxmoxValueReaders.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Proxmox;

namespace {

// A parsed value from JSON text; nullptr stands for a missing member.
ParsedJsonValue Value(const char* json) { return json == nullptr ? ParsedJsonValue{} : ParseJsonValue(json); }

QList<ParsedJsonValue> Entries(const char* jsonArray)
{
    const ParsedJsonValue array = ParseJsonValue(jsonArray);
    return QList<ParsedJsonValue>(array.Items.begin(), array.Items.end());
}

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

} // namespace

TEST(ParsedJsonValueTest, NumbersKeepTheirSpelling)
{
    struct Case {
        const char* Json;
        std::optional<QString> Text;
    };
    const Case cases[] = {
        {"1.50", QStringLiteral("1.50")},
        {"1e3", QStringLiteral("1e3")},
        {"1E+03", QStringLiteral("1E+03")},
        {"-0", QStringLiteral("-0")},
        {"0", QStringLiteral("0")},
        {"-0.0", QStringLiteral("-0.0")},
        {"9223372036854775808", QStringLiteral("9223372036854775808")},
        {"18446744073709551615", QStringLiteral("18446744073709551615")},
        {"18446744073709551616", QStringLiteral("18446744073709551616")},
        {"-9223372036854775809", QStringLiteral("-9223372036854775809")},
        {"-9223372036854775808", QStringLiteral("-9223372036854775808")},
        {"100", QStringLiteral("100")},
        {"1e-400", QStringLiteral("1e-400")},
        {R"("100")", QStringLiteral("100")},
        {R"("")", QString()},
        {R"("caf\u00e9 \"q\"")", QStringLiteral("café \"q\"")},
        {"true", QStringLiteral("true")},
        {"false", QStringLiteral("false")},
        {R"({"a" : [1, 2.50, "x\ny"], "b": {}})", QStringLiteral(R"({"a":[1,2.50,"x\ny"],"b":{}})")},
        {"null", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json ? test.Json : "(missing)");
        EXPECT_EQ(FormatJsonScalar(Value(test.Json)), test.Text);
    }
}

TEST(ParsedJsonValueTest, ObjectsKeepMemberOrderAndDuplicates)
{
    const ParsedJsonValue value = ParseJsonValue(R"({"z":1,"a":2,"z":3})");
    ASSERT_EQ(value.Kind, JsonKind::Object);
    EXPECT_EQ(value.Keys, (std::vector<std::string>{"z", "a", "z"}));
    ASSERT_EQ(value.Items.size(), 3u);
    EXPECT_EQ(value.Items[2].Text, "3");
    EXPECT_THROW(ParseJsonValue("[1,2"), FormatError);
    EXPECT_THROW(ParseJsonValue(QByteArray(65, '[') + QByteArray(65, ']')), FormatError);
    EXPECT_NO_THROW(ParseJsonValue(QByteArray(64, '[') + QByteArray(64, ']')));
}

TEST(ProxmoxValueReadersTest, ExtractOptionalInt)
{
    struct Case {
        const char* Json;
        std::optional<int32_t> Expected;
    };
    const Case cases[] = {
        {R"("42")", 42},
        {"\" \\t42 \\n\"", 42},
        {R"("+7")", 7},
        {R"("-2147483648")", Int32Min},
        {R"("2147483648")", std::nullopt},
        {R"("99999999999")", std::nullopt},
        {R"("N/A")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("12.5")", std::nullopt},
        {R"("1 2")", std::nullopt},
        {R"("--1")", std::nullopt},
        {"7200", 7200},
        {"-0", 0},
        {"7200.0", 7200},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"0.5000001", 1},
        {"1e3", 1000},
        {"3e10", Int32Max},
        {"-3e10", Int32Min},
        {"99999999999", Int32Max},
        {"-99999999999", Int32Min},
        {"1e-400", 0},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"a":1})", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json ? test.Json : "(missing)");
        EXPECT_EQ(ExtractOptionalInt(Value(test.Json)), test.Expected);
    }
    // A number out of every range, as only a hand-made value can hold it.
    EXPECT_EQ(ExtractOptionalInt(ParsedJsonValue{JsonKind::Number, "1e400"}), Int32Max);
    EXPECT_EQ(ExtractOptionalInt(ParsedJsonValue{JsonKind::Number, "-1e400"}), Int32Min);
    EXPECT_EQ(ExtractOptionalInt(ParsedJsonValue{JsonKind::Number, "0x10"}), std::nullopt);
}

TEST(ProxmoxValueReadersTest, ExtractOptionalBool)
{
    struct Case {
        const char* Json;
        std::optional<bool> Expected;
    };
    const Case cases[] = {
        {"true", true},
        {"false", false},
        {"0", false},
        {"-0", false},
        {"1", true},
        {"2", true},
        {"-1", true},
        {"1.0", std::nullopt},
        {"0.5", std::nullopt},
        {"1e0", std::nullopt},
        {"4294967296", std::nullopt},
        {R"("true")", std::nullopt},
        {R"("1")", std::nullopt},
        {R"("0")", std::nullopt},
        {"null", std::nullopt},
        {"[]", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json ? test.Json : "(missing)");
        EXPECT_EQ(ExtractOptionalBool(Value(test.Json)), test.Expected);
    }
}

TEST(ProxmoxValueReadersTest, ParseLoad)
{
    const QList<ParsedJsonValue> loads = Entries(
        R"(["0.15", 0.15, null, "abc", "1,5", " 0.75 ", "-1e-2", true, "NaN", "1e400", ".5", "+1.", "1 000", "", 2])");
    struct Case {
        int32_t Index;
        std::optional<double> Expected;
    };
    const Case cases[] = {
        {0, 0.15},          {1, 0.15},          {2, std::nullopt}, {3, std::nullopt},  {4, std::nullopt},  {5, 0.75},
        {6, -0.01},         {7, std::nullopt},  {8, std::nullopt}, {9, std::nullopt},  {10, 0.5},          {11, 1.0},
        {12, std::nullopt}, {13, std::nullopt}, {14, 2.0},         {15, std::nullopt}, {-1, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Index);
        EXPECT_EQ(ParseLoad(loads, test.Index), test.Expected);
    }
    EXPECT_EQ(ParseLoad(Entries(R"(["0.52","0.58"])"), 2), std::nullopt);
    EXPECT_EQ(ParseLoad({}, 0), std::nullopt);
}

TEST(ProxmoxValueReadersTest, ReadConsolePortTakesANumberOrATextHoldingOne)
{
    struct Case {
        const char* Json;
        std::optional<int32_t> Expected;
    };
    const Case cases[] = {
        {R"("5900")", 5900},         {"5900", 5900},           {R"(" 5900 ")", 5900},   {R"("-1")", -1},
        {"5900.5", std::nullopt},    {"5900.0", std::nullopt}, {"5.9e3", std::nullopt}, {"2147483648", std::nullopt},
        {R"("59OO")", std::nullopt}, {"true", std::nullopt},   {"null", std::nullopt},  {"[5900]", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json ? test.Json : "(missing)");
        EXPECT_EQ(ReadConsolePort(Value(test.Json)), test.Expected);
    }
}

TEST(PrettyPrintJsonTest, IndentsTwoSpacesPerLevelAndKeepsNumbersAsReceived)
{
    const ParsedJsonValue value =
        ParseJsonValue(R"({"a":1.50,"b":[1,{"c":null,"d":-0}],"e":{},"f":[],"g":true,"h":1e3,"i":false})");
    EXPECT_EQ(PrettyPrintJson(value), QStringLiteral(R"({
  "a": 1.50,
  "b": [
    1,
    {
      "c": null,
      "d": -0
    }
  ],
  "e": {},
  "f": [],
  "g": true,
  "h": 1e3,
  "i": false
})"));
    EXPECT_EQ(PrettyPrintJson(ParseJsonValue("[]")), QStringLiteral("[]"));
    EXPECT_EQ(PrettyPrintJson(ParseJsonValue("9223372036854775808")), QStringLiteral("9223372036854775808"));
    EXPECT_EQ(PrettyPrintJson(ParseJsonValue("null")), QStringLiteral("null"));
    EXPECT_THROW(PrettyPrintJson(ParsedJsonValue{}), InvalidOperationError);
}

TEST(PrettyPrintJsonTest, EscapesEverythingOutsidePrintableAsciiAndHtmlSensitiveCharacters)
{
    struct Case {
        const char* Json;
        const char* Expected;
    };
    const Case cases[] = {
        {R"("<>&'\"+`")", R"("\u003C\u003E\u0026\u0027\u0022\u002B\u0060")"},
        {R"("Zoë")", R"("Zo\u00EB")"},
        {R"("日本")", R"("\u65E5\u672C")"},
        {R"("😀")", R"("\uD83D\uDE00")"},
        {R"("a\\b\n\r\t\b\f/")", R"("a\\b\n\r\t\b\f/")"},
        {R"("\u0001\u001f\u007f")", R"("\u0001\u001F\u007F")"},
        {R"("plain text, 100% ok; a=b (c) [d] {e} ~#$*")", R"("plain text, 100% ok; a=b (c) [d] {e} ~#$*")"},
        {R"({"k<é>":"v"})", "{\n  \"k\\u003C\\u00E9\\u003E\": \"v\"\n}"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json);
        EXPECT_EQ(PrettyPrintJson(ParseJsonValue(test.Json)), QString::fromUtf8(test.Expected));
    }
}
