#pragma once

#include <curl/curl.h>

namespace Tollgard::Core::Http {

// libcurl, loaded by the first request that needs it rather than with the
// program. It brings some twenty libraries of its own (GnuTLS, LDAP, RTMP,
// libssh2, ...), and every library loaded with the program is one more that
// each later symbol lookup of the process walks: the OpenGL driver's, every
// plugin's, every first call through a procedure linkage table. curl.h
// declares what is called here; nothing links against it.
struct CurlLibrary {
    decltype(&curl_easy_init) EasyInit;
    decltype(&curl_easy_setopt) EasySetopt;
    decltype(&curl_easy_getinfo) EasyGetinfo;
    decltype(&curl_easy_cleanup) EasyCleanup;
    decltype(&curl_easy_strerror) EasyStrerror;
    decltype(&curl_slist_append) SlistAppend;
    decltype(&curl_slist_free_all) SlistFreeAll;
    decltype(&curl_multi_init) MultiInit;
    decltype(&curl_multi_setopt) MultiSetopt;
    decltype(&curl_multi_add_handle) MultiAddHandle;
    decltype(&curl_multi_remove_handle) MultiRemoveHandle;
    decltype(&curl_multi_perform) MultiPerform;
    decltype(&curl_multi_poll) MultiPoll;
    decltype(&curl_multi_wakeup) MultiWakeup;
    decltype(&curl_multi_socket_action) MultiSocketAction;
    decltype(&curl_multi_info_read) MultiInfoRead;
    decltype(&curl_multi_cleanup) MultiCleanup;

    // The library, loaded and globally initialised once per process, from
    // any thread. Throws Error when it cannot be loaded.
    static const CurlLibrary& Get();
};

// CurlLibrary::Get(), for the call sites.
inline const CurlLibrary& Curl() { return CurlLibrary::Get(); }

} // namespace Tollgard::Core::Http
