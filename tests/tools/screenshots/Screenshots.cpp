// Renders every page built so far, in light and dark, with demonstration
// data, to PNG files: screenshots <folder> [shot name prefix], or checks
// their layout: screenshots --check-layout [scene]. Runs without a display.
// The pictures come from the scenes of the page folders (Scenes.h).

#include "tests/tools/screenshots/Scenes.h"

#include "app/localization/AppStrings.h"
#include "tests/app/window/LayoutCheck.h"

#include "core/async/BlockingPool.h"
#include "core/async/WaitFor.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/WebEngineSupport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <array>
#include <cstdio>
#include <utility>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace Tollgard::Tests::Screenshots {
namespace {

QMap<QString, SceneFactory>& Registry()
{
    static QMap<QString, SceneFactory> scenes;
    return scenes;
}

} // namespace

bool RegisterScene(const char* folder, SceneFactory make)
{
    Registry().insert(QString::fromLatin1(folder), std::move(make));
    return true;
}

QList<RegisteredScene> RegisteredScenes()
{
    QList<RegisteredScene> scenes;
    for (auto it = Registry().cbegin(); it != Registry().cend(); ++it) {
        scenes.append({it.key(), it.value()});
    }
    return scenes;
}

void Wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void AddDemoCredentials(WindowHarness& app)
{
    auto& store = *app.services->Stores.Credentials;
    Core::Async::WaitFor(store.AddIdentityAsync(
        {QUuid::createUuid(), QStringLiteral("Lab admin"), QStringLiteral("root@pam"), QStringLiteral("demo")}));
    const auto pair = Core::Ssh::SshKeyGenerator::Generate();
    Core::Async::WaitFor(store.AddSshKeyAsync(
        {QUuid::createUuid(), QStringLiteral("Deploy key"), pair.PrivateKeySeed, pair.PublicKeyBytes}));
    Core::Async::WaitFor(store.AddApiKeyAsync(
        {QUuid::createUuid(), QStringLiteral("Monitoring token"), QStringLiteral("monitor@pve!dash=0000-demo")}));
}

void ShowNote(QProcess& note, const QString& display, const QString& text)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    note.setProcessEnvironment(environment);
    note.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+140+160"),
                                            QStringLiteral("-buttons"), QStringLiteral("OK"), text});
}

void StopNote(QProcess& note)
{
    if (note.state() != QProcess::NotRunning) {
        note.kill();
        note.waitForFinished();
    }
}

} // namespace Tollgard::Tests::Screenshots

