#include "SoundFileLibrary.h"

#include "Kestrune/Shared/Modules/SystemLibrary.h"

namespace velmora {
namespace {

SoundFileLibrary load() {
    const kestrune::SystemLibrary library("libsndfile", {"libsndfile.so.1"});
    return SoundFileLibrary{
        library.function<decltype(&sf_open)>("sf_open"),
        library.function<decltype(&sf_close)>("sf_close"),
        library.function<decltype(&sf_error)>("sf_error"),
        library.function<decltype(&sf_strerror)>("sf_strerror"),
        library.function<decltype(&sf_readf_float)>("sf_readf_float"),
        library.function<decltype(&sf_writef_float)>("sf_writef_float"),
        library.function<decltype(&sf_command)>("sf_command"),
    };
}

} // namespace

const SoundFileLibrary& SoundFileLibrary::shared() {
    // Never destroyed: a recording thread may still write while statics go.
    static const SoundFileLibrary* const library = new SoundFileLibrary(load());
    return *library;
}

} // namespace velmora
