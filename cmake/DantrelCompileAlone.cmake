# Sources that compile alone instead of in a unity batch, per target: a name
# local to each clashes with one of a neighbour in the same batch. Paths are
# relative to the repository root.

set(dantrel_compile_alone_Kestrune
    Sources/Kestrune/ASR/Cohere/CohereAsrConfig.cpp
    Sources/Kestrune/ASR/Cohere/CoherePipeline.cpp
    Sources/Kestrune/ASR/Paraformer/ParaformerModels.cpp
    Sources/Kestrune/ASR/Paraformer/ParaformerPrecision.cpp
    Sources/Kestrune/ASR/Parakeet/AsrManager.cpp
    Sources/Kestrune/ASR/Parakeet/AsrManagerPipeline.cpp
    Sources/Kestrune/ASR/Parakeet/AsrManagerTranscription.cpp
    Sources/Kestrune/ASR/Parakeet/AsrModelVersion.cpp
    Sources/Kestrune/ASR/Parakeet/AsrModels.cpp
    Sources/Kestrune/ASR/Parakeet/Chunking/ChunkProcessor.cpp
    Sources/Kestrune/ASR/Parakeet/Chunking/ChunkProcessorArbitration.cpp
    Sources/Kestrune/ASR/Parakeet/Chunking/ChunkProcessorDecoding.cpp
    Sources/Kestrune/ASR/Parakeet/Chunking/ChunkProcessorSilenceSearch.cpp
    Sources/Kestrune/ASR/Parakeet/Decoder/TdtModelInference.cpp
    Sources/Kestrune/ASR/Parakeet/ParakeetLanguagePackLoader.cpp
    Sources/Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.cpp
    Sources/Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.cpp
    Sources/Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronSpeculativeBlankDecoder.cpp
    Sources/Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManagerChunk.cpp
    Sources/Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManagerIntake.cpp
    Sources/Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManagerLoading.cpp
    Sources/Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManagerVariants.cpp
    Sources/Kestrune/ASR/Parakeet/Streaming/NemotronStreamingConfig.cpp
    Sources/Kestrune/ASR/Parakeet/Streaming/StreamingEouAsrManager.cpp
    Sources/Kestrune/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.cpp
    Sources/Kestrune/ASR/Parakeet/Unified/UnifiedAsrManager.cpp
    Sources/Kestrune/Diarizer/Clustering/SpeakerUtilities.cpp
    Sources/Kestrune/Diarizer/Core/DiarizerModels.cpp
    Sources/Kestrune/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.cpp
    Sources/Kestrune/Diarizer/Offline/Segmentation/SegmentationStatistics.cpp
    Sources/Kestrune/Diarizer/Sortformer/SortformerDiarizer.cpp
    Sources/Kestrune/Diarizer/Sortformer/SortformerModels.cpp
    Sources/Kestrune/ML/MLPreparedPrediction.cpp
    Sources/Kestrune/Shared/Audio/MappedFile.cpp
    Sources/Kestrune/Shared/Audio/MonoResamplingPass.cpp
    Sources/Kestrune/Shared/Download/RepositoryDownloader.cpp
    Sources/Kestrune/TTS/KokoroAne/G2P/English/KokoroAneEnglishPhonemizer.cpp
    Sources/Kestrune/TTS/PocketTTS/PocketTtsKVCache.cpp
    Sources/Kestrune/TTS/PocketTTS/PocketTtsModelStore.cpp
    Sources/Kestrune/TTS/PocketTTS/PocketTtsResourceDownloader.cpp
    Sources/Kestrune/TTS/PocketTTS/PocketTtsSession.cpp
    Sources/Kestrune/TTS/PocketTTS/PocketTtsSynthesisInputs.cpp
    Sources/Kestrune/TTS/PocketTTS/PocketTtsVoiceCloner.cpp
    Sources/Kestrune/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.cpp
)

set(dantrel_compile_alone_KestruneTests
    Tests/KestruneTests/ASR/Parakeet/Chunking/ChunkProcessorMergeTests.cpp
    Tests/KestruneTests/ASR/Parakeet/Streaming/NemotronChunkArraysTests.cpp
    Tests/KestruneTests/ASR/Parakeet/Streaming/StreamingChunkSizeTests.cpp
    Tests/KestruneTests/ASR/Parakeet/Streaming/StreamingEouAsrManagerTests.cpp
    Tests/KestruneTests/ASR/Parakeet/Unified/UnifiedTorchScriptTests.cpp
)

