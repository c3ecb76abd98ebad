// The terminal client's rows against its font: the DOM renderer clips each
// row to its height, so a row must reach down to the lowest glyph.
#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshTestBed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;

// An underscore hangs below the baseline further than the font's own descent;
// with rows as tall as the font's line (line height 1.0) its bottom was cut
// off. Measured in the client: the row's height, where the baseline sits in
// it (half the spare height above the ascent, as CSS lays out a line) and the
// underscore's descent below the baseline.
TEST(TerminalClient, RowsAreTallEnoughForUnderscores)
{
    Tests::SshTestBed ssh;
    QTemporaryDir folder;
    App::Platform::Preferences preferences(folder.filePath(QStringLiteral("prefs.ini")));
    // Nothing listens there: the page's client is what is measured.
    const auto endpoint = Core::Endpoints::EndpointConfig::Create(
        Core::Endpoints::EndpointType::Ssh, QStringLiteral("x"), QStringLiteral("127.0.0.1:1"), {});
    App::Pages::SshConsoleViewModel page(endpoint, ssh.Connector, preferences);
    Tests::WebConsole console(page);
    ASSERT_TRUE(Tests::PumpUntil([&] { return console.Run(QStringLiteral("!!window.term")).toBool(); }, 20000));
    console.Run(QStringLiteral("term.write('a_b_c\\r\\n'); 0"));
    ASSERT_TRUE(Tests::PumpUntil(
        [&] { return console.Run(QStringLiteral("!!document.querySelector('.xterm-rows > div span')")).toBool(); },
        10000));

    const QJsonObject measured = QJsonDocument::fromJson(console
                                                             .Run(QStringLiteral(R"((function () {
        const row = document.querySelector('.xterm-rows > div');
        const style = getComputedStyle(row);
        const context = document.createElement('canvas').getContext('2d');
        context.font = style.font;
        const underscore = context.measureText('_');
        return JSON.stringify({
            rowHeight: parseFloat(style.height),
            clipped: style.overflow === 'hidden',
            ascent: underscore.fontBoundingBoxAscent,
            descent: underscore.fontBoundingBoxDescent,
            underscoreDescent: underscore.actualBoundingBoxDescent });
    })())"))
                                                             .toString()
                                                             .toUtf8())
                                     .object();
    ASSERT_FALSE(measured.isEmpty());

    const double rowHeight = measured[QStringLiteral("rowHeight")].toDouble();
    const double ascent = measured[QStringLiteral("ascent")].toDouble();
    const double descent = measured[QStringLiteral("descent")].toDouble();
    const double underscoreDescent = measured[QStringLiteral("underscoreDescent")].toDouble();
    ASSERT_GT(rowHeight, 0);
    ASSERT_GT(ascent, 0);
    const double baseline = (rowHeight - (ascent + descent)) / 2 + ascent;
    EXPECT_LE(baseline + underscoreDescent, rowHeight)
        << "row " << rowHeight << " px, baseline at " << baseline << " px, underscore " << underscoreDescent
        << " px below it, clipped: " << measured[QStringLiteral("clipped")].toBool();
}
