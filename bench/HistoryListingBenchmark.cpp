// Refiltering and regrouping the Transcripts list of a 100,000-record
// library, as every refresh of the workspace does (a filter chip, a new
// record, a search result), must stay under 30 ms. Measured three ways:
// the filter and day grouping alone; the same handed to the workspace's
// lazy list, which measures each line's height and lays the list out; and,
// for scale, a plain QListView over a QStringListModel of the same previews.

#include "Support/BenchmarkRun.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Views/Transcripts/HistoryRecordList.h"
#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/HistorySectionHeader.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspaceListing.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

// 10k records in a smoke run.
const int recordCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(100'000, 10'000);
const QTimeZone berlin("Europe/Berlin");
const QDateTime now(QDate(2026, 4, 30), QTime(15, 0), berlin);

// Newest first, one every ten minutes (about 19 months), every seventh a
// favourite, texts of varying length.
const QList<TranscriptionRecord>& library() {
    static const QList<TranscriptionRecord> records = [] {
        QList<TranscriptionRecord> made;
        made.reserve(recordCount);
        for (int index = 0; index < recordCount; ++index) {
            const QString text =
                QStringLiteral("Note %1: ").arg(index) +
                QStringLiteral("follow up on the launch plan ").repeated(1 + index % 6);
            TranscriptionRecord record = TranscriptionRecord::make(
                text, std::nullopt, QStringLiteral("en"), 30, QStringLiteral("Whisper"),
                std::nullopt, std::nullopt, TranscriptQualityState::good, std::nullopt,
                std::nullopt, std::nullopt, false, now.toUTC().addSecs(-600LL * index));
            record.isFavorite = index % 7 == 0;
            made.append(std::move(record));
        }
        return made;
    }();
    return records;
}

QList<HistoryListEntry> listEntries(HistoryDateFilter filter, bool favorites) {
    const HistoryWorkspaceListing::Calendar calendar{now.toUTC(), berlin};
    const QList<qsizetype> filtered =
        HistoryWorkspaceListing::filteredRecords(library(), filter, favorites, calendar);
    QList<HistoryListEntry> entries;
    entries.reserve(filtered.size() + 4);
    for (const HistoryWorkspaceListing::DayGroup& group :
         HistoryWorkspaceListing::groupedRecords(library(), filtered, calendar)) {
        entries.append(HistoryListEntry{group.label, -1});
        for (const qsizetype position : group.records) {
            entries.append(HistoryListEntry{std::nullopt, position});
        }
    }
    return entries;
}

void BM_RefilterAndRegroup(benchmark::State& state) {
    const bool favorites = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(listEntries(HistoryDateFilter::all, favorites));
    }
    state.SetLabel(favorites ? "favourites" : "all records");
}
BENCHMARK(BM_RefilterAndRegroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RefilterRegroupAndLayOutLazyList(benchmark::State& state) {
    HistoryRecordList list(
        [](const HistoryListEntry& entry, QWidget* parent) -> QWidget* {
            if (entry.sectionTitle) {
                return new HistorySectionHeader(*entry.sectionTitle, parent);
            }
            return new QWidget(parent);
        },
        [](const HistoryListEntry& entry, int width) {
            return entry.sectionTitle
                       ? HistorySectionHeader::preferredHeight() + 1
                       : HistoryRow::preferredHeight(library()[entry.recordPosition], width) + 1;
        });
    list.resize(1004, 700);
    list.show();
    for (auto _ : state) {
        list.setEntries(listEntries(HistoryDateFilter::all, false));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RefilterRegroupAndLayOutLazyList)->Unit(benchmark::kMillisecond);

void BM_PlainListViewOfPreviews(benchmark::State& state) {
    QStringList previews;
    previews.reserve(recordCount);
    for (const TranscriptionRecord& record : library()) {
        previews.append(record.text.trimmed());
    }
    QStringListModel model;
    QListView view;
    view.setModel(&model);
    view.resize(1004, 700);
    view.show();
    for (auto _ : state) {
        model.setStringList(previews);
        view.doItemsLayout();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PlainListViewOfPreviews)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyDesignSystem(application);
    // The library is made once, before anything is timed.
    library();
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
