#include "core/common/Json.h"

#include <QMap>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace Tollgard::Core;

namespace {

enum class Colour : std::int32_t { Red = 0, Green = 1 };

struct Inner {
    std::int32_t Count = 0;
    bool operator==(const Inner&) const = default;
};

struct Sample {
    QUuid Id;
    QString Name;
    std::optional<QString> Note;
    bool Flag = true;
    std::int32_t Number = 10;
    std::int64_t Big = 0;
    Colour Shade{};
    QByteArray Bytes;
    QList<Inner> Items;
    QMap<QUuid, QString> Pins;
    std::optional<Inner> Extra;
    bool operator==(const Sample&) const = default;
};

auto JsonFields(Json::Tag<Inner>) { return std::tuple{Json::Required("Count", &Inner::Count)}; }

auto JsonFields(Json::Tag<Sample>)
{
    using S = Sample;
    return std::tuple{
        Json::Required("Id", &S::Id),       Json::Required("Name", &S::Name),     Json::Optional("Note", &S::Note),
        Json::Optional("Flag", &S::Flag),   Json::Optional("Number", &S::Number), Json::Optional("Big", &S::Big),
        Json::Optional("Shade", &S::Shade), Json::Optional("Bytes", &S::Bytes),   Json::Optional("Items", &S::Items),
        Json::Optional("Pins", &S::Pins),   Json::Optional("Extra", &S::Extra)};
}

const QUuid kId = QUuid::fromString(QStringLiteral("0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab"));

QString ErrorOf(const char* text)
{
    try {
        (void)Json::FromJsonText<Sample>(QByteArrayView(text));
    } catch (const FormatError& error) {
        return error.Message();
    }
    return {};
}

} // namespace

TEST(Json, WritesEveryMemberInOrderCompactlyWithNullForAbsent)
{
    Sample sample{.Id = kId, .Name = QStringLiteral("n")};
    sample.Bytes = QByteArray("AB");
    sample.Items = {Inner{3}};
    sample.Pins.insert(kId, QStringLiteral("fp"));
    EXPECT_EQ(Json::ToJsonText(sample),
              R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Note":null,"Flag":true,"Number":10,)"
              R"("Big":0,"Shade":0,"Bytes":"QUI=","Items":[{"Count":3}],)"
              R"("Pins":{"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab":"fp"},"Extra":null})");
}

TEST(Json, RoundTripKeepsEveryValue)
{
    Sample sample{.Id = kId,
                  .Name = QStringLiteral("qu\"ote \\ back / ünï 漢字 😀 \t\n\x01"),
                  .Note = QString(),
                  .Flag = false,
                  .Number = -2147483647 - 1,
                  .Big = INT64_MAX,
                  .Shade = static_cast<Colour>(2147483647),
                  .Bytes = QByteArray("\x00\xff\x10", 3),
                  .Items = {Inner{1}, Inner{2}},
                  .Extra = Inner{7}};
    sample.Pins.insert(QUuid::createUuid(), QStringLiteral("a"));
    sample.Pins.insert(QUuid::createUuid(), QString());
    const auto text = Json::ToJsonText(sample);
    EXPECT_EQ(Json::FromJsonText<Sample>(text), sample);
    EXPECT_EQ(Json::FromJson<Sample>(Json::ToJson(sample)), sample);
}

TEST(Json, MissingOptionalMembersReadAsZeroValuesNotConstructionDefaults)
{
    const auto sample = Json::FromJsonText<Sample>(
        QByteArrayView(R"({"Id":"0B7E0B1B-AAAA-4BBB-8CCC-1234567890AB","Name":"","Items":null,"Pins":null})"));
    EXPECT_EQ(sample.Id, kId);
    EXPECT_FALSE(sample.Flag);
    EXPECT_EQ(sample.Number, 0);
    EXPECT_FALSE(sample.Note.has_value());
    EXPECT_TRUE(sample.Bytes.isEmpty());
    EXPECT_TRUE(sample.Items.isEmpty());
    EXPECT_TRUE(sample.Pins.isEmpty());
    EXPECT_FALSE(sample.Extra.has_value());
}

TEST(Json, ReadsExtraKeysAndAnyOrder)
{
    const auto sample = Json::FromJsonText<Sample>(QByteArrayView(
        R"({"Unknown":{"deep":[1,2,{"x":null}]},"Name":"n","Flag":true,"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","name":5})"));
    EXPECT_EQ(sample.Name, QStringLiteral("n"));
    EXPECT_TRUE(sample.Flag);
}

