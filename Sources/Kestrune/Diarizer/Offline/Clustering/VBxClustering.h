#pragma once

#include "Kestrune/Diarizer/Offline/Clustering/SpeakerCountConstraints.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerConfig.h"
#include "Kestrune/Diarizer/Offline/Core/VBxOutput.h"
#include "Kestrune/Diarizer/Offline/Extraction/PLDATransform.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/Signposter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// VBx refinement of a warm-start clustering: variational Bayesian inference
// of a mixture of speaker models in the PLDA latent space, with the
// embeddings modelled as independent. No speaker is ever dropped. Holds no
// mutable state; any thread may call it.
class VBxClustering {
public:
    // The diagnostics of the offline pipeline ("OfflineVBx").
    VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform);
    VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform, AppLogger logger,
                  Signposter signposter);

    // Posteriors, priors, hard labels and the ELBO of each iteration for T
    // rho vectors, warm-started from at most T labels. Never fails: when the
    // inference cannot run (ragged vectors, more labels than vectors, sizes
    // past 32 bits) the warm start comes back with uniform priors.
    VBxOutput refine(const std::vector<std::vector<double>>& rhoFeatures,
                     const std::vector<std::int64_t>& initialClusters) const;

    // refine, then, when the speaker count falls outside the constraints,
    // k-means on trainingEmbeddings (the same items in the same order) to the
    // nearest allowed count.
    VBxOutput
    refineWithConstraints(const std::vector<std::vector<double>>& rhoFeatures,
                          const std::vector<std::vector<double>>& trainingEmbeddings,
                          const std::vector<std::int64_t>& initialClusters,
                          const std::optional<SpeakerCountConstraints>& constraints) const;

    struct VBxResult {
        std::vector<double> gamma;
        std::vector<double> pi;
        std::vector<double> elbos;
    };

    // The inference on a flat T × D feature buffer and a flat T × S warm
    // start. Throws ASRError (processingFailed) when T, S or D does not fit
    // 32 bits or a buffer is shorter than its sizes.
    static VBxResult runVBx(const std::vector<double>& features, std::int64_t frameCount,
                            std::int64_t dimension, const std::vector<double>& phi,
                            std::vector<double> initialGamma, std::int64_t speakerCount,
                            std::int64_t maxIterations, double epsilon, double Fa, double Fb,
                            double initSmoothing);

private:
    static std::vector<std::vector<double>> reshapeGamma(const std::vector<double>& gamma,
                                                         std::int64_t frameCount,
                                                         std::int64_t speakerCount);

    OfflineDiarizerConfig config_;
    PLDATransform pldaTransform_;
    AppLogger logger_;
    Signposter signposter_;
};

} // namespace kestrune
