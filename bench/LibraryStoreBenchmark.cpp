// The library store at the sizes of long-used installations: 10,000,
// 100,000 and 300,000 transcription records of 200 words each (the record
// count is each benchmark's argument). Adding a record must stay under 5 ms,
// opening a library of 100,000 records in a fresh process at most 300 ms,
// and the memory a library of 300,000 records holds at most 60 MB. The
// first records of a search, two letters typed included, must arrive within
// twice the time the sqlite3 shell takes to answer the same question on the
// same file (the floor_ms counter beside each); the rest follows on another
// thread (measured too, as is the whole search read at once).
//
// The libraries are written once per run into a temporary folder, or, when
// DANTREL_BENCH_LIBRARY_DIR names a folder, once into it and kept there for
// the next run (of this build or another one).

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "VelmoraCore/Library/LibrarySearchFilter.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"
#include "VelmoraCore/Support/Sqlite/SqliteStatementReader.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmora::LibraryStore;
using velmora::TranscriptionHistoryManager;
using velmora::TranscriptionRecord;

// The sizes measured, and the one the benchmarks without a size use (named
// 100k after it); a smoke run writes one library of 1,000 records alone.
constexpr int smokeRecordCount = 1'000;
const int recordCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(100'000, smokeRecordCount);
void recordCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("records");
    for (const std::int64_t count :
         dantrel::bench::BenchmarkRun::sizes({10'000, 100'000, 300'000}, smokeRecordCount)) {
        benchmark->Arg(count);
    }
}
// The library manager's window of first records: the matches among this
// many newest records, at most so many of them.
constexpr int firstRecordsScanned = 2048;
constexpr int firstRecordsListed = 200;
// Appears in every 10,000th record only: a search with few hits.
const QString rareWord = QStringLiteral("zebrafinch");

QStringList vocabulary() {
    QRandomGenerator generator(2024);
    QStringList words;
    for (int index = 0; index < 5000; ++index) {
        QString word;
        const int length = 2 + int(generator.bounded(8));
        for (int letter = 0; letter < length; ++letter) {
            word.append(QChar(u'a' + char16_t(generator.bounded(26))));
        }
        words.append(index % 50 == 0 ? word + QStringLiteral("é") : word);
    }
    return words;
}

TranscriptionRecord makeRecord(int number, const QStringList& words, QRandomGenerator& generator,
                               int wordsPerRecord = 200) {
    QStringList text;
    for (int word = 0; word < wordsPerRecord; ++word) {
        text.append(words[int(generator.bounded(qsizetype(words.size())))]);
    }
    if (number % 10'000 == 0) {
        text[wordsPerRecord / 2] = QStringLiteral("Zebrafinch");
    }
    return TranscriptionRecord::make(
        text.join(u' '), std::nullopt, QStringLiteral("en"), 42.0,
        QStringLiteral("Local (whisper.cpp)"), QStringLiteral("ggml-base.en"),
        QStringLiteral("%1.wav").arg(number), velmora::TranscriptQualityState::good, std::nullopt,
        std::nullopt, QStringLiteral("Default"), false,
        QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(qint64(number) * 60));
}

// A saved store of so many records of wordsPerRecord words (200, or 30
// for a typical dictation), written once per run.
class LargeLibrary {
public:
    static LargeLibrary& of(int records, int wordsPerRecord = 200) {
        static std::map<std::pair<int, int>, std::unique_ptr<LargeLibrary>> libraries;
        std::unique_ptr<LargeLibrary>& library = libraries[{records, wordsPerRecord}];
        if (!library) {
            library.reset(new LargeLibrary(records, wordsPerRecord));
        }
        return *library;
    }
    static LargeLibrary& shared() { return of(recordCount); }
    static LargeLibrary& ofShortDictations() { return of(recordCount, 30); }
    int size() const { return size_; }
    fs::path supportFolder() const { return folder_; }
    fs::path storeFile() const { return supportFolder() / "VelmoraHistory.store"; }

private:
    // Written by a child process: the memory the writing allocates and frees
    // would otherwise stay in this process's heap and be reused when a
    // library loads, which a freshly started app cannot do.
    LargeLibrary(int records, int wordsPerRecord) : size_(records) {
        const QByteArray kept = qgetenv("DANTREL_BENCH_LIBRARY_DIR");
        const QString name =
            QStringLiteral("library-%1-of-%2-words").arg(records).arg(wordsPerRecord);
        if (kept.isEmpty()) {
            temporary_ = std::make_unique<QTemporaryDir>();
            folder_ = fs::path(temporary_->path().toStdString());
        } else {
            folder_ = fs::path(kept.toStdString()) / name.toStdString();
            // A folder whose writing was completed holds this mark.
            if (fs::exists(folder_ / "complete")) {
                return;
            }
            fs::remove_all(folder_);
            fs::create_directories(folder_);
        }
        const pid_t writer = fork();
        if (writer == 0) {
            write(records, wordsPerRecord);
            std::_Exit(0);
        }
        int status = 0;
        if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the library of %d records of %d words was not written\n", records,
                         wordsPerRecord);
            std::abort();
        }
        if (!kept.isEmpty()) {
            std::ofstream(folder_ / "complete") << records << '\n';
        }
    }

    void write(int records, int wordsPerRecord) const {
        velmora::SqliteDatabase database =
            velmora::SqliteDatabase::openFile(QString::fromStdString(storeFile().string()));
        velmora::VelmoraMigrationPlan::migrate(database);
        const QStringList words = vocabulary();
        QRandomGenerator generator(7);
        database.inTransaction([&] {
            for (int number = 0; number < records; ++number) {
                velmora::TranscriptionRecordTable::insert(
                    database, makeRecord(number, words, generator, wordsPerRecord));
            }
        });
    }
    int size_;
    std::unique_ptr<QTemporaryDir> temporary_;
    fs::path folder_;
};

