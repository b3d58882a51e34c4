/*
 * Pairs a plain mutex with the id of its owning thread, so a same-thread call is noticed before it
 * could block.
 */
#include "ProcessingMutex.h"

#include "ReentrantCallError.h"

namespace kestrune {

void ProcessingMutex::lock() {
    if (isHeldByCurrentThread()) {
        throw ReentrantCallError();
    }
    mutex_.lock();
    owner_.store(std::this_thread::get_id());
}

bool ProcessingMutex::try_lock() {
    if (isHeldByCurrentThread() || !mutex_.try_lock()) {
        return false;
    }
    owner_.store(std::this_thread::get_id());
    return true;
}

void ProcessingMutex::unlock() {
    // Cleared while the mutex is still held; done after unlocking, it could wipe out the id the
    // next holder had just stored.
    owner_.store(std::thread::id{});
    mutex_.unlock();
}

bool ProcessingMutex::isHeldByCurrentThread() const {
    return owner_.load() == std::this_thread::get_id();
}

} // namespace kestrune
