#pragma once

// For programs that host Qt WebEngine (the console pages' web views) in a
// test or tool: include in exactly one source file of the program.

#include "app/platform/WebViewGraphics.h"

#include <QCoreApplication>
#include <QtGlobal>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Chromium inside Qt WebEngine frees some of its objects through a base of
// another size (its own allocator does not mind); only that check is off.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
#endif

namespace Tollgard::Tests {

// Before the application object: Chromium set up, without its sandbox (tests
// run as root) and without a GPU, and the OpenGL context web views share
// made as the application's is, though at once, while the application object
// is constructed (the first window may come right after it). Qt WebEngine
// itself loads with the first web view, as in the application.
inline void InitializeWebEngine()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    App::Platform::WebViewGraphics::UseOpenGL();
    qAddPreRoutine([] {
        App::Platform::WebViewGraphics::Begin();
        App::Platform::WebViewGraphics::AwaitDriver();
        App::Platform::WebViewGraphics::Install();
    });
}

} // namespace Tollgard::Tests
