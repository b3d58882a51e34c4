#pragma once

#include <QString>

#include <optional>

namespace velmora {

// An action item of the sample meeting.
struct ScreenshotStagingMeetingActionItemFixture {
    QString text;
    std::optional<QString> assigneeName;
    std::optional<QString> deadline;

    bool operator==(const ScreenshotStagingMeetingActionItemFixture&) const = default;
};

} // namespace velmora
