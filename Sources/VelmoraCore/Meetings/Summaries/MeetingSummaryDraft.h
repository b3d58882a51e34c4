#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// What the structured extraction finds in a meeting's transcript, before the
// summary's brief is composed.
struct MeetingSummaryDraft {
    QString summary{};
    QStringList actionItems{};
    QStringList decisions{};
    QStringList risks{};
    QStringList openQuestions{};

    bool operator==(const MeetingSummaryDraft&) const = default;
};

} // namespace velmora
