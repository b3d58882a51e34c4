#pragma once

#include "SettingsPageEnvironment.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"

#include <QWidget>

class QPushButton;

namespace velmora {

class ContinuousClock;
class SSection;
class VLLabel;
class WhisperModelManager;

// The head of the Dictation page: while no local Whisper model is
// downloaded, a "Getting Started" section that offers the profile
// recommended for this machine; always, under it, the library of voice
// quality profiles and models. The section goes as soon as a model is
// downloaded and comes back when the last one is deleted.
class ModelsSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 24;
    static inline const QString gettingStartedTitle = QStringLiteral("Getting Started");

    explicit ModelsSettingsView(const SettingsPageEnvironment& environment,
                                QWidget* parent = nullptr);

    // The profile a first download fetches, worked out anew for each use.
    LocalModelProfile recommendedProfile() const;
    // The line under the heading: the profile and the model it downloads.
    static QString recommendationLine(const LocalModelProfile& profile);
    bool needsDownload() const;
    static QString gettingStartedFooter();

    SSection& gettingStartedSection() const { return *gettingStarted_; }
    QPushButton& downloadButton() const { return *download_; }

private:
    void buildGettingStarted(ContinuousClock& clock);
    void refresh();
    void downloadRecommendedProfile();

    WhisperModelManager& manager_;
    const SystemCapabilityProfile machine_;
    SSection* gettingStarted_ = nullptr;
    VLLabel* recommendation_ = nullptr;
    QPushButton* download_ = nullptr;
};

} // namespace velmora
