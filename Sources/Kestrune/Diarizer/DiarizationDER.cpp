/*
 * Scores a hypothesis diarization against a reference on a grid of equal frames. compute checks
 * its input, numbers the speakers of each side and paints their turns into flat frame-by-speaker
 * tables. The frames shared by each pair of speakers become a cost matrix, from which
 * Hungarian::solve picks a one-to-one matching. The frames that collarMask leaves scored are then
 * counted as miss, false alarm and confusion, and the whole counts become seconds only at the end.
 */
#include "DiarizationDER.h"

#include "Hungarian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

namespace kestrune {

namespace {

// Frame counts beyond this are refused: the matrices would not fit anyway.
constexpr double largestFrameCount = 1.0e12;

// The frame index `value` stands for, clamped to 0 ... numFrames.
std::int64_t clampedFrame(double value, std::int64_t numFrames) {
    // Clamping has to come before the cast, since converting a double outside the integer's range
    // is undefined.
    return static_cast<std::int64_t>(std::clamp(value, 0.0, double(numFrames)));
}

// The labels in order of first appearance; `indexes` gives each segment's.
std::vector<std::string> indexSpeakers(const std::vector<DERSpeakerSegment>& segments,
                                       std::vector<std::size_t>& indexes) {
    std::vector<std::string> labels;
    std::map<std::string, std::size_t> known;
    for (const DERSpeakerSegment& segment : segments) {
        // The size is read before the label is appended, so it is the position a new label will
        // take; a known label keeps its old index. Speakers A, B, A give the labels {A, B} and the
        // indexes 0, 1, 0.
        const auto [found, inserted] = known.emplace(segment.speaker, labels.size());
        if (inserted) {
            labels.push_back(segment.speaker);
        }
        indexes.push_back(found->second);
    }
    return labels;
}

// numFrames × speakers flags, row by row: frames from the nearest frame of
// each turn's start up to (not including) the nearest frame of its end; a
// tie rounds down.
std::vector<bool> activity(const std::vector<DERSpeakerSegment>& segments,
                           const std::vector<std::size_t>& indexes, std::size_t speakers,
                           std::int64_t numFrames, double frameStep) {
    std::vector<bool> active(std::size_t(numFrames) * speakers, false);
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const DERSpeakerSegment& segment = segments[index];
        if (!(segment.start < segment.end)) {
            continue;
        }
        // With a step of 0.5, a turn from 1.25 to 2.3 gives ceil(2.0) = 2 and ceil(4.1) = 5, so
        // frames 2, 3 and 4 are set. A turn from 1.3 to 1.7 gives 3 for both and marks nothing.
        const std::int64_t first =
            clampedFrame(std::ceil(segment.start / frameStep - 0.5), numFrames);
        const std::int64_t last = clampedFrame(std::ceil(segment.end / frameStep - 0.5), numFrames);
        for (std::int64_t frame = first; frame < last; ++frame) {
            active[std::size_t(frame) * speakers + indexes[index]] = true;
        }
    }
    return active;
}

// A not-a-number end would slip unnoticed past std::max in compute, and its turn would fail the
// start-before-end test and vanish, so such times are refused up front.
void checkTimes(const std::vector<DERSpeakerSegment>& segments) {
    for (const DERSpeakerSegment& segment : segments) {
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end)) {
            throw std::invalid_argument("DiarizationDER: segment times must be finite");
        }
    }
}

} // namespace