TEST(Json, RefusesValuesOfTheWrongForm)
{
    struct Case {
        const char* Json;
        const char* Member; // what the message must name
    };
    const Case cases[] = {
        {R"({"Name":"n"})", "\"Id\" is missing"},
        {R"({"id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n"})", "\"Id\" is missing"},
        {R"({"Id":"{0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab}","Name":"n"})", "\"Id\" is not a GUID"},
        {R"({"Id":"0b7e0b1baaaa4bbb8ccc1234567890ab","Name":"n"})", "\"Id\" is not a GUID"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890a","Name":"n"})", "\"Id\" is not a GUID"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ag","Name":"n"})", "\"Id\" is not a GUID"},
        {R"({"Id":"0b7e0b1b+aaaa-4bbb-8ccc-1234567890ab","Name":"n"})", "\"Id\" is not a GUID"},
        {R"({"Id":5,"Name":"n"})", "\"Id\" is not a GUID"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":null})", "\"Name\" is not a string"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":7})", "\"Name\" is not a string"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Flag":1})", "\"Flag\" is not true or false"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Flag":null})", "\"Flag\" is not true"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Flag":"true"})", "\"Flag\" is not true"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":2147483648})",
         "\"Number\" is out of range"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":-2147483649})",
         "\"Number\" is out of range"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":18446744073709551615})",
         "\"Number\" is out of range"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":1.5})", "\"Number\" is not an integer"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":1.0})", "\"Number\" is not an integer"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":1e2})", "\"Number\" is not an integer"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":"5"})", "\"Number\" is not an integer"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Big":9223372036854775808})",
         "\"Big\" is out of range"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Shade":2147483648})", "\"Shade\" is out of range"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Shade":0.5})", "\"Shade\" is not an integer"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Shade":"Red"})", "\"Shade\" is not an integer"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Bytes":"QUI"})", "\"Bytes\" is not valid Base64"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Bytes":"QU=I"})", "\"Bytes\" is not valid Base64"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Bytes":"QUI_"})", "\"Bytes\" is not valid Base64"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Bytes":"Q UJ"})", "\"Bytes\" is not valid Base64"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Bytes":null})", "\"Bytes\" is not Base64 text"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Items":{}})", "\"Items\" is not an array"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Items":[{"Count":1},{}]})",
         "\"Items[1].Count\" is missing"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Pins":{"x":"fp"}})",
         "\"Pins\" has a key that is not a GUID"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Pins":{"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab":1}})",
         "\"Pins.0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab\" is not a string"},
        {R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Extra":[]})", "\"Extra\" is not an object"},
        {R"([])", "The JSON value is not an object"},
        {R"(null)", "The JSON value is not an object"},
    };
    for (const auto& c : cases) {
        const auto message = ErrorOf(c.Json);
        EXPECT_TRUE(message.contains(QLatin1String(c.Member))) << c.Json << " gave: " << message.toStdString();
    }
}

TEST(Json, ReadsIntegersAtTheirLimits)
{
    const auto sample = Json::FromJsonText<Sample>(QByteArrayView(
        R"({"Id":"0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab","Name":"n","Number":-2147483648,"Big":-9223372036854775808,"Shade":-7})"));
    EXPECT_EQ(sample.Number, INT32_MIN);
    EXPECT_EQ(sample.Big, INT64_MIN);
    EXPECT_EQ(static_cast<std::int32_t>(sample.Shade), -7);
}

TEST(Json, MalformedTextIsAFormatErrorThatQuotesNothing)
{
    const char* texts[] = {"",
                           " ",
                           "{",
                           R"({"Id":"secret-text)",
                           "[1,]",
                           "{} {}",
                           "{\"a\":\"\xff\"}",
                           "{\"a\":\"\\ud800\"}",
                           "// comment\n{}",
                           "NaN",
                           "1E400",
                           "[-1e99999]"};
    for (const char* text : texts) {
        try {
            (void)Json::Parse(QByteArrayView(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const FormatError& error) {
            EXPECT_FALSE(error.Message().contains(QLatin1String("secret"))) << error.what();
        }
    }
}

TEST(Json, Base64AndGuidForms)
{
    EXPECT_EQ(Json::DecodeBase64(""), QByteArray());
    EXPECT_EQ(Json::DecodeBase64("QQ=="), QByteArray("A"));
    EXPECT_FALSE(Json::DecodeBase64("===="));
    EXPECT_FALSE(Json::DecodeBase64("QQ==QQ=="));
    EXPECT_EQ(Json::ParseGuid("0B7E0B1B-AAAA-4BBB-8CCC-1234567890AB"), kId);
    EXPECT_EQ(Json::GuidText(kId), "0b7e0b1b-aaaa-4bbb-8ccc-1234567890ab");
    EXPECT_EQ(Json::ToJsonText(QUuid()), "\"00000000-0000-0000-0000-000000000000\"");
}
