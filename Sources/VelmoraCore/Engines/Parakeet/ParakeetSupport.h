#pragma once

// Whether this machine can run the Parakeet on-device engine.
namespace velmora::ParakeetSupport {

// arm64, or x86-64 with AVX2 (what "Apple silicon" means on Linux).
bool isAppleSilicon();
// Same answer as isAppleSilicon.
bool isSupported();

} // namespace velmora::ParakeetSupport
