#include "ProgressEmitter.h"

#include <cmath>
#include <utility>

namespace kestrune {

Channel<double> ProgressEmitter::ensureSession() {
    const std::lock_guard lock(mutex_);
    if (stream_) {
        return *stream_;
    }
    stream_.emplace();
    isActive_ = true;
    stream_->send(0.0);
    return *stream_;
}

void ProgressEmitter::report(double progress) {
    const std::lock_guard lock(mutex_);
    if (!isActive_ || !stream_) {
        return;
    }
    const double clamped = std::isnan(progress) || progress <= 0 ? 0.0
                           : progress > 1                        ? 1.0
                                                                 : progress;
    stream_->send(clamped);
}

void ProgressEmitter::finishSession() {
    const std::lock_guard lock(mutex_);
    if (!isActive_) {
        return;
    }
    if (stream_) {
        stream_->send(1.0);
        stream_->finish();
    }
    stream_.reset();
    isActive_ = false;
}

void ProgressEmitter::failSession(std::exception_ptr error) {
    const std::lock_guard lock(mutex_);
    if (stream_) {
        stream_->fail(std::move(error));
    }
    stream_.reset();
    isActive_ = false;
}

} // namespace kestrune