std::unique_ptr<TranscriptionHistoryManager> openManager(const fs::path& supportFolder,
                                                         velmora::ContinuousClock& clock) {
    TranscriptionHistoryManager::Dependencies dependencies{.clock = clock};
    dependencies.fileOperations = velmora::FileOperations::standard();
    dependencies.dataLocations =
        velmora::VelmoraDataLocations::make(supportFolder, velmora::FileOperations::standard());
    dependencies.learnCorrection = [](const QString&, const QString&) {
    };
    return std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The growth of the process while a library loads, and its whole size then.
void memoryBenchmark(benchmark::State& state, const LargeLibrary& library) {
    // The process's first open sets up what every later one shares (the SQL
    // driver, the code it runs): the library is opened once before measuring,
    // so the growth is the library's own in every repetition, whichever
    // benchmark runs first.
    {
        velmora::BootTimeClock clock;
        const std::unique_ptr<TranscriptionHistoryManager> opened =
            openManager(library.supportFolder(), clock);
    }
    for (auto _ : state) {
        state.PauseTiming();
        dantrel::bench::releaseFreedHeap();
        state.ResumeTiming();
        velmora::BootTimeClock clock;
        const double before = residentMegabytes();
        const std::unique_ptr<TranscriptionHistoryManager> manager =
            openManager(library.supportFolder(), clock);
        state.counters["loaded_MB"] = residentMegabytes() - before;
        state.counters["process_resident_MB"] = residentMegabytes();
        // What the heap holds, loaded library included.
        const struct mallinfo2 info = mallinfo2();
        state.counters["heap_used_MB"] = double(info.uordblks + info.hblkhd) / 1e6;
    }
}

void BM_MemoryOf100kRecordsOf30Words(benchmark::State& state) {
    memoryBenchmark(state, LargeLibrary::ofShortDictations());
}
BENCHMARK(BM_MemoryOf100kRecordsOf30Words)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryOfRecordsOf200Words(benchmark::State& state) {
    memoryBenchmark(state, LargeLibrary::of(int(state.range(0))));
}
BENCHMARK(BM_MemoryOfRecordsOf200Words)
    ->Apply(recordCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_OpenLibrary(benchmark::State& state) {
    const LargeLibrary& library = LargeLibrary::of(int(state.range(0)));
    double loadedMegabytes = 0.0;
    dantrel::bench::releaseFreedHeap();
    for (auto _ : state) {
        velmora::BootTimeClock clock;
        const double before = residentMegabytes();
        std::unique_ptr<TranscriptionHistoryManager> manager =
            openManager(library.supportFolder(), clock);
        state.PauseTiming();
        loadedMegabytes = std::max(loadedMegabytes, residentMegabytes() - before);
        if (manager->totalRecordings() != library.size()) {
            state.SkipWithError("the library did not list every record");
        }
        manager.reset();
        dantrel::bench::releaseFreedHeap();
        state.ResumeTiming();
    }
    // The largest growth of the process while a library loaded, each load
    // from a heap that holds nothing free.
    state.counters["loaded_MB"] = loadedMegabytes;
}
BENCHMARK(BM_OpenLibrary)
    ->Apply(recordCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

// What a fresh process of this program reports after opening a library: the
// time the manager took to open it, the growth of the process meanwhile, and
// how many records it lists.
constexpr char openLibraryFlag[] = "--open-library-in-this-process=";

int openLibraryAndReport(const fs::path& supportFolder) {
    velmora::BootTimeClock clock;
    const double before = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<TranscriptionHistoryManager> manager = openManager(supportFolder, clock);
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%f %f %lld\n", milliseconds, residentMegabytes() - before,
                static_cast<long long>(manager->totalRecordings()));
    return 0;
}

// Opening a library in a fresh process of this program, as the app opens
// it at start; wall time measured by the process itself. Beside it, as the
// anchor, the sqlite3 shell started fresh on the same file to read the
// date of every record.
void BM_OpenLibraryInAFreshProcess(benchmark::State& state) {
    const LargeLibrary& library = LargeLibrary::of(int(state.range(0)));
    std::vector<double> milliseconds;
    double loadedMegabytes = 0.0;
    for (auto _ : state) {
        QProcess opening;
        opening.start(QCoreApplication::applicationFilePath(),
                      {QLatin1String(openLibraryFlag) +
                       QString::fromStdString(library.supportFolder().string())});
        if (!opening.waitForFinished(120'000) || opening.exitCode() != 0) {
            state.SkipWithError("the fresh process did not open the library");
            return;
        }
        const QStringList reported = QString::fromUtf8(opening.readAllStandardOutput()).split(u' ');
        if (reported.size() != 3 || reported[2].trimmed().toInt() != library.size()) {
            state.SkipWithError("the fresh process did not list every record");
            return;
        }
        milliseconds.push_back(reported[0].toDouble());
        loadedMegabytes = std::max(loadedMegabytes, reported[1].toDouble());
    }
    state.counters["open_median_ms"] = median(milliseconds);
    state.counters["open_min_ms"] = *std::min_element(milliseconds.begin(), milliseconds.end());
    state.counters["loaded_MB"] = loadedMegabytes;
}
BENCHMARK(BM_OpenLibraryInAFreshProcess)
    ->Apply(recordCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(5));

// The reading that opening does, through fresh read-only connections:
// without (0) and with (1) SQLite checking the layout of every page it loads,
// as opening does to find damaged pages.
void BM_ReadEveryRecordOf100kRecords(benchmark::State& state) {
    const QString path = QString::fromStdString(LargeLibrary::shared().storeFile().string());
    const bool checkPages = state.range(0) != 0;
    const auto openReader = [&path, checkPages] {
        velmora::SqliteDatabase database = velmora::SqliteDatabase::openFileReadOnly(path);
        if (checkPages) {
            database.execute(QStringLiteral("PRAGMA cell_size_check = ON"));
        }
        return database;
    };
    for (auto _ : state) {
        const velmora::SqliteDatabase database = openReader();
        if (velmora::TranscriptionRecordTable::fetch(database, QString(), openReader).size() !=
            recordCount) {
            state.SkipWithError("not every record was read");
        }
    }
}
BENCHMARK(BM_ReadEveryRecordOf100kRecords)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

// SQLite's quick check of the whole file (every page of every table and
// index, the search index included), for comparison with the reading above.
void BM_QuickCheckOf100kRecords(benchmark::State& state) {
    const QString path = QString::fromStdString(LargeLibrary::shared().storeFile().string());
    for (auto _ : state) {
        const velmora::SqliteDatabase database = velmora::SqliteDatabase::openFileReadOnly(path);
        QSqlQuery verdict = database.execute(QStringLiteral("PRAGMA quick_check(1)"));
        if (!verdict.next() || verdict.value(0).toString() != QLatin1String("ok")) {
            state.SkipWithError("the quick check found damage");
        }
    }
}
BENCHMARK(BM_QuickCheckOf100kRecords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void searchBenchmark(benchmark::State& state, const QString& query) {
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(LargeLibrary::shared().storeFile(),
                                     *velmora::FileOperations::standard())
            .store;
    qsizetype hits = 0;
    for (auto _ : state) {
        hits = store->fetchRecords(query).size();
    }
    state.counters["hits"] = double(hits);
}

void BM_SearchRareWordIn100kRecords(benchmark::State& state) {
    searchBenchmark(state, rareWord);
}
BENCHMARK(BM_SearchRareWordIn100kRecords)->Unit(benchmark::kMillisecond);

void BM_SearchTwoWordPhraseIn100kRecords(benchmark::State& state) {
    searchBenchmark(state, QStringLiteral("ZEBRAFINCH "));
}
BENCHMARK(BM_SearchTwoWordPhraseIn100kRecords)->Unit(benchmark::kMillisecond);

void BM_SearchTwoLettersIn100kRecords(benchmark::State& state) {
    searchBenchmark(state, QStringLiteral("qz"));
}
BENCHMARK(BM_SearchTwoLettersIn100kRecords)->Unit(benchmark::kMillisecond);

// The whole result in the form the library's list holds.
void BM_SearchTwoLettersIn100kRecordsListingForm(benchmark::State& state) {
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(LargeLibrary::shared().storeFile(),
                                     *velmora::FileOperations::standard())
            .store;
    qsizetype hits = 0;
    for (auto _ : state) {
        hits =
            store->fetchRecords(QStringLiteral("qz"), velmora::LibraryRecordForm::listing).size();
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SearchTwoLettersIn100kRecordsListingForm)->Unit(benchmark::kMillisecond);

// A statement with its values written into it, for the sqlite3 shell.
QString withValuesWritten(const QString& statement, const QVariantList& values) {
    QString written;
    qsizetype next = 0;
    for (const QChar character : statement) {
        if (character != u'?') {
            written.append(character);
            continue;
        }
        const QVariant& value = values.at(next++);
        if (value.typeId() == QMetaType::QString) {
            written.append(u'\'' + value.toString().replace(u'\'', QStringLiteral("''")) + u'\'');
        } else {
            written.append(value.toString());
        }
    }
    return written;
}

// The columns the library's list reads: every attribute, the text only as
// far as a preview needs, then rowKey and whether the text was shortened.
QString listingColumns() {
    QStringList columns;
    for (const velmora::SchemaAttribute& attribute : TranscriptionRecord::schemaMetadata()) {
        columns.append(attribute.name == QLatin1String("text")
                           ? QStringLiteral("CASE WHEN length(text) <= 400 THEN text ELSE "
                                            "substr(ltrim(text, char(32, 9, 10, 11, 12, 13)), 1, "
                                            "400) END")
                           : attribute.name);
    }
    columns.append({QStringLiteral("rowKey"), QStringLiteral("length(text) > 400")});
    return columns.join(QStringLiteral(", "));
}

// The time the sqlite3 shell takes for one statement: its own timer's
// medians over repeated runs, of wall time (to the millisecond) and of
// processor time (user and system, to the microsecond).
struct ShellTime {
    double realMilliseconds = 0.0;
    double processorMilliseconds = 0.0;
};

double threadProcessorMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The sqlite3 shell's answer to "the newest matches of query among the
// newest records, at most so many": one statement over the window, written
// so the scan stops at the last match wanted; none without a shell.
std::optional<ShellTime> sqliteShellFloor(const fs::path& file, const QString& query, int runs) {
    const velmora::LibrarySearchFilter filter = velmora::LibrarySearchFilter::matching(
        query, QStringLiteral("textFolded"), QStringLiteral("TranscriptionRecordSearchIndex"));
    QString statement =
        QStringLiteral("SELECT %1 FROM TranscriptionRecord WHERE (createdAt, rowKey) >= (SELECT "
                       "createdAt, rowKey FROM TranscriptionRecord ORDER BY createdAt DESC, rowKey "
                       "DESC LIMIT 1 OFFSET %2)")
            .arg(listingColumns())
            .arg(firstRecordsScanned - 1);
    if (!filter.condition.isEmpty()) {
        statement +=
            QStringLiteral(" AND (%1)").arg(withValuesWritten(filter.condition, filter.values));
    }
    statement +=
        QStringLiteral(" ORDER BY createdAt DESC, rowKey DESC LIMIT %1;\n").arg(firstRecordsListed);
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-readonly"), QString::fromStdString(file.string())});
    if (!shell.waitForStarted()) {
        return std::nullopt;
    }
    shell.write(QStringLiteral(".output /dev/null\n.timer on\n").toUtf8() +
                statement.repeated(runs).toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(120'000)) {
        return std::nullopt;
    }
    // "Run Time: real 0.002 user 0.001795 sys 0.000000" per statement.
    std::vector<double> real;
    std::vector<double> processor;
    for (const QString& line : QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n')) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() >= 8 && fields[0] == QLatin1String("Run")) {
            real.push_back(fields[3].toDouble() * 1e3);
            processor.push_back((fields[5].toDouble() + fields[7].toDouble()) * 1e3);
        }
    }
    if (real.size() != std::size_t(runs)) {
        return std::nullopt;
    }
    return ShellTime{median(real), median(processor)};
}

// The first records a search lists, with the library manager's window,
// beside the sqlite3 shell's floor for the same question on the same file:
// medians of wall and processor time, and the processor time as a multiple
// of the shell's (x_floor).
void firstRecordsBenchmark(benchmark::State& state, const QString& query) {
    const LargeLibrary& library = LargeLibrary::of(int(state.range(0)));
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(library.storeFile(), *velmora::FileOperations::standard())
            .store;
    qsizetype listed = 0;
    std::vector<double> milliseconds;
    std::vector<double> processorMilliseconds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double processorStart = threadProcessorMilliseconds();
        listed = store
                     ->fetchNewestRecords(query, firstRecordsScanned, firstRecordsListed,
                                          velmora::LibraryRecordForm::listing)
                     .records.size();
        processorMilliseconds.push_back(threadProcessorMilliseconds() - processorStart);
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["listed"] = double(listed);
    state.counters["median_ms"] = median(milliseconds);
    state.counters["cpu_ms"] = median(processorMilliseconds);
    const std::optional<ShellTime> floor = sqliteShellFloor(library.storeFile(), query, 31);
    if (!floor) {
        state.SkipWithError("the sqlite3 shell gave no floor");
        return;
    }
    state.counters["floor_ms"] = floor->realMilliseconds;
    state.counters["floor_cpu_ms"] = floor->processorMilliseconds;
    state.counters["x_floor"] = floor->processorMilliseconds > 0.0
                                    ? median(processorMilliseconds) / floor->processorMilliseconds
                                    : 0.0;
}

void BM_FirstRecordsOfNoSearch(benchmark::State& state) {
    firstRecordsBenchmark(state, QString());
}
BENCHMARK(BM_FirstRecordsOfNoSearch)->Apply(recordCounts)->Unit(benchmark::kMillisecond);

void BM_FirstRecordsOfTwoLetters(benchmark::State& state) {
    firstRecordsBenchmark(state, QStringLiteral("qz"));
}
BENCHMARK(BM_FirstRecordsOfTwoLetters)->Apply(recordCounts)->Unit(benchmark::kMillisecond);

void BM_FirstRecordsOfRareWord(benchmark::State& state) {
    firstRecordsBenchmark(state, rareWord);
}
BENCHMARK(BM_FirstRecordsOfRareWord)->Apply(recordCounts)->Unit(benchmark::kMillisecond);

void BM_FirstRecordsOfTwoWordPhrase(benchmark::State& state) {
    firstRecordsBenchmark(state, QStringLiteral("ZEBRAFINCH "));
}
BENCHMARK(BM_FirstRecordsOfTwoWordPhrase)->Apply(recordCounts)->Unit(benchmark::kMillisecond);

// Three letters common to a few percent of the records: the trigram index
// holds many of them.
void BM_FirstRecordsOfCommonTrigram(benchmark::State& state) {
    firstRecordsBenchmark(state, QStringLiteral("abc"));
}
BENCHMARK(BM_FirstRecordsOfCommonTrigram)->Apply(recordCounts)->Unit(benchmark::kMillisecond);

// The first records of a two-letter search through the library manager as
// the app runs it: the previous search (none) has its complete list of every
// record in memory, which the new list replaces. Main-thread processor time
// beside the sqlite3 shell's floor for the same question on the same file
// (x_floor), as firstRecordsBenchmark gives it for the store alone.
void BM_ManagerFirstRecordsOfTwoLetters(benchmark::State& state) {
    const LargeLibrary& library = LargeLibrary::of(int(state.range(0)));
    velmora::BootTimeClock clock;
    const std::unique_ptr<TranscriptionHistoryManager> manager =
        openManager(library.supportFolder(), clock);
    const auto waitForCompleteList = [&manager] {
        while (!manager->isListComplete()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    };
    const QString query = QStringLiteral("qz");
    waitForCompleteList();
    std::vector<double> processorMilliseconds;
    qsizetype listed = 0;
    qsizetype previouslyListed = 0;
    for (auto _ : state) {
        const double processorStart = threadProcessorMilliseconds();
        manager->setSearchQuery(query);
        manager->fetchRecords();
        processorMilliseconds.push_back(threadProcessorMilliseconds() - processorStart);
        state.PauseTiming();
        listed = manager->records().size();
        waitForCompleteList();
        manager->setSearchQuery(QString());
        waitForCompleteList();
        previouslyListed = manager->records().size();
        state.ResumeTiming();
    }
    state.counters["listed"] = double(listed);
    state.counters["previous_listed"] = double(previouslyListed);
    state.counters["cpu_ms"] = median(processorMilliseconds);
    const std::optional<ShellTime> floor = sqliteShellFloor(library.storeFile(), query, 31);
    if (!floor) {
        state.SkipWithError("the sqlite3 shell gave no floor");
        return;
    }
    state.counters["floor_cpu_ms"] = floor->processorMilliseconds;
    state.counters["x_floor"] = floor->processorMilliseconds > 0.0
                                    ? median(processorMilliseconds) / floor->processorMilliseconds
                                    : 0.0;
}
BENCHMARK(BM_ManagerFirstRecordsOfTwoLetters)
    ->Apply(recordCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(15));

// Typing two letters into the Transcripts search, as the window sees it:
// the time until the list shows its first records (the window is busy only
// for this), and, as counters, the time until the rest arrived and how many
// records the list then holds.
void BM_TypeTwoLettersIntoTheLibrarySearch(benchmark::State& state) {
    velmora::BootTimeClock clock;
    const std::unique_ptr<TranscriptionHistoryManager> manager =
        openManager(LargeLibrary::shared().supportFolder(), clock);
    const auto waitForCompleteList = [&manager] {
        while (!manager->isListComplete()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    };
    double restMilliseconds = 0.0;
    qsizetype firstListed = 0;
    for (auto _ : state) {
        // Fetched at once here; the debounce that follows finds it done.
        manager->setSearchQuery(QStringLiteral("qz"));
        manager->fetchRecords();
        state.PauseTiming();
        firstListed = manager->records().size();
        QElapsedTimer rest;
        rest.start();
        waitForCompleteList();
        restMilliseconds = std::max(restMilliseconds, double(rest.nsecsElapsed()) / 1e6);
        manager->setSearchQuery(QString());
        waitForCompleteList();
        state.ResumeTiming();
    }
    manager->setSearchQuery(QStringLiteral("qz"));
    manager->fetchRecords();
    waitForCompleteList();
    state.counters["first_listed"] = double(firstListed);
    state.counters["rest_max_ms"] = restMilliseconds;
    state.counters["hits"] = double(manager->records().size());
}
BENCHMARK(BM_TypeTwoLettersIntoTheLibrarySearch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(10));

// The floor of a two-letter search: SQLite finding the matching rows with
// the store's own condition, on one connection, without reading the
// records. A search that reads every row's folded text costs at least this.
void BM_MatchingRowKeysOfTwoLettersIn100kRecords(benchmark::State& state) {
    const velmora::SqliteDatabase database = velmora::SqliteDatabase::openFileReadOnly(
        QString::fromStdString(LargeLibrary::shared().storeFile().string()));
    const velmora::LibrarySearchFilter filter =
        velmora::LibrarySearchFilter::matching(QStringLiteral("qz"), QStringLiteral("textFolded"),
                                               QStringLiteral("TranscriptionRecordSearchIndex"));
    qsizetype hits = 0;
    for (auto _ : state) {
        velmora::SqliteStatementReader rows = database.read(
            QStringLiteral("SELECT rowKey FROM TranscriptionRecord WHERE ") + filter.condition,
            filter.values);
        hits = 0;
        while (rows.next()) {
            benchmark::DoNotOptimize(rows.integer(0));
            ++hits;
        }
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_MatchingRowKeysOfTwoLettersIn100kRecords)->Unit(benchmark::kMillisecond);

void BM_AddRecordTo100kLibrary(benchmark::State& state) {
    QTemporaryDir folder;
    fs::copy_file(LargeLibrary::shared().storeFile(),
                  fs::path(folder.path().toStdString()) / "VelmoraHistory.store");
    velmora::BootTimeClock clock;
    const std::unique_ptr<TranscriptionHistoryManager> manager =
        openManager(fs::path(folder.path().toStdString()), clock);
    const QStringList words = vocabulary();
    QRandomGenerator generator(11);
    int number = recordCount;
    for (auto _ : state) {
        state.PauseTiming();
        const TranscriptionRecord record = makeRecord(number++, words, generator);
        state.ResumeTiming();
        manager->addRecord(record.text, std::nullopt, record.language, record.duration,
                           record.backend, record.modelName, record.audioFileIdentifier,
                           velmora::TranscriptQualityState::good, std::nullopt, std::nullopt,
                           record.modeName, false, record.createdAt);
    }
}
BENCHMARK(BM_AddRecordTo100kLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(200));

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    if (argc == 2 && std::strncmp(argv[1], openLibraryFlag, std::strlen(openLibraryFlag)) == 0) {
        return openLibraryAndReport(fs::path(argv[1] + std::strlen(openLibraryFlag)));
    }
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
