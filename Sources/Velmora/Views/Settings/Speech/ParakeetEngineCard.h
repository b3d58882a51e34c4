#pragma once

#include "VelmoraCore/Engines/Parakeet/ParakeetModelState.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QProgressBar;
class QPushButton;

namespace velmora {

class ParakeetModelManager;
class VLLabel;
class VLSymbolLabel;

// The on-device Parakeet model's card: a header naming the engine, then
// what the model manager is doing, one layout per state: "Download model",
// a bar with "Downloading… n%", "Preparing model…", "Ready" with the size
// and "Remove" (after a confirmation), or the failure's message with
// "Retry". Every time the card comes into view it asks the manager to load
// an already downloaded model in advance; leaving the screen stops waiting
// for that load and never touches a download.
class ParakeetEngineCard final : public QWidget {
    Q_OBJECT

public:
    explicit ParakeetEngineCard(ParakeetModelManager& model, ContinuousClock& clock,
                                QWidget* parent = nullptr);
    ~ParakeetEngineCard() override;

    static QString title();
    static QString subtitle();
    // "Downloading… " and the fraction as a whole percentage, halves away
    // from zero.
    static QString downloadingText(double fraction);
    // The model folder's size; none for 0 bytes or less.
    static std::optional<QString> sizeText(qint64 bytes);

    // The layout shown now: the case of the state it last drew.
    ParakeetModelState::Case shownCase() const { return shown_; }
    // The open removal confirmation, if any.
    QMessageBox* removeConfirmation() const { return confirmation_; }
    // Whether the card waits for the load it started when it came into view.
    bool isPrewarming() const { return prewarm_ && !prewarm_->isReady(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildNotDownloaded();
    QWidget* buildDownloading();
    QWidget* buildPreparing(ContinuousClock& clock);
    QWidget* buildReady();
    QWidget* buildFailed();
    void present(const ParakeetModelState& state);
    void startDownload();
    void confirmRemoval();

    ParakeetModelManager& model_;
    ParakeetModelState::Case shown_ = ParakeetModelState::Case::notDownloaded;
    QWidget* notDownloaded_ = nullptr;
    QWidget* downloading_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    VLLabel* percentage_ = nullptr;
    QWidget* preparing_ = nullptr;
    QWidget* ready_ = nullptr;
    VLLabel* size_ = nullptr;
    QWidget* failed_ = nullptr;
    VLSymbolLabel* failure_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    std::optional<QCoro::Task<>> prewarm_;
};

} // namespace velmora
