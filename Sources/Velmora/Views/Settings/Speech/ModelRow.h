#pragma once

#include "Velmora/Views/Settings/Providers/OllamaModelRowFrame.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora {

class TagBadge;
class VLLabel;
class VLTruncatedText;

// One Whisper model of the local library: its name (with a "Recommended"
// badge), size and language, its speed and accuracy ratings, and one action
// area that fits the model: a bar and a cancel button while it downloads, a
// download button, "Use" and a trash button (deleting after a
// confirmation), or the check mark of the active model. The row forwards
// each press to the page's actions and shows whatever state the page gives
// it next; it keeps only its hover and its open confirmation.
class ModelRow final : public OllamaModelRowFrame {
    Q_OBJECT

public:
    static constexpr int ratingColumnWidth = 110;
    static constexpr int actionColumnWidth = 72;
    static constexpr int progressBarWidth = 44;
    static constexpr int nameLineLimit = 2;

    // What the page says about the model; rebuilt on every change.
    struct State {
        bool isDownloaded = false;
        bool isActive = false;
        // A running download's fraction; none when none runs.
        std::optional<double> downloadProgress{};
        bool isRecommended = false;
        // Downloaded, but whisper.cpp would not load the file.
        bool isDamaged = false;

        bool operator==(const State&) const = default;
    };

    struct Actions {
        std::function<void()> onDownload = [] {
        };
        std::function<void()> onDelete = [] {
        };
        std::function<void()> onSelect = [] {
        };
        std::function<void()> onCancel = [] {
        };
    };

    // The one control group the row shows, tested in this order; a damaged
    // model's group ("Would not load", "Download again" and "Delete") sits
    // under its name, and its action area stays empty.
    enum class ActionState { downloading, notDownloaded, damaged, downloaded, active };

    static constexpr QLatin1StringView loadFailureText{"Would not load"};
    // Its colour: the error red lifted so that the caption keeps 4.5:1 on
    // the lightest surface a row is drawn on (a raised card under the
    // active row's tint), where the plain red gives about 4.3:1.
    static QColor loadFailureColor();
    static constexpr QLatin1StringView downloadAgainTitle{"Download again"};
    static constexpr QLatin1StringView deleteTitle{"Delete"};

    ModelRow(WhisperModel model, State state, bool isCompact, Actions actions,
             ContinuousClock& clock, QWidget* parent = nullptr);
    ~ModelRow() override;

    const WhisperModel& model() const { return model_; }
    const State& state() const { return state_; }
    bool isCompact() const { return isCompact_; }
    // Shows the new state; only what changed is touched, so a progress tick
    // moves the bar and nothing else.
    void setState(const State& state);

    static ActionState actionState(const State& state);
    ActionState actionState() const { return actionState(state_); }

    // The open confirmation, if any.
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    static QString deleteConfirmationTitle(const WhisperModel& model);
    static QString deleteConfirmationMessage(const WhisperModel& model);

    QProgressBar& progressBar() const { return *progressBar_; }

    // Outlines the row in the primary colour: the row a failure's
    // "Open Dictation Settings" led to.
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildModelInfo();
    QWidget* buildRatingStack();
    QWidget* buildActionArea();
    QWidget* buildLoadFailureLine(QWidget* owner);
    void showActionState();
    void showProgress();
    void confirmDeletion();

    const WhisperModel model_;
    const bool isCompact_;
    const Actions actions_;
    State state_;
    VLTruncatedText* name_ = nullptr;
    TagBadge* recommended_ = nullptr;
    QWidget* downloading_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* download_ = nullptr;
    QWidget* downloaded_ = nullptr;
    QLabel* checkmark_ = nullptr;
    QWidget* loadFailure_ = nullptr;
    bool marked_ = false;
    QPointer<QMessageBox> confirmation_;
};

} // namespace velmora
