/*
 * Looks up the libcurl functions at run time and keeps them in one table for the process. shared()
 * fills it through a static local, so threads arriving together wait for a single load, and a load
 * that throws is tried again on the next call.
 */
#include "CurlLibrary.h"

#include "Kestrune/Shared/Modules/SystemLibrary.h"

namespace kestrune {
namespace {

CurlLibrary load() {
    const SystemLibrary library("libcurl", {"libcurl.so.4", "libcurl-gnutls.so.4"});
    const auto globalInit = library.function<decltype(&curl_global_init)>("curl_global_init");
    // Runs before the table is handed out, so no caller can create a handle ahead of the global
    // initialisation.
    globalInit(CURL_GLOBAL_DEFAULT);
    // Values are matched to members by position, so this order must follow the declaration in
    // CurlLibrary.
    return CurlLibrary{
        library.function<decltype(&curl_easy_init)>("curl_easy_init"),
        library.function<decltype(&curl_easy_cleanup)>("curl_easy_cleanup"),
        library.function<decltype(&curl_easy_setopt)>("curl_easy_setopt"),
        library.function<decltype(&curl_easy_perform)>("curl_easy_perform"),
        library.function<decltype(&curl_easy_getinfo)>("curl_easy_getinfo"),
        library.function<decltype(&curl_easy_strerror)>("curl_easy_strerror"),
        library.function<decltype(&curl_slist_append)>("curl_slist_append"),
        library.function<decltype(&curl_slist_free_all)>("curl_slist_free_all"),
        library.function<decltype(&curl_url)>("curl_url"),
        library.function<decltype(&curl_url_set)>("curl_url_set"),
        library.function<decltype(&curl_url_get)>("curl_url_get"),
        library.function<decltype(&curl_url_cleanup)>("curl_url_cleanup"),
        library.function<decltype(&curl_free)>("curl_free"),
    };
}

} // namespace

const CurlLibrary& CurlLibrary::shared() {
    // Never destroyed: a transfer on another thread may outlive the statics.
    static const CurlLibrary* const library = new CurlLibrary(load());
    return *library;
}

} // namespace kestrune
