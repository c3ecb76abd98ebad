#include "app/platform/WebViewGraphics.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>

#include <future>
#include <memory>
#include <utility>

QT_BEGIN_NAMESPACE
// Exported by Qt Gui for its own modules and Qt WebEngine, which set the
// global share context through it; no public header declares it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace Tollgard::App::Platform {
namespace {

struct Contexts {
    // Holds the place of the context begun until it is installed: with the
    // attribute set and no global share context, the application object
    // would make one of its own. Never created, never made current.
    QOpenGLContext* Placeholder = nullptr;
    std::promise<void> DriverLoaded;
    std::future<void> Driver;
    std::future<QOpenGLContext*> Begun;
    QOpenGLContext* Installed = nullptr;
    bool ReleaseRegistered = false;
};

Contexts& State()
{
    static Contexts contexts;
    return contexts;
}

void Release();

// Once per process, while the application object exists.
void ReleaseAtExit()
{
    if (!std::exchange(State().ReleaseRegistered, true)) {
        qAddPostRoutine(Release);
    }
}

// Qt runs this while it constructs the application object, before it would
// make a global share context itself. Qt WebEngine, loaded later from its
// QML module, asks for the attribute; setting it here is before Qt takes
// attributes as fixed.
void Reserve()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ReleaseAtExit();
    if (!qt_gl_global_share_context()) {
        State().Placeholder = new QOpenGLContext;
        qt_gl_set_global_share_context(State().Placeholder);
    }
}

QOpenGLContext* Make(QThread* owner, std::promise<void>* driverLoaded)
{
    // Loads the driver and has Qt check, once for the process and with a
    // throwaway context, whether windows may draw on a thread of their own:
    // the first window's construction asks that, on the UI thread otherwise.
    QOpenGLContext::supportsThreadedOpenGL();
    driverLoaded->set_value();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        return nullptr;
    }
    context->moveToThread(owner);
    return context.release();
}

// Qt runs its clean-up routines last registered first, so Qt WebEngine's,
// registered when the first web view loads it, is done with the context
// before this deletes it; the windowing system is still there.
void Release()
{
    auto& state = State();
    if (state.Begun.valid()) {
        delete state.Begun.get();
    }
    if (state.Installed || state.Placeholder) {
        qt_gl_set_global_share_context(nullptr);
    }
    delete std::exchange(state.Installed, nullptr);
    delete std::exchange(state.Placeholder, nullptr);
}

} // namespace

void WebViewGraphics::UseOpenGL()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    qAddPreRoutine(Reserve);
}

void WebViewGraphics::Begin()
{
    auto& state = State();
    if (state.Begun.valid() || state.Installed) {
        return;
    }
    state.DriverLoaded = {};
    state.Driver = state.DriverLoaded.get_future();
    state.Begun = std::async(std::launch::async, Make, QThread::currentThread(), &state.DriverLoaded);
    ReleaseAtExit();
}

void WebViewGraphics::AwaitDriver()
{
    auto& state = State();
    if (state.Driver.valid()) {
        state.Driver.wait();
    }
}

void WebViewGraphics::Install()
{
    auto& state = State();
    if (state.Begun.valid()) {
        state.Installed = state.Begun.get();
    }
    if (state.Installed || state.Placeholder) {
        qt_gl_set_global_share_context(state.Installed);
    }
    delete std::exchange(state.Placeholder, nullptr);
}

} // namespace Tollgard::App::Platform
