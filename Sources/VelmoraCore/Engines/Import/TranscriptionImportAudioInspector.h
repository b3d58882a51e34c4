#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stop_token>

// Measures an imported file before it is transcribed: length, channels and
// rate, the level and peak of every channel over the whole file, and how much
// of it is silent or clips, with the warnings these give. Reads the file
// itself (not its converted copy) in blocks through one reused buffer, so
// memory does not grow with the file. Keeps no state.
namespace velmora::TranscriptionImportAudioInspector {

// A frame is silent when its loudest sample is below this.
inline constexpr float silenceThreshold = 0.001F;
// The loudest channel is quiet, though not silent, below this RMS.
inline constexpr float lowVolumeThreshold = 0.004F;
// The quietest active channel is far below the loudest under this ratio.
inline constexpr float imbalanceRatio = 0.25F;

// Inspects the file on a worker thread. Throws PlatformError when the file
// cannot be opened or read as audio (a movie file included), and
// CancellationError when stopToken is stopped.
QCoro::Task<TranscriptionImportAudioDiagnostics> inspect(std::filesystem::path url,
                                                         std::stop_token stopToken = {});

// The same inspection on the calling thread.
TranscriptionImportAudioDiagnostics inspectSynchronously(const std::filesystem::path& url,
                                                         const std::stop_token& stopToken = {});

// The warnings the measurements give, in this order, each at most once:
// stereoSourceWillBeMixedToMono (more than one channel),
// silentChannelDetected (some but not all channels active),
// channelImbalanceDetected (quietest / loudest active RMS below 0.25),
// longSilenceDetected (silence ratio at least 0.25), clippingDetected
// (clipping ratio at least 0.01, or a clipping channel), lowVolumeDetected
// (loudest RMS above 0.0001 and below 0.004).
QList<TranscriptionImportAudioWarning> warnings(qint64 channelCount,
                                                const QList<AudioChannelActivity>& channels,
                                                double silenceRatio, double clippingRatio);

} // namespace velmora::TranscriptionImportAudioInspector
