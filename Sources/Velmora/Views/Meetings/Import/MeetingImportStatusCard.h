#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace velmora {

class VLLabel;
class VLSymbolLabel;
class VLTintedPanel;

// The status of the current or last import run of the meetings workspace.
// While a run is in flight: a spinner, the run's title and elapsed time
// (redrawn every second, in the warning colour once the run looks stuck),
// its reassurance line and "Cancel Import". Otherwise the last success, or
// the last failure while the import sheet is closed, or nothing.
class MeetingImportStatusCard : public QWidget {
    Q_OBJECT

public:
    struct State {
        bool isImporting = false;
        std::optional<QString> inFlightTitle;
        std::optional<QString> stage;
        std::optional<QDateTime> startedAt;
        std::optional<QString> safetyDetail;
        bool cancellationRequested = false;
        std::optional<QString> feedback;
        std::optional<QString> error;
        bool isImportSheetShown = false;

        bool operator==(const State&) const = default;
    };

    enum class Form { none, running, feedback, error };

    MeetingImportStatusCard(std::function<void()> onCancel, std::function<QDateTime()> now,
                            ContinuousClock& clock, QWidget* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return state_; }
    // The form the state calls for: running first, then feedback, then an
    // error the sheet does not show itself.
    static Form form(const State& state);
    Form form() const { return form(state_); }

private:
    void buildRunning();
    void buildBanner();
    void redraw();

    const std::function<void()> onCancel_;
    const std::function<QDateTime()> now_;
    ContinuousClock& clock_;
    State state_;
    VLTintedPanel* running_ = nullptr;
    VLSymbolLabel* runningTitle_ = nullptr;
    VLLabel* runningDetail_ = nullptr;
    VLLabel* safetyDetail_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    VLTintedPanel* banner_ = nullptr;
    VLSymbolLabel* bannerLabel_ = nullptr;
    DelayedMainActorTask::Handle tick_;
};

} // namespace velmora