namespace {

QList<EndpointConfig> DemoEndpoints()
{
    const struct {
        EndpointType type;
        const char* name;
        const char* url;
    } rows[] = {
        {EndpointType::ProxmoxVe, "pve-lab", "https://pve.lab.example:8006"},
        {EndpointType::Pbs, "backup", "https://pbs.lab.example:8007"},
        {EndpointType::Ssh, "nas", "nas.lab.example"},
        {EndpointType::WindowsSsh, "win-srv", "win.lab.example:22"},
        {EndpointType::Esxi, "esxi-01", "esxi.lab.example"},
    };
    QList<EndpointConfig> endpoints;
    for (const auto& row : rows) {
        auto endpoint =
            EndpointConfig::Create(row.type, QString::fromLatin1(row.name), QString::fromLatin1(row.url), {});
        endpoint.IsDemo = true;
        endpoints.append(endpoint);
    }
    return endpoints;
}

bool Save(Tests::WindowHarness& app, const QString& path)
{
    Tests::Settle();
    const auto image = app.window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Problems the layout check knows of and leaves to the pages' own work:
// reported, not failed. Each names the shot (a prefix) and a part of the
// problem's sentence.
struct KnownProblem {
    const char* shot;
    const char* part;
};
// None is known now; a new entry goes here with the reason it is left.
constexpr std::array<KnownProblem, 0> KnownProblems{};

bool Known(const QString& shot, const QString& problem)
{
    for (const auto& known : KnownProblems) {
        if (shot.startsWith(QLatin1String(known.shot)) && problem.contains(QString::fromUtf8(known.part))) {
            return true;
        }
    }
    return false;
}

// Both appearances, with the name each shot's file takes.
const std::pair<Core::Settings::AppColorTheme, const char*> Themes[] = {{Core::Settings::AppColorTheme::Light, "light"},
                                                                        {Core::Settings::AppColorTheme::Dark, "dark"}};

// Opens the window for one shot in a theme, with the demonstration endpoints
// unless the shot shows a first start, and arranges it; false when the
// window did not load.
bool OpenShot(Tests::WindowHarness& app, const Tests::Screenshots::Shot& shot, Core::Settings::AppColorTheme theme)
{
    for (const auto& endpoint : shot.FirstStart ? QList<EndpointConfig>{} : DemoEndpoints()) {
        Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(endpoint));
    }
    if (!app.Open(theme)) {
        std::fprintf(stderr, "the window did not load\n");
        return false;
    }
    shot.Arrange(app);
    return true;
}

// Every shot of the scene (of every scene when none is named), in English
// and German, light and dark, at the smallest window and a common laptop's:
// each page's lists and forms are checked for items over one another and
// for text cut off.
int CheckLayout(const QString& folder)
{
    int windows = 0;
    int failures = 0;
    bool anyScene = false;
    for (const auto& registered : Tests::Screenshots::RegisteredScenes()) {
        if (!folder.isEmpty() && registered.Folder != folder) {
            continue;
        }
        anyScene = true;
        const auto scene = registered.Make();
        const QList<Tests::Screenshots::Shot> shots = scene->Shots();
        for (const char* language : {"en", "de"}) {
            App::Localization::AppStrings::Apply(QString::fromLatin1(language));
            for (const auto& [theme, themeName] : Themes) {
                for (const auto& shot : shots) {
                    Tests::WindowHarness app;
                    if (!OpenShot(app, shot, theme)) {
                        return 1;
                    }
                    for (const QSize size : {QSize(640, 480), QSize(1280, 800)}) {
                        app.window->resize(size);
                        Tests::Settle();
                        Tests::Screenshots::Wait(300);
                        ++windows;
                        for (const QString& problem : Tests::LayoutProblems(app.window)) {
                            const bool known = Known(shot.Name, problem);
                            failures += known ? 0 : 1;
                            std::printf("%s %s %s %s %dx%d: %s\n", known ? "known" : "FAULT", qPrintable(shot.Name),
                                        language, themeName, size.width(), size.height(), qPrintable(problem));
                        }
                    }
                }
            }
        }
    }
    App::Localization::AppStrings::Apply(QStringLiteral("en"));
    if (!anyScene) {
        std::fprintf(stderr, "no scene %s\n", qPrintable(folder));
        return 2;
    }
    std::printf("layout check: %d windows, %d faults\n", windows, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Tests::UseOffscreenPlatform();
    Tests::InitializeWebEngine();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    // An unknown option is refused rather than taken for the folder.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders every scene's shots in light and dark to PNG files in <folder>, or checks their layout."));
    parser.addHelpOption();
    const QCommandLineOption checkLayout(QStringLiteral("check-layout"),
                                         QStringLiteral("Check the layout of every scene, or of the one named, "
                                                        "instead of taking pictures."));
    parser.addOption(checkLayout);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the pictures go (with --check-layout: "
                                                                          "the scene to check)."));
    parser.addPositionalArgument(QStringLiteral("prefix"), QStringLiteral("Only the shots whose names start so."),
                                 QStringLiteral("[prefix]"));
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    if (parser.isSet(checkLayout)) {
        if (arguments.size() > 1) {
            parser.showHelp(2);
        }
        const int status = CheckLayout(arguments.value(0));
        Core::Async::SshThreadPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        return status;
    }
    if (arguments.isEmpty() || arguments.size() > 2) {
        parser.showHelp(2);
    }
    const QString folder = arguments.at(0);
    // Only the shots whose names start so, when given.
    const QString only = arguments.value(1);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }

    // A window size and a language to look at the shots in, besides the
    // window's own size in English: TOLLGARD_SHOT_SIZE=640x480,
    // TOLLGARD_SHOT_LANGUAGE=de.
    const QStringList size = qEnvironmentVariable("TOLLGARD_SHOT_SIZE").split(QLatin1Char('x'));
    const QSize shotSize = size.size() == 2 ? QSize(size.at(0).toInt(), size.at(1).toInt()) : QSize();
    if (qEnvironmentVariableIsSet("TOLLGARD_SHOT_LANGUAGE")) {
        App::Localization::AppStrings::Apply(qEnvironmentVariable("TOLLGARD_SHOT_LANGUAGE"));
    }

    bool ok = true;
    for (const auto& registered : Tests::Screenshots::RegisteredScenes()) {
        const auto scene = registered.Make();
        QList<Tests::Screenshots::Shot> shots = scene->Shots();
        shots.removeIf([&only](const auto& shot) { return !shot.Name.startsWith(only); });
        for (const auto& [theme, themeName] : Themes) {
            for (const auto& shot : shots) {
                Tests::WindowHarness app;
                if (!OpenShot(app, shot, theme)) {
                    return 1;
                }
                if (shotSize.isValid() && !shotSize.isEmpty()) {
                    app.window->resize(shotSize);
                    Tests::Settle();
                    Tests::Screenshots::Wait(300);
                }
                ok =
                    Save(app,
                         QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(shot.Name, QLatin1String(themeName)))) &&
                    ok;
            }
        }
    }
    Core::Async::SshThreadPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    return ok ? 0 : 1;
}
