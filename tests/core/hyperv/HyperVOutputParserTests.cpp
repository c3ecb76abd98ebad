#include "core/hyperv/HyperVOutputParser.h"

#include "core/common/Errors.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::HyperV;

namespace {

// ConvertTo-Json of two machines, as PowerShell 5.1 indents it.
const QString TwoMachines = QStringLiteral("[\r\n"
                                           "    {\r\n"
                                           "        \"Id\":  \"2d3f1c0e-5b7a-4c1d-9e8f-0a1b2c3d4e5f\",\r\n"
                                           "        \"Name\":  \"dc01 [prod]\",\r\n"
                                           "        \"State\":  \"Running\",\r\n"
                                           "        \"CpuUsagePercent\":  3,\r\n"
                                           "        \"MemoryAssignedBytes\":  4294967296,\r\n"
                                           "        \"UptimeSeconds\":  1047600\r\n"
                                           "    },\r\n"
                                           "    {\r\n"
                                           "        \"Id\":  \"7c6b5a49-3827-4160-9f8e-7d6c5b4a3928\",\r\n"
                                           "        \"Name\":  \"build {temp}\",\r\n"
                                           "        \"State\":  \"Off\",\r\n"
                                           "        \"CpuUsagePercent\":  0,\r\n"
                                           "        \"MemoryAssignedBytes\":  0,\r\n"
                                           "        \"UptimeSeconds\":  0\r\n"
                                           "    }\r\n"
                                           "]\r\n");

const HyperVVmSummary Dc01{
    QStringLiteral("2d3f1c0e-5b7a-4c1d-9e8f-0a1b2c3d4e5f"), "dc01 [prod]", "Running", 3, 4294967296, 1047600};
const HyperVVmSummary Build{QStringLiteral("7c6b5a49-3827-4160-9f8e-7d6c5b4a3928"), "build {temp}", "Off", 0, 0, 0};

const char* OneMachine = R"({"Id":"2d3f1c0e-5b7a-4c1d-9e8f-0a1b2c3d4e5f","Name":"dc01 [prod]","State":"Running",)"
                         R"("CpuUsagePercent":3,"MemoryAssignedBytes":4294967296,"UptimeSeconds":1047600})";

} // namespace

TEST(HyperVOutputParserTest, ReadsListingShapes)
{
    struct Case {
        const char* Name;
        QString Output;
        QList<HyperVVmSummary> Expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"blank", " \r\n\t", {}},
        {"error text without JSON", "Get-VM : Hyper-V was unable to find a virtual machine\r\n", {}},
        {"empty array", "[]", {}},
        {"null element", "[null]", {}},
        {"array", TwoMachines, {Dc01, Build}},
        {"array between warnings",
         "WARNING: The VM list may be incomplete.\r\n" + TwoMachines + "WARNING: done\r\n",
         {Dc01, Build}},
        {"single object", OneMachine, {Dc01}},
        {"single object between warnings",
         QStringLiteral("WARNING: The Hyper-V module is deprecated.\r\n%1\r\nWARNING: done\r\n").arg(OneMachine),
         {Dc01}},
        {"empty object", "{}", {HyperVVmSummary{std::nullopt, "", "Unknown", 0, 0, 0}}},
        {"object with missing members", R"({"Extra":true})", {HyperVVmSummary{std::nullopt, "", "Unknown", 0, 0, 0}}},
        {"nulls for texts",
         R"([{"Id":null,"Name":null,"State":null,"CpuUsagePercent":12.5}])",
         {HyperVVmSummary{std::nullopt, "", "Unknown", 12.5, 0, 0}}},
        {"closing bracket before opening one", "] then [", {}},
        {"closing brace before opening one", "} then {", {}},
        {"array never closed", "[{\"Name\":\"a\"}", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HyperVOutputParser::Parse(c.Output), c.Expected) << c.Name;
    }
}

TEST(HyperVOutputParserTest, UnreadableJsonFails)
{
    const char* cases[] = {
        R"({"Name":"a","State":2})",                                 // state as a number
        R"({"Name":"a","MemoryAssignedBytes":1.5})",                 // fractional byte count
        R"({"Name":"a","UptimeSeconds":"10"})",                      // number as a string
        R"({"Name":"a","CpuUsagePercent":null})",                    // null number
        R"({"Name":"a","MemoryAssignedBytes":9223372036854775808})", // beyond int64
        R"(["a"])",                                                  // element not an object
        "WARNING: [x] before an object\r\n{\"Name\":\"a\"}",         // bracket in a warning: array path
        "{\"Name\":\"a\"}\r\nWARNING: trailing }",                   // brace after the JSON widens the cut
    };
    for (const char* c : cases) {
        EXPECT_THROW(HyperVOutputParser::Parse(QString::fromUtf8(c)), FormatError) << c;
    }
}

TEST(HyperVOutputParserTest, RunningNamesKeepTheirSurroundingSpaces)
{
    EXPECT_EQ(HyperVOutputParser::ParseNames(u"[\"  padded vm \",\"B\u00FCro\"]\r\n"),
              (QStringList{QStringLiteral("  padded vm "), QString::fromUtf8("B\u00FCro")}));
    EXPECT_EQ(HyperVOutputParser::ParseNames(u"[\"one\",null,\"\"]"), QStringList{QStringLiteral("one")});
    for (const char16_t* nothing : {u"", u"[]", u"null", u"Get-VM : not recognized", u"[1,2]", u"[\"a\""}) {
        EXPECT_TRUE(HyperVOutputParser::ParseNames(nothing).isEmpty()) << QString::fromUtf16(nothing).toStdString();
    }
}
