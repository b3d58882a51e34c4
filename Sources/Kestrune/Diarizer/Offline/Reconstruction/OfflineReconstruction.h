#pragma once

#include "Kestrune/Diarizer/Core/TimedSpeakerSegment.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerConfig.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationOutput.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrune {

// The last stage of the offline diarizer: per-window speaker activations
// and the cluster of each window-local speaker become timed segments of
// global speakers ("S1", "S2", …) on one frame grid, merged across short
// gaps, cleared of short pieces and, when configured, of overlaps. Pure
// functions of their arguments; any thread may call them.
class OfflineReconstruction {
public:
    // Category "OfflineReconstruction".
    explicit OfflineReconstruction(OfflineDiarizerConfig config);
    OfflineReconstruction(OfflineDiarizerConfig config, AppLogger logger);

    // The segments in start order; empty when there is nothing to rebuild
    // (no windows, no frames, a frame duration that is not a positive finite
    // number or a recording too long for the frame grid). Labels outside
    // 0 ..< max(centroids, 1) belong to no cluster.
    std::vector<TimedSpeakerSegment>
    buildSegments(const SegmentationOutput& segmentation,
                  const std::vector<std::vector<std::int64_t>>& hardClusters,
                  const std::vector<std::vector<double>>& centroids) const;

    // The mean embedding of each speaker, every segment weighing the same.
    // A segment whose embedding length differs from the speaker's first is
    // left out of the mean.
    static std::map<std::string, std::vector<float>>
    buildSpeakerDatabase(const std::vector<TimedSpeakerSegment>& segments);

private:
    std::vector<TimedSpeakerSegment> mergeSegments(std::vector<TimedSpeakerSegment> segments,
                                                   double gapThreshold) const;
    std::vector<TimedSpeakerSegment> sanitize(std::vector<TimedSpeakerSegment> segments) const;
    std::vector<TimedSpeakerSegment>
    excludeOverlaps(const std::vector<TimedSpeakerSegment>& segments) const;

    OfflineDiarizerConfig config_;
    AppLogger logger_;
};

} // namespace kestrune
