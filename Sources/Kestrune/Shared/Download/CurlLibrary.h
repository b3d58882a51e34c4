#pragma once

// The libcurl functions the package uses, taken from libcurl on first use.
// Only the declarations of <curl/curl.h> are used here: nothing links
// libcurl, so a program that never downloads a model never loads it nor the
// thirty-odd libraries behind it.

#include <curl/curl.h>

namespace kestrune {

struct CurlLibrary {
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_url) url;
    decltype(&curl_url_set) urlSet;
    decltype(&curl_url_get) urlGet;
    decltype(&curl_url_cleanup) urlCleanup;
    decltype(&curl_free) free;

    // Loaded and globally initialised once per process, on the first call.
    // Throws LoadableModuleError when libcurl is not installed.
    static const CurlLibrary& shared();
};

} // namespace kestrune
