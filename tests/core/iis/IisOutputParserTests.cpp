#include "core/iis/IisOutputParser.h"

#include "core/common/Errors.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Iis;

TEST(IisOutputParserTest, ReadsListingShapes)
{
    struct Case {
        const char* Name;
        QString Output;
        QList<IisSiteSummary> Expected;
    };
    const Case cases[] = {
        {"null", "null", {}},
        {"no sites", R"({"Pools":[{"Name":"DefaultAppPool","State":"Started"}]})", {}},
        {"null sites", R"({"Sites":null,"Pools":[]})", {}},
        {"sites with their pools",
         R"({"Sites":[{"Name":"Default Web Site","State":"Started","PhysicalPath":"%SystemDrive%\\inetpub\\wwwroot",)"
         R"("ApplicationPool":"DefaultAppPool","Bindings":"http *:80:, https *:443:"},)"
         R"({"Name":"intranet","State":"Stopped","PhysicalPath":"D:\\sites\\intranet",)"
         R"("ApplicationPool":"Intranet","Bindings":"http *:8080:intranet"}],)"
         R"("Pools":[{"Name":"Intranet","State":"Stopped"},{"Name":"DefaultAppPool","State":"Started"}]})",
         {{"Default Web Site", "Started", "%SystemDrive%\\inetpub\\wwwroot",
           "http *:80:, https *:443:", "DefaultAppPool", "Started"},
          {"intranet", "Stopped", "D:\\sites\\intranet", "http *:8080:intranet", "Intranet", "Stopped"}}},
        {"no pools",
         R"({"Sites":[{"Name":"a","State":"Started","ApplicationPool":"p"}]})",
         {{"a", "Started", "", "", "p", "Unknown"}}},
        {"pool lookups",
         R"({"Sites":[{"Name":"other-case","ApplicationPool":"pool"},{"Name":"missing","ApplicationPool":"gone"},)"
         R"({"Name":"none"},{"Name":"stateless","ApplicationPool":"NoState"},{"Name":"exact","ApplicationPool":"Pool"}],)"
         R"("Pools":[{"Name":"Pool","State":"Started"},{"State":"Stopped"},{"Name":"NoState"},null]})",
         {{"other-case", "Unknown", "", "", "pool", "Unknown"},
          {"missing", "Unknown", "", "", "gone", "Unknown"},
          {"none", "Unknown", "", "", "", "Unknown"},
          {"stateless", "Unknown", "", "", "NoState", "Unknown"},
          {"exact", "Unknown", "", "", "Pool", "Started"}}},
        {"empty site", R"({"Sites":[{}]})", {{"", "Unknown", "", "", "", "Unknown"}}},
        {"whitespace around the object", " \r\n{\"Sites\":[]}\r\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IisOutputParser::Parse(c.Output), c.Expected) << c.Name;
    }
}

TEST(IisOutputParserTest, AnythingButOneObjectFails)
{
    const char* cases[] = {
        "",
        "WARNING: module loaded\r\n",
        R"({"Sites":{"Name":"a"}})",
        R"({"Sites":[{"Name":1}]})",
        R"({"Sites":[],"Pools":"DefaultAppPool"})",
        R"([{"Name":"a"}])",
        R"({"Sites":[],"Pools":[{"Name":"p","State":"Started"},{"Name":"p","State":"Stopped"}]})",
    };
    for (const char* c : cases) {
        EXPECT_THROW(IisOutputParser::Parse(QString::fromUtf8(c)), FormatError) << c;
    }
}
