/*
 * Holds the fixed texts and figures of the guided capture proof and derives from them what a step
 * list needs. The standard plan is one shared constant; the other methods read whichever plan they
 * are called on. Step ids tie the plan to its progress logic, and the figures inside the texts let
 * a list spot repeated details.
 */
#include "MeetingFirstValuePlan.h"

#include "VelmoraCore/Support/CountedNoun.h"

namespace velmora {

const MeetingFirstValuePlan& MeetingFirstValuePlan::standard() {
    // Function-local static: built once, on the first call, even when threads race for it, and
    // then handed out by reference without copying.
    static const MeetingFirstValuePlan plan{
        .headline = QStringLiteral("Prove capture before the meeting"),
        .detail = QStringLiteral("Run a 20-30 second test capture, confirm playback and channel "
                                 "meters, then create a local transcript in under 2 minutes."),
        .targetCompletionSeconds = 120,
        .testCaptureMinimumSeconds = 20,
        .testCaptureMaximumSeconds = 30,
        .steps =
            {
                {QStringLiteral("permissions"), QStringLiteral("Allow capture permissions"),
                 QStringLiteral("Microphone and system audio are available before live capture.")},
                {QStringLiteral("audio-sources"), QStringLiteral("Choose meeting sources"),
                 QStringLiteral("Pick the microphone or interface input and keep Remote/System "
                                "audio separate.")},
                {QStringLiteral("test-capture"), QStringLiteral("Run test capture"),
                 QStringLiteral("Record 20-30 seconds before the real call.")},
                {QStringLiteral("playback-meters"), QStringLiteral("Confirm playback and meters"),
                 QStringLiteral("Check that voice and Remote/System audio are audible with no "
                                "silence or clipping.")},
                {QStringLiteral("local-transcript"), QStringLiteral("Create local transcript"),
                 QStringLiteral("Finish the proof with a local transcript in under 2 minutes.")},
            },
    };
    return plan;
}

QString MeetingFirstValuePlan::targetCompletionLabel() const {
    return QStringLiteral("under 2 minutes");
}

QString MeetingFirstValuePlan::testCaptureDurationLabel() const {
    // QString::number writes plain digits, never grouping separators.
    return QString::number(testCaptureMinimumSeconds) + QLatin1Char('-') +
           countedNoun(testCaptureMaximumSeconds, u"second", u"seconds");
}

} // namespace velmora

namespace velmora {

// Compares the bare range "20-30", without the noun, because the plan's detail says "20-30 second
// test capture" and would not contain "20-30 seconds". In the standard plan, test-capture repeats
// the range and local-transcript the target, while permissions repeats neither.
bool MeetingFirstValuePlan::repeatsPlanFigures(const Step& step) const {
    const QString range = QString::number(testCaptureMinimumSeconds) + u'-' +
                          QString::number(testCaptureMaximumSeconds);
    const QString target = targetCompletionLabel();
    return (detail.contains(range) && step.detail.contains(range)) ||
           (detail.contains(target) && step.detail.contains(target));
}

// Walks the plan's steps, so the result keeps their order whatever the flags. Permissions and a
// recording without a transcript give "permissions", "test-capture". The ids are matched
// literally: renaming one in standard() without changing it here leaves that step unticked.
QStringList MeetingFirstValuePlan::completedStepIDs(bool permissionsGranted, bool recorded,
                                                    bool transcribed) const {
    QStringList done;
    for (const Step& step : steps) {
        if ((step.id == u"permissions" && permissionsGranted) ||
            (step.id == u"test-capture" && recorded) ||
            (step.id == u"local-transcript" && transcribed)) {
            done.append(step.id);
        }
    }
    return done;
}

} // namespace velmora
