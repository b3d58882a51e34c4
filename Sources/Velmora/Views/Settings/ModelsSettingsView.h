#pragma once

#include "SettingsPageEnvironment.h"
#include "VelmoraCore/Engines/Selection/FirstModelRecommendation.h"

#include <QWidget>

class QPushButton;

namespace velmora {

class ContinuousClock;
class SSection;
class VLLabel;
class WhisperModelManager;

// The head of the Dictation page: while no local Whisper model is
// downloaded, a "Getting Started" section that offers the first model
// recommended for this machine and the profile that uses it; always, under it, the library of voice
// quality profiles and models. The section goes as soon as a model is
// downloaded and comes back when the last one is deleted.
class ModelsSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 24;
    static inline const QString gettingStartedTitle = QStringLiteral("Getting Started");

    explicit ModelsSettingsView(const SettingsPageEnvironment& environment,
                                QWidget* parent = nullptr);

    // The model a first download fetches and its profile, worked out anew
    // for each use.
    FirstModelRecommendation recommendation() const;
    static QString recommendationLine(const FirstModelRecommendation& recommendation);
    bool needsDownload() const;
    static QString gettingStartedFooter();

    SSection& gettingStartedSection() const { return *gettingStarted_; }
    QPushButton& downloadButton() const { return *download_; }

private:
    void buildGettingStarted(ContinuousClock& clock);
    void refresh();
    void downloadRecommendedModel();

    WhisperModelManager& manager_;
    const SystemCapabilityProfile machine_;
    SSection* gettingStarted_ = nullptr;
    VLLabel* recommendation_ = nullptr;
    QPushButton* download_ = nullptr;
};

} // namespace velmora
