#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/HistoryRowHeights.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace historyRowHeightsTests {

TranscriptionRecord recordWith(const QString& text, std::optional<QString> revisionSummary) {
    return TranscriptionRecord::make(
        text, std::nullopt, QStringLiteral("en"), 12, QStringLiteral("Whisper"), std::nullopt,
        std::nullopt, TranscriptQualityState::good, std::nullopt, std::move(revisionSummary),
        std::nullopt, false, QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
}

// The remembered widths give every row the height it is measured to have,
// at any width, a text measured before at another width too, and a text
// that replaced another (an edit) its own.
TEST(HistoryRowHeights, AreTheRowsMeasuredHeights) {
    const QString longText =
        QStringLiteral("We went through the open questions one by one. ").repeated(6);
    QList<TranscriptionRecord> records{
        recordWith(QStringLiteral("Short note"), std::nullopt),
        recordWith(longText, std::nullopt),
        recordWith(longText, QStringLiteral("Edited")),
        recordWith(QStringLiteral("First line\nSecond line"), std::nullopt),
        recordWith(QString(), std::nullopt),
    };
    TranscriptionRecord edited = records[0];
    edited.text = QStringLiteral("Short note, now much longer after the edit: ") + longText;
    records.append(edited);
    HistoryRowHeights heights;
    for (const int width : {200, 640, 5000, 640}) {
        for (const TranscriptionRecord& record : records) {
            EXPECT_EQ(heights.of(record, width), HistoryRow::preferredHeight(record, width))
                << record.text.toStdString() << " at " << width;
        }
    }
    EXPECT_GT(heights.of(records[1], 200), heights.of(records[0], 200));
}

} // namespace historyRowHeightsTests
} // namespace velmora
