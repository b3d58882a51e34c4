#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

    // Whether the step's detail only says again a figure of the plan's own
    // detail (the test capture's range, the target time): a list that shows
    // the plan's detail leaves such a step's detail out, so each figure is
    // said once.
    bool repeatsPlanFigures(const Step& step) const;

    // The ids of the steps that are done, in plan order: the permissions
    // once live capture has all it needs, the test capture once one recorded,
    // the local transcript once that test capture was transcribed. Choosing
    // the sources and judging playback are the user's own and never ticked.
    QStringList completedStepIDs(bool permissionsGranted, bool testCaptureRecorded,
                                 bool testCaptureTranscribed) const;
};

} // namespace velmora
