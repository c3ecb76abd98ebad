#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/support/SshTestBed.h"
#include <QQuickWindow>
using namespace Tollgard;
TEST(Scratch, Underscore)
{
    Tests::SshTestBed ssh;
    QTemporaryDir folder;
    App::Platform::Preferences preferences(folder.filePath(QStringLiteral("prefs.ini")));
    Core::Endpoints::EndpointConfig e = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::Ssh, "x", "127.0.0.1:1", {});
    App::Pages::SshConsoleViewModel page(e, ssh.Connector, preferences);
    Tests::WebConsole console(page);
    ASSERT_TRUE(Tests::PumpUntil([&] { return console.Run(QStringLiteral("!!window.term")).toBool(); }, 20000));
    console.Run("term.write('a_b_c\\r\\n'); 0");
    Tests::Pump(500);
    std::cerr << console.Run("(function(){ const r=document.querySelector('.xterm-rows > div'); const cs=getComputedStyle(r); const s=document.querySelector('.xterm-rows span')||r; const c=document.createElement('canvas').getContext('2d'); c.font=getComputedStyle(r).font; const m=c.measureText('_'); return JSON.stringify({renderer: term._core._renderService && term._core._renderService._renderer && term._core._renderService._renderer.value && term._core._renderService._renderer.value.constructor.name, h: cs.height, lh: cs.lineHeight, font: cs.fontFamily, fs: cs.fontSize, ov: cs.overflow, cellH: term._core._renderService.dimensions.css.cell.height, underscoreDescent: m.actualBoundingBoxDescent, fontDescent: m.fontBoundingBoxDescent, fontAscent: m.fontBoundingBoxAscent, html: document.querySelector('.xterm-rows').innerHTML.slice(0,300)}); })()").toString().toStdString() << std::endl;
    auto* w = console.Page->window();
    w->grabWindow().save("/tmp/cs/underscore.png");
}
