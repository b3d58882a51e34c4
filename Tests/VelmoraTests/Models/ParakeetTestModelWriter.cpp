// The package's TorchScript test-model writer, compiled into this program so
// its tests can write Parakeet model folders as the core library's tests do.
// It compiles through the compiler program of the build tree and shares that
// tree's cache of compiled modules.

#define KESTRUNE_TORCHSCRIPT_COMPILER DANTREL_BUILD_DIR "/kestrune-torchscript-compiler"
#define KESTRUNE_TEST_MODEL_CACHE DANTREL_BUILD_DIR "/test-model-cache"

#include "KestruneTests/TestModels/TorchTestModelWriter.cpp"
