#pragma once

#include "LocalModelProfileCard.h"
#include "ModelRow.h"
#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QProcessEnvironment>
#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;

namespace velmora {

class ProfileCardGrid;
class SSection;
class VLLabel;
class VLSymbolLabel;
class VLTintedPanel;
class WhisperModelManager;

// The local model library: the manager's last download error as a banner,
// the local engine in use, the current voice quality with a menu of the
// profiles that have a downloaded model (or a button that downloads the
// recommended one), a card per voice-quality profile and a row per
// catalogue model. A model that would not load backs no profile: it is
// neither current, nor selectable, nor what a card is ready with. Everything shown is read from the
// model manager; every action is one call of it. A progress tick moves only its row's bar and its
// card's footer; nothing is rebuilt.
class ModelSettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 24;
    static constexpr int profilePickerWidth = 180;

    struct Environment {
        // The machine a profile is recommended for; this one when absent.
        std::optional<SystemCapabilityProfile> machine{};
        // Where the experimental fast local switch is read.
        QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
        // Must be handed in.
        ContinuousClock* clock = nullptr;
    };

    ModelSettingsView(WhisperModelManager& modelManager, Environment environment,
                      QWidget* parent = nullptr);
    ~ModelSettingsView() override;

    LocalModelPickerState pickerState() const;
    // The downloaded models that are not damaged, in catalogue order.
    QList<WhisperModel> usableModels() const;
    const LocalModelProfile& recommendedProfile() const { return recommended_; }
    static QString localEngineSummary(const LocalModelPickerState& state);
    static QString activeModelSummary(const LocalModelPickerState& state);
    static QString libraryFooter();

    VLTintedPanel& banner() const { return *banner_; }
    VLSymbolLabel& bannerLabel() const { return *bannerLabel_; }
    SSection& localEngineSection() const { return *localEngine_; }
    SSection& voiceQualitySection() const { return *voiceQuality_; }
    VLLabel& selectedProfileLabel() const { return *selectedProfile_; }
    QComboBox& profilePicker() const { return *picker_; }
    QPushButton& downloadRecommendedButton() const { return *downloadRecommended_; }
    ProfileCardGrid& profileGrid() const { return *grid_; }
    const QList<LocalModelProfileCard*>& profileCards() const { return cards_; }
    const QList<ModelRow*>& modelRows() const { return rows_; }

protected:
    // Takes in a model file put into the models folder meanwhile.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildBanner();
    QWidget* buildLocalEngine();
    QWidget* buildVoiceQuality();
    QWidget* buildProfileGrid();
    QWidget* buildLibrary();
    void refreshBanner();
    void refreshChoice();
    void refreshProgress();
    LocalModelProfileCard::State cardState(const LocalModelProfile& profile,
                                           const LocalModelPickerState& picker) const;
    ModelRow::State rowState(const WhisperModel& model) const;
    void chooseProfile(int index);
    void useProfile(const LocalModelProfile& profile);

    WhisperModelManager& manager_;
    const LocalModelProfile recommended_;
    const bool showsFastLocal_;
    ContinuousClock& clock_;
    VLTintedPanel* banner_ = nullptr;
    VLSymbolLabel* bannerLabel_ = nullptr;
    SSection* localEngine_ = nullptr;
    SSection* voiceQuality_ = nullptr;
    QWidget* selectedDot_ = nullptr;
    VLLabel* selectedProfile_ = nullptr;
    QComboBox* picker_ = nullptr;
    QPushButton* downloadRecommended_ = nullptr;
    ProfileCardGrid* grid_ = nullptr;
    QList<LocalModelProfileCard*> cards_;
    QList<ModelRow*> rows_;
};

} // namespace velmora
