/*
 * Splits a sample into a fixed prefix and suffix around the marker, then matches other texts
 * against them.
 */
#include "FailureTextPattern.h"

namespace velmora {

FailureTextPattern::FailureTextPattern(const QString& sample) {
    const qsizetype first = sample.indexOf(payloadMarker);
    if (first < 0) {
        prefix_ = sample;
        return;
    }
    const qsizetype last = sample.lastIndexOf(payloadMarker);
    hasPayload_ = true;
    prefix_ = sample.left(first);
    suffix_ = sample.mid(last + payloadMarker.size());
}

std::optional<QString> FailureTextPattern::payload(const QString& text) const {
    if (!hasPayload_) {
        return text == prefix_ ? std::optional<QString>(QString()) : std::nullopt;
    }
    // The length check keeps prefix and suffix from sharing characters: with "ab" and "ba", the
    // text "aba" passes both end tests but is too short.
    if (text.size() < prefix_.size() + suffix_.size() || !text.startsWith(prefix_) ||
        !text.endsWith(suffix_)) {
        return std::nullopt;
    }
    return text.mid(prefix_.size(), text.size() - prefix_.size() - suffix_.size());
}

} // namespace velmora
