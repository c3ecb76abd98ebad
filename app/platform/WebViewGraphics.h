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
    // thread of its own.
    static void Begin();

    // Before the first window makes its context: waits for the context begun
    // and makes it the one every later context shares with. A platform
    // without OpenGL makes none; web views then draw without it.
    static void Install();
};

} // namespace Tollgard::App::Platform