set(dantrel_compile_alone_Velmora
    Sources/Velmora/Models/LiveTranscriptionModeCoordinator.cpp
    Sources/Velmora/Views/AudioSources/AudioSourcePresetCard.cpp
    Sources/Velmora/Views/Meetings/Detail/MeetingSummaryView.cpp
    Sources/Velmora/Views/Meetings/Detail/MeetingTranscriptView.cpp
    Sources/Velmora/Views/Onboarding/ModelOptionCard.cpp
    Sources/Velmora/Views/Settings/Advanced/AdvancedEngineSettingsSection.cpp
    Sources/Velmora/Views/Settings/General/GeneralTextOutputSection.cpp
    Sources/Velmora/Views/Settings/Modes/RunningAppPickerView.cpp
    Sources/Velmora/Views/Settings/Setup/PermissionsSettingsView.cpp
    Sources/Velmora/Views/Settings/Setup/ReadinessDiagnosticsView.cpp
    Sources/Velmora/Views/Settings/Speech/ParakeetEngineCard.cpp
    Sources/Velmora/Views/Settings/Speech/VocabularyEditor.cpp
    Sources/Velmora/Views/WorkspacePlaceholderView.cpp
)

set(dantrel_compile_alone_VelmoraCore
    Sources/VelmoraCore/Account/Service/DantrelAPIClient.cpp
    Sources/VelmoraCore/Audio/Capture/AudioCaptureSignalPath.cpp
    Sources/VelmoraCore/Platform/Audio/SoundFileWriter.cpp
    Sources/VelmoraCore/Platform/Audio/FFmpegAacFileWriter.cpp
    Sources/VelmoraCore/Platform/Audio/FFmpegAudioDecoder.cpp
    Sources/VelmoraCore/Support/Process/FileLock.cpp
    Sources/VelmoraCore/Platform/Pulse/PulseMeetingLiveSampleSource.cpp
    Sources/VelmoraCore/Support/Sqlite/SqliteDatabase.cpp
    Sources/VelmoraCore/Support/Sqlite/SqliteStatementReader.cpp
    Sources/VelmoraCore/Providers/LocalModelServer/OllamaServerClient.cpp
    Sources/VelmoraCore/Meetings/MeetingImportCoordinator.cpp
    Sources/VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.cpp
    Sources/VelmoraCore/Permissions/SystemSettingsOpener.cpp
    Sources/VelmoraCore/System/Diagnostics/AnalyticsManager.cpp
    Sources/VelmoraCore/Engines/Whisper/WhisperLocalEngine.cpp
    Sources/VelmoraCore/Engines/Whisper/WhisperModelManager.cpp
    Sources/VelmoraCore/Engines/Whisper/WhisperTakeLevel.cpp
)

set(dantrel_compile_alone_VelmoraCoreTests
    Tests/VelmoraCoreTests/Audio/Sources/AudioSourceConfigurationTests.cpp
    Tests/VelmoraCoreTests/Benchmark/TranscriptionQualityBenchmarkEvaluationTests.cpp
    Tests/VelmoraCoreTests/Enhancement/Modes/BuiltInModesTests.cpp
    Tests/VelmoraCoreTests/FileTranscription/HistoryRetranscriptionTargetPlannerTests.cpp
    Tests/VelmoraCoreTests/Library/Data/DataManagementSupportBackupTests.cpp
    Tests/VelmoraCoreTests/Recording/AudioCaptureManagerTests.cpp
    Tests/VelmoraCoreTests/Settings/Advanced/BatchRuntimeStatusTests.cpp
    Tests/VelmoraCoreTests/Settings/General/TextOutputPresentationSupportTests.cpp
    Tests/VelmoraCoreTests/Support/Time/BootTimeClockTests.cpp
    # Alone: in batches they would move older tests that share local names
    # (the readiness kinds, the summary inputs) into one.
    Tests/VelmoraCoreTests/Platform/Portal/DesktopPortalFrontendTests.cpp
    Tests/VelmoraCoreTests/Platform/Portal/FakeGlobalShortcutsBackend.cpp
    Tests/VelmoraCoreTests/Platform/Portal/FakeRemoteDesktopBackend.cpp
    Tests/VelmoraCoreTests/Platform/Portal/GlobalShortcutsHotkeySourceTests.cpp
    Tests/VelmoraCoreTests/Platform/Portal/GlobalShortcutsPortalSessionTests.cpp
    Tests/VelmoraCoreTests/Platform/Portal/PrivatePortalBus.cpp
    Tests/VelmoraCoreTests/Platform/Portal/RemoteDesktopPortalRoadTests.cpp
    Tests/VelmoraCoreTests/Platform/Portal/StandInPortalFrontend.cpp
    # Alone: in batches they would move older tests that share local names
    # (the model lists) into one.
    Tests/VelmoraCoreTests/Dictation/DictationRoadFixture.cpp
    Tests/VelmoraCoreTests/Dictation/DictationRoadTests.cpp
)

set(dantrel_compile_alone_VelmoraTests
    # Alone: in a batch it would move two older tests that share local names
    # (the modifier masks) into one.
    Tests/VelmoraTests/App/ProgramOpenMpWaitPolicyTests.cpp
    Tests/VelmoraTests/Views/KeyboardShortcutCommandListTests.cpp
)

set(dantrel_compile_alone_kestrune_ffmpeg
    Sources/Kestrune/Shared/Audio/FFmpeg/FFmpegDecodingSession.cpp
    Sources/Kestrune/Shared/Audio/FFmpeg/FFmpegResamplingSession.cpp
)

