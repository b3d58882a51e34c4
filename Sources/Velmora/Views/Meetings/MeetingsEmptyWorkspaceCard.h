#pragma once

#include "Velmora/Design/VLCard.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

#include <functional>
#include <optional>

class QPushButton;

namespace velmora {

// The first-run card of the meetings workspace: "Start with a meeting
// recording", an import button and, where live capture works, a button that
// starts it (disabled while the session cannot start).
class MeetingsEmptyWorkspaceCard : public VLCard {
    Q_OBJECT

public:
    MeetingsEmptyWorkspaceCard(bool offersLiveCapture, std::function<void()> onImport,
                               std::function<void()> onStartLiveCapture, ContinuousClock& clock,
                               QWidget* parent = nullptr);

    // The help texts end in "(<chord>)", or "(not set)" without one.
    void setImportChord(const std::optional<QString>& chord);
    void setLiveCaptureChord(const std::optional<QString>& chord);
    void setCanStartLiveCapture(bool canStart);

    QPushButton& importButton() const { return *importButton_; }
    // None where live capture is not offered.
    QPushButton* liveCaptureButton() const { return liveCaptureButton_; }

private:
    QPushButton* importButton_;
    QPushButton* liveCaptureButton_ = nullptr;
};

} // namespace velmora
