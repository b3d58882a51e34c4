#pragma once

#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperRuntimePreflight.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QPushButton;

namespace velmora {

class FasterWhisperBatchTranscriber;
class MiddleElidedText;
class RecordingPillSpinner;
class SDivider;
class SRow;
class VLLabel;
class VLSymbolLabel;

// The "Faster Whisper Runtime" section of the advanced settings: whether
// the managed runtime for long imports is ready, where it lives, what its
// downloaded models take and which installer it would use, with a check, a
// cache clearing and a rebuild. Each action is one call on the section's
// own transcriber, whose report replaces what is shown; the runtime's
// folder lock keeps these calls and a running import from removing what
// the other uses. A build whose channel lacks the runtime shows a notice
// instead and never calls the transcriber.
class AdvancedBatchRuntimeSettingsSection : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        // Must be handed in.
        std::shared_ptr<FasterWhisperBatchTranscriber> batchTranscriber;
        AppDistributionChannel distributionChannel = AppDistributionTarget::channel;
        // Must be handed in.
        ContinuousClock* clock = nullptr;
    };

    explicit AdvancedBatchRuntimeSettingsSection(Environment environment,
                                                 QWidget* parent = nullptr);
    ~AdvancedBatchRuntimeSettingsSection() override;

    const std::optional<FasterWhisperRuntimePreflight>& preflight() const { return preflight_; }
    bool isRefreshing() const { return isRefreshing_; }
    bool isRepairing() const { return isRepairing_; }
    bool isClearingCache() const { return isClearingCache_; }
    bool isWorking() const { return isRefreshing_ || isRepairing_ || isClearingCache_; }
    bool supportsManagedRuntime() const;

    // Each sets its flag, awaits its call and shows the report that comes
    // back; it runs to its end even when the section is closed meanwhile,
    // and its report is dropped when the section is gone by then.
    void refreshRuntimePreflight();
    void clearModelCache();
    void repairManagedRuntime();

Q_SIGNALS:
    // A report arrived and is shown.
    void preflightChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Operation { refresh, clearCache, repair };

    QWidget* buildUnavailable();
    QWidget* buildRuntime();
    SRow* detailRow(const QString& title, const char* objectName, MiddleElidedText*& value);
    void start(Operation operation);
    static QCoro::Task<> run(QPointer<AdvancedBatchRuntimeSettingsSection> section,
                             std::shared_ptr<FasterWhisperBatchTranscriber> transcriber,
                             Operation operation);
    bool& flag(Operation operation);
    void finish(Operation operation, const FasterWhisperRuntimePreflight& report);
    void showState();

    const std::shared_ptr<FasterWhisperBatchTranscriber> batchTranscriber_;
    const AppDistributionChannel distributionChannel_;
    ContinuousClock& clock_;
    std::optional<FasterWhisperRuntimePreflight> preflight_;
    bool isRefreshing_ = false;
    bool isRepairing_ = false;
    bool isClearingCache_ = false;

    VLSymbolLabel* statusTitle_ = nullptr;
    VLLabel* statusDetail_ = nullptr;
    RecordingPillSpinner* spinner_ = nullptr;
    QWidget* details_ = nullptr;
    MiddleElidedText* runtimePath_ = nullptr;
    MiddleElidedText* modelCache_ = nullptr;
    MiddleElidedText* installer_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* clearCacheButton_ = nullptr;
    QPushButton* rebuildButton_ = nullptr;
};

} // namespace velmora
