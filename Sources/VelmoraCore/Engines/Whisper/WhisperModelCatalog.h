#pragma once

#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QList>
#include <QString>

#include <optional>

// The fixed list of ggml Whisper models offered for on-device transcription,
// and the choices made from it.
namespace velmora::WhisperModelCatalog {

// The main-branch file folder of the whisper.cpp ggml model repository on the
// model hub, without a trailing slash.
QString huggingFaceBase();

// The ten models, smallest family first. Every list of downloaded models
// follows this order, and tie-breaks that keep the earlier entry depend on it.
const QList<WhisperModel>& allModels();

// The entry whose id equals the argument exactly.
std::optional<WhisperModel> model(const QString& id);

// "ggml-small" from the catalogue.
WhisperModel firstRunStarterModel();
// The entry "ggml-small" of the list, else the list's first entry. An empty
// list is a programming error and stops the program.
WhisperModel firstRunStarterModel(const QList<WhisperModel>& models);

// The model recommended as the first download on this machine: the starter
// when it fits the memory budget of the upgrade rule, else the best
// multilingual model that does (and is no larger than the starter).
// Onboarding, the tray popover and the engine readiness's fix name this
// model, with its size; the home and the speech settings offer a profile.
WhisperModel recommendedFirstModel();
WhisperModel recommendedFirstModel(const SystemCapabilityProfile& profile);

// "Small (466 MB)": the display name and download size of a model.
QString nameWithSize(const WhisperModel& model);

// The upgrade for this machine's memory over the whole catalogue.
WhisperModel preferredUpgradeModel();
// The upgrade for this machine's memory over the given list.
WhisperModel preferredUpgradeModel(const QList<WhisperModel>& models);
// The most accurate multilingual entry (all entries when none is
// multilingual) whose size fits the memory budget (all of them when none
// fits); equal accuracy goes to the smaller file, then the earlier entry.
// Only the profile's memoryGB is read. An empty list gives
// firstRunStarterModel(models), which stops the program.
WhisperModel preferredUpgradeModel(const SystemCapabilityProfile& profile,
                                   const QList<WhisperModel>& models);

// The largest file size in bytes the upgrade rule allows for a memory size.
qint64 upgradeSizeBudget(qint64 memoryGB);

// huggingFaceBase + "/" + the file name, percent-encoding the name when it
// does not parse as it is; the base itself when nothing parses.
QUrl downloadURL(const QString& fileName);
// The same under another model hub folder (such as a local mirror).
QUrl downloadURL(const QString& fileName, const QString& base);

} // namespace velmora::WhisperModelCatalog