DERResult DiarizationDER::compute(const std::vector<DERSpeakerSegment>& ref,
                                  const std::vector<DERSpeakerSegment>& hyp, double frameStep,
                                  double collar) {
    // The negated comparison refuses not-a-number as well as zero and negative steps; isfinite
    // adds infinity.
    if (!(frameStep > 0) || !std::isfinite(frameStep)) {
        throw std::invalid_argument("DiarizationDER: the frame step must be greater than 0");
    }
    if (!(collar >= 0) || !std::isfinite(collar)) {
        throw std::invalid_argument("DiarizationDER: the collar must be 0 or more");
    }
    checkTimes(ref);
    checkTimes(hyp);

    std::vector<std::size_t> refIndexes;
    std::vector<std::size_t> hypIndexes;
    const std::vector<std::string> refSpeakers = indexSpeakers(ref, refIndexes);
    const std::vector<std::string> hypSpeakers = indexSpeakers(hyp, hypIndexes);
    double maxEnd = 0;
    for (const auto* list : {&ref, &hyp}) {
        for (const DERSpeakerSegment& segment : *list) {
            maxEnd = std::max(maxEnd, segment.end);
        }
    }
    // The extra frame leaves room past the latest end: 2.3 seconds at a step of 0.5 give 5 + 1 = 6
    // frames. The limit is checked while the count is still a double, because a tiny step can push
    // it beyond the integer's range.
    const double frames = std::ceil(maxEnd / frameStep) + 1;
    if (!(frames <= largestFrameCount)) {
        throw std::invalid_argument("DiarizationDER: the timeline has too many frames");
    }
    const auto numFrames = static_cast<std::int64_t>(frames);
    // Only when both sides are empty is the result all zeros here; with one side empty the
    // counting goes on, so that its misses or false alarms are found.
    if (numFrames < 1 || (refSpeakers.empty() && hypSpeakers.empty())) {
        return {};
    }

    const std::size_t nRef = refSpeakers.size();
    const std::size_t nHyp = hypSpeakers.size();
    const std::vector<bool> refActive = activity(ref, refIndexes, nRef, numFrames, frameStep);
    const std::vector<bool> hypActive = activity(hyp, hypIndexes, nHyp, numFrames, frameStep);

    // Shared frames are counted over the whole timeline, including those the collar later
    // excludes, so the collar does not affect who is matched with whom.
    std::vector<std::int64_t> overlap(nHyp * nRef, 0);
    for (std::int64_t frame = 0; frame < numFrames; ++frame) {
        const auto f = std::size_t(frame);
        for (std::size_t h = 0; h < nHyp; ++h) {
            if (!hypActive[f * nHyp + h]) {
                continue;
            }
            for (std::size_t r = 0; r < nRef; ++r) {
                overlap[h * nRef + r] += refActive[f * nRef + r] ? 1 : 0;
            }
        }
    }

    // mapped[h]: the reference speaker of hypothesis speaker h, or nRef.
    std::vector<std::size_t> mapped(nHyp, nRef);
    const std::size_t n = std::max(nRef, nHyp);
    const std::int64_t largest =
        overlap.empty() ? 0 : *std::max_element(overlap.begin(), overlap.end());
    // The matrix is padded to a square when one side has more speakers, and a padding cell costs
    // as much as a pair that shares no frame. Taking the overlap from the largest keeps costs at 0
    // or more and makes the cheapest assignment the one with the most shared frames: overlaps of
    // 30 and 5 cost 0 and 25.
    std::vector<std::int64_t> cost(n * n, largest);
    for (std::size_t h = 0; h < nHyp; ++h) {
        for (std::size_t r = 0; r < nRef; ++r) {
            cost[h * n + r] = largest - overlap[h * nRef + r];
        }
    }
    const std::vector<int> assignment = Hungarian::solve(cost, int(n));
    for (std::size_t h = 0; h < nHyp; ++h) {
        const int r = assignment[h];
        // The solver may place a speaker on a padding column or on a partner it shares no frame
        // with; either way the speaker stays unmatched.
        if (r >= 0 && std::size_t(r) < nRef && overlap[h * nRef + std::size_t(r)] > 0) {
            mapped[h] = std::size_t(r);
        }
    }

    const std::vector<bool> scored = collarMask(ref, numFrames, frameStep, collar);
    std::int64_t miss = 0;
    std::int64_t falseAlarm = 0;
    std::int64_t confusion = 0;
    std::int64_t reference = 0;
    for (std::int64_t frame = 0; frame < numFrames; ++frame) {
        const auto f = std::size_t(frame);
        if (!scored[f]) {
            continue;
        }
        std::int64_t refCount = 0;
        for (std::size_t r = 0; r < nRef; ++r) {
            refCount += refActive[f * nRef + r] ? 1 : 0;
        }
        std::int64_t hypCount = 0;
        std::int64_t correct = 0;
        for (std::size_t h = 0; h < nHyp; ++h) {
            if (!hypActive[f * nHyp + h]) {
                continue;
            }
            ++hypCount;
            // The range test must come first: for an unmatched speaker, nRef as a column would
            // point into the next frame's row.
            if (mapped[h] < nRef && refActive[f * nRef + mapped[h]]) {
                ++correct;
            }
        }
        // With 2 reference and 3 hypothesis speakers active and 1 of them correct, the frame adds
        // no miss, 1 false alarm and min(2, 3) - 1 = 1 confusion. The matching is one-to-one, so
        // `correct` cannot exceed the smaller count.
        miss += std::max<std::int64_t>(refCount - hypCount, 0);
        falseAlarm += std::max<std::int64_t>(hypCount - refCount, 0);
        confusion += std::min(refCount, hypCount) - correct;
        reference += refCount;
    }

    DERResult result;
    result.confusion = double(confusion) * frameStep;
    result.falseAlarm = double(falseAlarm) * frameStep;
    result.miss = double(miss) * frameStep;
    result.totalRefSpeech = double(reference) * frameStep;
    // At a step of 0.5, counts of 1 confusion, 2 false alarms and 1 miss over 10 reference frames
    // give (0.5 + 1 + 0.5) / 5 = 0.4. False alarms can lift the rate above 1.
    result.der =
        result.totalRefSpeech > 0
            ? (result.confusion + (result.falseAlarm + result.miss)) / result.totalRefSpeech
            : 0;
    for (std::size_t h = 0; h < nHyp; ++h) {
        if (mapped[h] < nRef) {
            result.mapping.emplace(hypSpeakers[h], refSpeakers[mapped[h]]);
        }
    }
    return result;
}

std::vector<bool> DiarizationDER::collarMask(const std::vector<DERSpeakerSegment>& ref,
                                             std::int64_t numFrames, double frameStep,
                                             double collar) {
    std::vector<bool> scored(std::size_t(std::max<std::int64_t>(numFrames, 0)), true);
    // Without this return a zero collar would still exclude frames: a boundary inside a frame
    // rounds down to its start and up to its end.
    if (!(collar > 0)) {
        return scored;
    }
    for (const DERSpeakerSegment& segment : ref) {
        // Turns that mark no speech in the activity table have no boundaries to forgive either.
        if (!(segment.start < segment.end)) {
            continue;
        }
        for (const double boundary : {segment.start, segment.end}) {
            // Half the collar lies on each side, and rounding outwards excludes frames it only
            // partly covers. With a boundary at 2.0 and both collar and step 0.5, 3.5 goes down to
            // 3 and 4.5 up to 5, so frames 3 and 4 are not scored.
            const std::int64_t lo =
                clampedFrame(std::floor((boundary - collar * 0.5) / frameStep), numFrames);
            const std::int64_t hi =
                clampedFrame(std::ceil((boundary + collar * 0.5) / frameStep), numFrames);
            for (std::int64_t frame = lo; frame < hi; ++frame) {
                scored[std::size_t(frame)] = false;
            }
        }
    }
    return scored;
}

} // namespace kestrune
