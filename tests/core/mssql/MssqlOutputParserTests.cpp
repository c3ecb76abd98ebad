#include "core/mssql/MssqlOutputParser.h"

#include "core/common/Errors.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Mssql;

TEST(MssqlOutputParserTest, ReadsListingShapes)
{
    struct Case {
        const char* Name;
        QString Output;
        QList<MssqlDatabaseSummary> Expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"no bracket", "Sqlcmd: Error: Microsoft ODBC Driver 17 for SQL Server : Login timeout expired.", {}},
        {"empty array", "[]", {}},
        {"null", "[null]", {}},
        {"single object without brackets", R"({"DatabaseName":"master","State":"ONLINE","SizeMb":6.5})", {}},
        {"array with text around",
         "Changed database context to 'master'.\r\n"
         R"([{"DatabaseName":"master","State":"ONLINE","SizeMb":6.5},)"
         R"({"DatabaseName":"Sales DB","State":"RESTORING","SizeMb":1024},)"
         R"({"DatabaseName":"Archive","State":"OFFLINE","SizeMb":1.5}])"
         "\r\n(3 rows affected)\r\n",
         {{"master", "ONLINE", 6.5}, {"Sales DB", "RESTORING", 1024}, {"Archive", "OFFLINE", 1.5}}},
        {"missing members",
         R"([{}, {"DatabaseName":null,"State":null,"SizeMb":2}])",
         {{"", "UNKNOWN", 0}, {"", "UNKNOWN", 2}}},
        {"closing bracket first", "] and then [", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MssqlOutputParser::Parse(c.Output), c.Expected) << c.Name;
    }
}

TEST(MssqlOutputParserTest, UnreadableJsonFails)
{
    const char* cases[] = {
        R"([{"DatabaseName":"a","SizeMb":"12"}])",
        R"([{"DatabaseName":"a","State":1}])",
        R"([{"DatabaseName":"a","SizeMb":null}])",
        (R"({"DatabaseName":"a"})"
         "\r\n[1]"),
        "Msg 208, Level 16 [table] invalid\r\n[{\"DatabaseName\":\"a\"}]",
        "[{\"DatabaseName\":\"a\"}]\r\n(see [docs])",
    };
    for (const char* c : cases) {
        EXPECT_THROW(MssqlOutputParser::Parse(QString::fromUtf8(c)), FormatError) << c;
    }
}
