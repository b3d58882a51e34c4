/*
 * Looks up the libsndfile entry points by name at run time and keeps them in one table for the
 * process.
 */
#include "SoundFileLibrary.h"

#include "Kestrune/Shared/Modules/SystemLibrary.h"

namespace velmora {

SoundFileLibrary SoundFileLibrary::loadFromSystem() {
    const kestrune::SystemLibrary library("libsndfile", {"libsndfile.so.1"});
    // The initialisers are positional, so their order must match the fields of the struct.
    return SoundFileLibrary{
        library.function<decltype(&sf_open)>("sf_open"),
        library.function<decltype(&sf_open_fd)>("sf_open_fd"),
        library.function<decltype(&sf_close)>("sf_close"),
        library.function<decltype(&sf_error)>("sf_error"),
        library.function<decltype(&sf_strerror)>("sf_strerror"),
        library.function<decltype(&sf_readf_float)>("sf_readf_float"),
        library.function<decltype(&sf_writef_float)>("sf_writef_float"),
        library.function<decltype(&sf_command)>("sf_command"),
    };
}

const SoundFileLibrary& SoundFileLibrary::system() {
    // Initialisation of a local static is thread-safe, so concurrent first callers share one load.
    static const SoundFileLibrary library = loadFromSystem();
    return library;
}

} // namespace velmora
