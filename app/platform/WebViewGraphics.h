#pragma once

namespace Tollgard::App::Platform {

// The console pages' web views (Qt WebEngine, loaded with the first of them)
// hand their frames to the window as textures of one OpenGL share group, held
// together by Qt's global share context. Qt makes that context itself when
// Qt::AA_ShareOpenGLContexts is set before the application object, but inside
// the object's construction, where loading the OpenGL driver (Mesa's, with
// LLVM: a large part of the start) holds up everything after it. Begun here on
// a thread of its own, the driver loads while the start goes on.
struct WebViewGraphics {
    // Before the application object: windows draw through OpenGL, as Qt
    // WebEngine needs.
    static void UseOpenGL();

    // Once the application object exists: begins making the context on a
    // thread of its own, after loading the driver there.
    static void Begin();

    // Before the first window is made: waits until that thread has loaded the
    // driver and answered Qt's one-off question whether windows may draw on a
    // thread of their own (asked with a throwaway context), which the first
    // window's construction would otherwise ask on this thread. The window
    // may then be made while the context is still being made.
    static void AwaitDriver();

    // Before the first window draws (its context is made on the render thread
    // once the event loop runs) and before the first web view is made: waits
    // for the context begun and makes it the one every later context shares
    // with. A platform without OpenGL makes none; web views then draw
    // without it, as they would for a web view made before this.
    static void Install();
};

} // namespace Tollgard::App::Platform
