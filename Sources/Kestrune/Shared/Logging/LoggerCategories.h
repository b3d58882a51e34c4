/*
 * Names the log categories, and the few special subsystems, as compile-time constants that every
 * including file shares. A component passes its category to AppLogger, which hands it to the sink
 * and also prints it after "Kestrune." on standard error. The constants are string_views while
 * AppLogger takes std::string, so the caller has to build the string explicitly. The texts are
 * what a sink receives in isEnabled and write, so changing one changes what a sink that selects by
 * category has to match.
 */
#pragma once

#include <string_view>

// The category each component of the package logs under, written once. A
// component makes its AppLogger from its category when it is created, with
// the default subsystem unless the component is listed with a subsystem of
// its own below.
namespace kestrune::LoggerCategories {

// The subsystem of the speech-synthesis components that keep their own.
inline constexpr std::string_view ttsSubsystem = "com.kestrune.tts";

// Model hub access and downloads.
inline constexpr std::string_view downloadUtils = "DownloadUtils";
// With the default subsystem, a warning from here carries the tag "[Kestrune.ModelRegistry]" on
// standard error, while SyslogLogSink writes "[com.brevanta:ModelRegistry]" unless the default was
// changed before the logger was made.
inline constexpr std::string_view modelRegistry = "ModelRegistry";

// The inverse text normaliser, which logs under a subsystem of its own.
inline constexpr std::string_view textNormalizerSubsystem = "Kestrune";
// Needs AppLogger's two-argument constructor with textNormalizerSubsystem. SyslogLogSink then
// writes "[Kestrune:ITN]"; standard error shows "[Kestrune.ITN]", whose prefix is fixed and
// doesn't come from the subsystem.
inline constexpr std::string_view textNormalizer = "ITN";

// Speech recognition.
inline constexpr std::string_view asrManager = "ASR";
inline constexpr std::string_view chunkProcessor = "ChunkProcessor";
inline constexpr std::string_view asrModels = "AsrModels";
// The text differs from the constant's name, so search logs for "SlidingWindowASR". A search for
// plain "ASR" finds this category as well as asrManager's.
inline constexpr std::string_view slidingWindowAsrManager = "SlidingWindowASR";
inline constexpr std::string_view slidingWindowAsrSession = "SlidingWindowSession";
inline constexpr std::string_view streamingEouAsrManager = "StreamingEOU";
inline constexpr std::string_view streamingNemotronAsrManager = "NemotronStreaming";
inline constexpr std::string_view streamingNemotronMultilingualAsrManager =
    "NemotronMultilingualStreaming";
inline constexpr std::string_view streamingUnifiedAsrManager = "UnifiedStreaming";
// Shares the start "Unified" with the streaming category above, so a sink that matches by prefix
// needs the full text to tell the two apart.
inline constexpr std::string_view unifiedAsrManager = "UnifiedOffline";
inline constexpr std::string_view ctcKeywordSpotter = "CtcKeywordSpotter";
inline constexpr std::string_view ctcModels = "CtcModels";
inline constexpr std::string_view customVocabulary = "CustomVocabulary";
inline constexpr std::string_view vocabularyRescorer = "VocabularyRescorer";
inline constexpr std::string_view arpaLanguageModel = "ARPALanguageModel";
inline constexpr std::string_view senseVoiceManager = "SenseVoiceManager";
inline constexpr std::string_view senseVoiceModels = "SenseVoiceModels";
inline constexpr std::string_view paraformerManager = "ParaformerManager";
inline constexpr std::string_view paraformerModels = "ParaformerModels";

// Diarization and voice activity detection.
inline constexpr std::string_view diarizerManager = "Diarizer";
// The category above, "Diarizer", also occurs inside "LSEENDDiarizer", "OfflineDiarizer" and
// "SortformerDiarizerPipeline"; searching for the whole tag "[Kestrune.Diarizer]" finds it alone.
inline constexpr std::string_view segmentationProcessor = "Segmentation";
inline constexpr std::string_view speakerManager = "SpeakerManager";
inline constexpr std::string_view speakerUtilities = "SpeakerUtilities";
inline constexpr std::string_view embeddingExtractor = "EmbeddingExtractor";
inline constexpr std::string_view vadManager = "VadManager";
inline constexpr std::string_view lseendDiarizer = "LSEENDDiarizer";
inline constexpr std::string_view offlineDiarizerManager = "OfflineDiarizer";
inline constexpr std::string_view pldaTransform = "OfflinePLDA";
inline constexpr std::string_view sortformerDiarizer = "SortformerDiarizerPipeline";
inline constexpr std::string_view sortformerStateUpdater = "SortformerStateUpdater";
inline constexpr std::string_view sortformerModels = "SortformerModels";

// Audio.
inline constexpr std::string_view audioConverter = "AudioConverter";
inline constexpr std::string_view audioSourceFactory = "AudioSourceFactory";

// Speech synthesis. MultilingualG2PModel and PocketTtsModelStore log under
// ttsSubsystem.
inline constexpr std::string_view kokoroAneManager = "KokoroAneManager";
inline constexpr std::string_view kokoroAneModelStore = "KokoroAneModelStore";
inline constexpr std::string_view mandarinG2P = "MandarinG2P";
// Under ttsSubsystem the syslog tag reads "[com.kestrune.tts:MultilingualG2PModel]", and
// setDefaultSubsystem has no effect on it, since the subsystem is passed explicitly.
inline constexpr std::string_view multilingualG2PModel = "MultilingualG2PModel";
inline constexpr std::string_view pocketTtsModelStore = "PocketTtsModelStore";
inline constexpr std::string_view pocketTtsManager = "PocketTtsManager";
inline constexpr std::string_view pocketTtsConstantsLoader = "PocketTtsConstantsLoader";
inline constexpr std::string_view pocketTtsResourceDownloader = "PocketTtsResourceDownloader";
inline constexpr std::string_view pocketTtsVoiceCloner = "PocketTtsVoiceCloner";
inline constexpr std::string_view pocketTtsSynthesizer = "PocketTtsSynthesizer";
inline constexpr std::string_view pocketTtsSession = "PocketTtsSession";
inline constexpr std::string_view styleTTS2ModelStore = "StyleTTS2ModelStore";
inline constexpr std::string_view styleTTS2Synthesizer = "StyleTTS2Synthesizer";
inline constexpr std::string_view styleTTS2Phonemizer = "StyleTTS2Phonemizer";
inline constexpr std::string_view styleTTS2Manager = "StyleTTS2Manager";
inline constexpr std::string_view supertonic3ModelStore = "Supertonic3ModelStore";
inline constexpr std::string_view supertonic3Manager = "Supertonic3Manager";
inline constexpr std::string_view supertonic3Synthesizer = "Supertonic3Synthesizer";
inline constexpr std::string_view supertonic3ResourceDownloader = "Supertonic3ResourceDownloader";

} // namespace kestrune::LoggerCategories
