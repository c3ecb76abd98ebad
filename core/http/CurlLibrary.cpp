#include "core/http/CurlLibrary.h"

#include "core/common/Errors.h"

#include <dlfcn.h>

#include <optional>

namespace Tollgard::Core::Http {
namespace {

template<typename Function>
void Resolve(void* library, const char* name, Function& function, QString& missing)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function && missing.isEmpty()) {
        missing = QString::fromLatin1(name);
    }
}

struct Loaded {
    std::optional<CurlLibrary> Library;
    QString Failure;
};

Loaded Load()
{
    // Never unloaded: transfers may end on any thread until the process does.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return {std::nullopt,
                QStringLiteral("libcurl could not be loaded: %1").arg(QString::fromLocal8Bit(::dlerror()))};
    }
    CurlLibrary curl{};
    QString missing;
    decltype(&curl_global_init) globalInit = nullptr;
    Resolve(library, "curl_global_init", globalInit, missing);
    Resolve(library, "curl_easy_init", curl.EasyInit, missing);
    Resolve(library, "curl_easy_setopt", curl.EasySetopt, missing);
    Resolve(library, "curl_easy_getinfo", curl.EasyGetinfo, missing);
    Resolve(library, "curl_easy_cleanup", curl.EasyCleanup, missing);
    Resolve(library, "curl_easy_strerror", curl.EasyStrerror, missing);
    Resolve(library, "curl_slist_append", curl.SlistAppend, missing);
    Resolve(library, "curl_slist_free_all", curl.SlistFreeAll, missing);
    Resolve(library, "curl_multi_init", curl.MultiInit, missing);
    Resolve(library, "curl_multi_setopt", curl.MultiSetopt, missing);
    Resolve(library, "curl_multi_add_handle", curl.MultiAddHandle, missing);
    Resolve(library, "curl_multi_remove_handle", curl.MultiRemoveHandle, missing);
    Resolve(library, "curl_multi_perform", curl.MultiPerform, missing);
    Resolve(library, "curl_multi_poll", curl.MultiPoll, missing);
    Resolve(library, "curl_multi_wakeup", curl.MultiWakeup, missing);
    Resolve(library, "curl_multi_socket_action", curl.MultiSocketAction, missing);
    Resolve(library, "curl_multi_info_read", curl.MultiInfoRead, missing);
    Resolve(library, "curl_multi_cleanup", curl.MultiCleanup, missing);
    if (!missing.isEmpty()) {
        return {std::nullopt, QStringLiteral("libcurl lacks %1").arg(missing)};
    }
    // Once, before any handle exists; not thread-safe, hence here.
    globalInit(CURL_GLOBAL_DEFAULT);
    return {curl, {}};
}

} // namespace

const CurlLibrary& CurlLibrary::Get()
{
    static const Loaded loaded = Load();
    if (!loaded.Library) {
        throw Error(FailureKind::Failed, loaded.Failure, UserText::Reason("http.clientUnavailable"));
    }
    return *loaded.Library;
}

} // namespace Tollgard::Core::Http
