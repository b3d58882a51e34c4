#pragma once

// The libsndfile functions the program uses, taken from libsndfile the first
// time a sound file is read or written. Only the declarations of <sndfile.h>
// are used here: nothing links libsndfile, so an idle program never loads it
// nor the codec libraries behind it.

#include <sndfile.h>

namespace velmora {

struct SoundFileLibrary {
    decltype(&sf_open) open;
    decltype(&sf_open_fd) openDescriptor;
    decltype(&sf_close) close;
    decltype(&sf_error) error;
    decltype(&sf_strerror) strerror;
    decltype(&sf_readf_float) readfFloat;
    decltype(&sf_writef_float) writefFloat;
    decltype(&sf_command) command;

    // The functions of the installed libsndfile. Throws
    // kestrune::LoadableModuleError when libsndfile is not installed.
    static SoundFileLibrary loadFromSystem();

    // The installed libsndfile's functions, loaded the first time a sound
    // file is read or written. A table of the system library's entry points
    // rather than a service: every reader and writer of the process uses the
    // same one. Throws kestrune::LoadableModuleError while libsndfile is not
    // installed (and tries again at the next call).
    static const SoundFileLibrary& system();
};

} // namespace velmora
