#pragma once

#include "OllamaModelRowFrame.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaPopularModel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora {

class OllamaModelManager;
class VLAnimatedVisibility;
class VLLabel;

// One suggested model the local server can download: its name, parameter
// size and description, then one download control driven by the manager's
// maps: the download button, the running download's bar and percentage, or
// the failure symbol (its tooltip the manager's text) with a retry button.
class OllamaPopularModelRow final : public OllamaModelRowFrame {
    Q_OBJECT

public:
    enum class ControlState { idle, downloading, failed };

    OllamaPopularModelRow(OllamaPopularModel model, OllamaModelManager& manager,
                          ContinuousClock& clock, QWidget* parent = nullptr);
    ~OllamaPopularModelRow() override;

    const OllamaPopularModel& model() const { return model_; }
    ControlState controlState() const { return state_; }
    // Follows the manager's progress and error for this model.
    void refreshControl();

    // The fraction as a whole percentage, rounded down, held within 0 … 100
    // ("42%" for 0.4267, "99%" for 0.999).
    static int wholePercent(double fraction);
    static QString percentText(double fraction);

private:
    void buildContent(ContinuousClock& clock);
    QWidget* buildDownloadButton(QWidget* parent);
    QWidget* buildProgress(QWidget* parent);
    QWidget* buildFailure(QWidget* parent);
    ControlState currentState() const;
    void present(ControlState state, bool animated);

    const OllamaPopularModel model_;
    OllamaModelManager& manager_;
    ControlState state_ = ControlState::idle;
    QProgressBar* progressBar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* errorSymbol_ = nullptr;
    VLAnimatedVisibility* idleVisibility_ = nullptr;
    VLAnimatedVisibility* downloadingVisibility_ = nullptr;
    VLAnimatedVisibility* failedVisibility_ = nullptr;
};

} // namespace velmora
