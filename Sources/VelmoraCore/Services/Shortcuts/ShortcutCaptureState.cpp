/*
 * Keeps the capture flag in one atomic, so reads and writes need no lock.
 */
#include "ShortcutCaptureState.h"

#include <atomic>

namespace velmora::ShortcutCaptureState {
namespace {

std::atomic<bool> capturing{false};

} // namespace

bool isCapturing() {
    return capturing.load();
}

void setCapturing(bool value) {
    capturing.store(value);
}

} // namespace velmora::ShortcutCaptureState
