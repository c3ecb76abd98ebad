#pragma once

// The screenshot tool's registry: each page folder has one scene file here
// (<Folder>Scene.cpp) that registers the pictures of its pages.

#include "tests/app/window/WindowHarness.h"

#include <QList>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

namespace Tollgard::Tests::Screenshots {

// One picture: its name (the file's, before "-light.png" and "-dark.png")
// and what brings a freshly opened window to the state to photograph.
struct Shot {
    QString Name;
    std::function<void(WindowHarness&)> Arrange;
    // The window opens on empty stores (a first start) instead of with the
    // demonstration endpoints.
    bool FirstStart = false;
};

// The pictures of one page folder. A scene lives while its shots are taken
// in both appearances; what they need beyond one window (peers, fixtures) it
// keeps, started on first use, so a run that skips the scene starts none.
class Scene {
public:
    virtual ~Scene() = default;
    virtual QList<Shot> Shots() = 0;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

// Adds a folder's scene; scene files call it through TOLLGARD_SCREENSHOT_SCENE.
bool RegisterScene(const char* folder, SceneFactory make);

struct RegisteredScene {
    QString Folder;
    SceneFactory Make;
};
// Every registered scene, by folder name.
QList<RegisteredScene> RegisteredScenes();

// Lets polls answer and the gauges finish their animation.
void Wait(int ms);
// Credentials to show in the pickers and the credential manager.
void AddDemoCredentials(WindowHarness& app);
// Puts a note window on an X display, so that a remote screen shows
// something besides its empty root window; StopNote ends it.
void ShowNote(QProcess& note, const QString& display, const QString& text);
void StopNote(QProcess& note);

} // namespace Tollgard::Tests::Screenshots

#define TOLLGARD_SCREENSHOT_CONCAT_(a, b) a##b
#define TOLLGARD_SCREENSHOT_CONCAT(a, b) TOLLGARD_SCREENSHOT_CONCAT_(a, b)
// Registers SceneType (default-constructible) as the scene of a page folder.
#define TOLLGARD_SCREENSHOT_SCENE(folder, SceneType)                                                                   \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool TOLLGARD_SCREENSHOT_CONCAT(registeredScene, __LINE__) =                                \
        ::Tollgard::Tests::Screenshots::RegisterScene(folder, [] { return std::make_unique<SceneType>(); });           \
    }
