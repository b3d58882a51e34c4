#pragma once

#include <QString>

#include <filesystem>

namespace dantrel::test {

// The CTC model the custom-vocabulary tests spot and rescore terms with, in
// the real-speech cache: the publisher's Parakeet CTC 0.6B checkpoint (the
// ParakeetCtcRuntime setup, Tests/RealSpeech/prepare_parakeet_ctc.py, fetches
// it) and the program's model folder made from it (the ParakeetCtcModelFolder
// setup), beside the Parakeet v3 folder.
struct ParakeetCtcModelFolder {
    // The local folder of the checkpoint, empty when the setup has not
    // fetched it.
    static QString checkpoint();
    // <models root>/<the CTC 0.6B variant's cache folder name>.
    static std::filesystem::path folder();
};

} // namespace dantrel::test
