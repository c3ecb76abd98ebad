#include "app/pages/settings/LicencesViewModel.h"
#include "tests/support/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::LicencesViewModel;

// Every component's texts are in the build, and the licences that ask for
// their full text to travel with the program have it: the LGPL ones the LGPL
// and the GPL it builds on, noVNC the MPL, the Apache ones the Apache licence.
TEST(LicencesPageTest, EveryComponentShipsItsTexts)
{
    const auto& components = LicencesViewModel::AllComponents();
    ASSERT_EQ(components.size(), 15);
    for (const auto& component : components) {
        SCOPED_TRACE(component.Name.toStdString());
        for (const auto& path : component.TextFiles) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_GT(file.size(), 200) << path.toStdString();
        }
    }
    struct Case {
        const char* component;
        QStringList mustHold;
    };
    const Case cases[] = {
        {"Qt 6", {"GNU LESSER GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007", "GNU GENERAL PUBLIC LICENSE"}},
        {"libssh", {"GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1, February 1999"}},
        {"noVNC", {"noVNC is Copyright", "Mozilla Public License Version 2.0"}},
        {"OpenSSL", {"Apache License", "Version 2.0, January 2004"}},
        {"IronRDP web client", {"MIT OR Apache-2.0", "Apache License"}},
        {"xterm.js", {"Permission is hereby granted", "@xterm/addon-fit", "@xterm/addon-webgl"}},
        {"Inter", {"OFL-1.1"}},
        {"libcurl", {"Daniel Stenberg"}},
        {"libxcrypt", {"libxcrypt", "Version 2.1, February 1999"}},
    };
    for (const auto& c : cases) {
        const auto found = std::find_if(components.cbegin(), components.cend(),
                                        [&](const auto& component) { return component.Name == c.component; });
        ASSERT_NE(found, components.cend()) << c.component;
        const QString text = LicencesViewModel::LicenceText(*found);
        for (const auto& needle : c.mustHold) {
            EXPECT_TRUE(text.contains(needle)) << c.component << ": " << needle.toStdString();
        }
    }
}

// One component's texts at a time; its button again hides them.
TEST(LicencesPageTest, ShowsOneTextAtATime)
{
    LicencesViewModel page;
    EXPECT_EQ(page.Components()->Count(), 15);
    EXPECT_EQ(page.Components()->Rows().at(4).value(QStringLiteral("name")).toString(), QStringLiteral("libssh"));
    EXPECT_EQ(page.Components()->Rows().at(4).value(QStringLiteral("licence")).toString(), QStringLiteral("LGPL-2.1"));
    EXPECT_EQ(page.ShownIndex(), -1);
    page.toggleText(4);
    EXPECT_EQ(page.ShownIndex(), 4);
    EXPECT_TRUE(page.ShownText().startsWith(QStringLiteral("── libssh.txt ──")));
    page.toggleText(11);
    EXPECT_EQ(page.ShownIndex(), 11);
    EXPECT_TRUE(page.ShownText().contains(QStringLiteral("noVNC")));
    page.toggleText(11);
    EXPECT_EQ(page.ShownIndex(), -1);
    EXPECT_TRUE(page.ShownText().isEmpty());
}
