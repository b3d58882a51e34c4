#pragma once

#include "Velmora/Design/VLTintedPanel.h"

#include <QString>

#include <optional>

namespace velmora {

class VLSymbolLabel;

// The one status line of the live-capture control card, full width: the
// session's error as a warning, or why a capture cannot start yet as a
// quiet note. Hidden when there is neither.
class MeetingLiveCaptureStatusLine final : public VLTintedPanel {
    Q_OBJECT

public:
    enum class Kind { none, error, readiness };

    explicit MeetingLiveCaptureStatusLine(QWidget* parent = nullptr);

    // A non-empty error wins in any phase; the readiness message shows only
    // while idle.
    void present(const std::optional<QString>& errorMessage,
                 const std::optional<QString>& readinessMessage, bool idle);

    Kind kind() const { return kind_; }
    const VLSymbolLabel& label() const { return *label_; }

private:
    VLSymbolLabel* label_;
    Kind kind_ = Kind::none;
};

} // namespace velmora
