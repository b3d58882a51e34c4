#pragma once

#include <QList>
#include <QString>

namespace velmora {

// The guided proof a user runs before trusting live capture with a real
// meeting: a short test capture, a look at playback and meters, and a local
// transcript, each step with its own stable key.
struct MeetingFirstValuePlan {
    struct Step {
        QString id;
        QString title;
        QString detail;

        bool operator==(const Step&) const = default;
    };

    QString headline;
    QString detail;
    int targetCompletionSeconds = 0;
    int testCaptureMinimumSeconds = 0;
    int testCaptureMaximumSeconds = 0;
    QList<Step> steps;

    bool operator==(const MeetingFirstValuePlan&) const = default;

    // The one plan the application shows, built on first use.
    static const MeetingFirstValuePlan& standard();

    // "under 2 minutes", a fixed text whatever the target seconds say.
    QString targetCompletionLabel() const;
    // The test capture's range, e.g. "20-30 seconds".
    QString testCaptureDurationLabel() const;
};

} // namespace velmora
