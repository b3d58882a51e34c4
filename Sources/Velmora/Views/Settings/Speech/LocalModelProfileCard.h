#pragma once

#include "Velmora/Design/VLTintedPanel.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <functional>
#include <optional>

class QPushButton;

namespace velmora {

class TagBadge;
class VLLabel;

// One voice-quality profile as a card: its name and purpose, the size,
// language and ratings of its preferred model, whether it is ready, and the
// one action that fits: download the preferred model, cancel that download,
// use the profile, or nothing for the profile in use. At least 220 tall,
// with the footer at the bottom; the card itself does nothing when clicked.
class LocalModelProfileCard final : public VLTintedPanel {
    Q_OBJECT

public:
    static constexpr int minimumCardHeight = 220;
    static constexpr int inset = 16;
    static constexpr double cornerRadius = 14;

    // What the page says about the profile; rebuilt on every change.
    struct State {
        // The downloaded model the profile would use now.
        std::optional<WhisperModel> resolvedModel{};
        bool isSelected = false;
        bool isRecommended = false;
        // A download of the preferred model runs.
        bool isDownloading = false;
        // The downloaded model the profile would use were it not damaged.
        std::optional<WhisperModel> damagedModel{};

        bool operator==(const State&) const = default;
    };

    struct Actions {
        std::function<void()> onDownload = [] {
        };
        std::function<void()> onSelect = [] {
        };
        std::function<void()> onCancelDownload = [] {
        };
    };

    // The footer's one state, tested in this order.
    enum class Footer { downloading, download, use, selected };

    LocalModelProfileCard(LocalModelProfile profile, WhisperModel preferredModel, State state,
                          Actions actions, ContinuousClock& clock, QWidget* parent = nullptr);
    ~LocalModelProfileCard() override;

    const LocalModelProfile& profile() const { return profile_; }
    const State& state() const { return state_; }
    void setState(const State& state);

    static Footer footer(const State& state);
    Footer footer() const { return footer(state_); }
    // "Ready with <model>", "<model> would not load" or "Downloads <model>
    // for this voice quality".
    QString statusSummary() const;

    static QColor backgroundFill(bool isSelected);
    static QColor outlineColor(bool isSelected);

private:
    QWidget* buildHeader();
    QWidget* buildBadgeLine();
    QWidget* buildRatingStack();
    QWidget* buildFooter(ContinuousClock& clock);
    void present(const State& previous);

    const LocalModelProfile profile_;
    const WhisperModel preferredModel_;
    const Actions actions_;
    State state_;
    VLLabel* name_ = nullptr;
    TagBadge* recommended_ = nullptr;
    VLLabel* status_ = nullptr;
    QWidget* downloading_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* selected_ = nullptr;
};

} // namespace velmora
