/*
 * Renders short item lists in the export formats and compares the results with golden files, with
 * exact strings or with the cues FFmpeg reads back. The date, app name, locale and time zone are
 * constants, so the expected output is the same on every machine. Many tests start from
 * itemLasting(), a copy of the second sample, so a change to that sample's text, date or word
 * count also changes strings expected far below. The render functions return text, while data()
 * encodes it and can return nothing, which has a test of its own.
 */
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCoreTests/Library/Exports/DecimalCommaLocale.h"
#include "VelmoraCoreTests/Library/Exports/ExportGoldenFile.h"
#include "VelmoraCoreTests/Library/Exports/SubtitleFileCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

using namespace TranscriptExportSupport;

// Both the locale and the zone are pinned because formatted dates depend on each: 14:00 UTC on
// December 17 is written as 9:00 AM.
const LocalizedDateFormatter usEastern{QLocale(QLocale::English, QLocale::UnitedStates),
                                       QTimeZone("America/New_York")};
const QString appName = QStringLiteral("Dantrel");

QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// The export time shown in the Markdown heading. It is passed in and not taken from the clock,
// since a golden file could not match a changing time.
const QDateTime exportedAt = utc(2026, 12, 17, 14, 0);

// A text with quotes, a blank line and a slash; one without language and
// model; one with a present but empty language.
QList<TranscriptExportItem> sampleItems() {
    // The order counts: itemLasting() takes the second item, and the golden files hold all three.
    // The dates cover both New York offsets, five hours behind UTC in December and four in July,
    // so 23:30 on July 4 becomes 19:30.
    return {
        {QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")),
         QStringLiteral("Hello there, \"team\".\n\nSecond paragraph with a / slash."),
         QStringLiteral("en"),
         12.3,
         utc(2026, 12, 15, 16, 50, 19),
         QStringLiteral("Local (whisper.cpp)"),
         QStringLiteral("ggml-base.en"),
         9,
         {}},
        {QUuid(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3")),
         QStringLiteral("Ünïcödé — ok"),
         std::nullopt,
         4.25,
         utc(2026, 12, 16, 9, 5),
         QStringLiteral("Deepgram"),
         std::nullopt,
         3,
         {}},
        {QUuid(QStringLiteral("ffffffff-0000-4000-8000-000000000001")),
         QStringLiteral("Ship it\nby Friday"),
         QString(),
         2.3,
         utc(2026, 7, 4, 23, 30),
         QStringLiteral("Deepgram"),
         QStringLiteral("nova-2"),
         4,
         {}},
    };
}

// Gives an item that differs from the second sample only in its duration. It has one line of text,
// three words, no language, no model and no segments, and the CSV checks below rely on those
// values.
TranscriptExportItem itemLasting(double duration) {
    TranscriptExportItem item = sampleItems().at(1);
    item.duration = duration;
    return item;
}

// The fallback bytes make a refused export fail as an ordinary mismatch. They also keep a refusal
// apart from a valid empty export, which the empty-selection test needs for txt and srt.
QByteArray exported(TranscriptExportFormat format, const QList<TranscriptExportItem>& items) {
    return data(format, items, appName, exportedAt, usEastern).value_or("<no data>");
}

// Takes no arguments so that it can be handed over as a plain function and run again under another
// locale. The golden name comes from the extension, as in library.csv, so a format added to the
// list needs a golden file too.
void expectEveryFormatMatchesItsGolden() {
    for (const TranscriptExportFormat format : allTranscriptExportFormats) {
        test::expectMatchesExportGolden(exported(format, sampleItems()),
                                        QStringLiteral("library.") + fileExtension(format));
    }
}

// Empty parts are kept, so an index counts blank lines as well. In a one-item SRT the timing is at
// 1 and the text starts at 2; in WebVTT the header and its blank line move them to 2 and 3.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

TEST(TranscriptExportSupportTest, EveryFormatMatchesItsGoldenFile) {
    expectEveryFormatMatchesItsGolden();
}

TEST(TranscriptExportSupportTest, DecimalCommaLocaleChangesNoNumberOrDate) {
    // Under such a locale a careless conversion would write 12.3 as 12,3, which differs from the
    // golden files and in CSV would also add a column.
    test::underDecimalCommaLocale(expectEveryFormatMatchesItsGolden);
}

TEST(TranscriptExportSupportTest, JsonReadsBackAsTheItems) {
    const QList<TranscriptExportItem> items = sampleItems();
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(exported(TranscriptExportFormat::json, items), &error);
    // A parse error stops the test here, and so does a wrong count below, since the loop uses one
    // index for both lists.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray array = document.array();
    ASSERT_EQ(array.size(), items.size());
    for (qsizetype index = 0; index < items.size(); ++index) {
        const TranscriptExportItem& item = items.at(index);
        const QJsonObject object = array.at(index).toObject();
        EXPECT_EQ(QUuid(object.value(QStringLiteral("id")).toString()), item.id);
        EXPECT_EQ(object.value(QStringLiteral("text")).toString(), item.text);
        // Compared exactly, because JSON carries the full number: 4.25 comes back as 4.25, where
        // CSV and Markdown print 4.2.
        EXPECT_EQ(object.value(QStringLiteral("duration")).toDouble(), item.duration);
        EXPECT_EQ(QDateTime::fromString(object.value(QStringLiteral("createdAt")).toString(),
                                        Qt::ISODate),
                  item.createdAt);
        EXPECT_EQ(object.value(QStringLiteral("backend")).toString(), item.backend);
        EXPECT_EQ(object.value(QStringLiteral("wordCount")).toInteger(), item.wordCount);
        // The presence of the key is checked apart from its value. The second sample has no
        // language and the third an empty one; toString() gives an empty string for both, so only
        // contains() tells them apart.
        EXPECT_EQ(object.contains(QStringLiteral("language")), item.language.has_value());
        EXPECT_EQ(object.value(QStringLiteral("language")).toString(),
                  item.language.value_or(QString()));
        EXPECT_EQ(object.contains(QStringLiteral("modelName")), item.modelName.has_value());
    }
}

TEST(TranscriptExportSupportTest, SubtitlesLoadInFfmpegWithEveryCueAndLine) {
    // Five lines from three cues: the first and third samples have two lines each, and the blank
    // line between the first one's paragraphs is dropped.
    const QStringList texts{"Hello there, \"team\".", "Second paragraph with a / slash.",
                            "Ünïcödé — ok", "Ship it", "by Friday"};
    test::expectFfmpegKeepsEveryCue(renderSRT(sampleItems()), QStringLiteral("srt"), 3, texts);
    test::expectFfmpegKeepsEveryCue(renderVTT(sampleItems()), QStringLiteral("vtt"), 3, texts);
}

// A transcribed file's record keeps its engine's segments: its subtitles
// are one cue per segment at the segment's time, kept within the file's
// audio, and the next item follows after the file's duration.
TEST(TranscriptExportSupportTest, SubtitlesShowEachKeptSegmentAtItsTime) {
    TranscriptExportItem file = sampleItems().at(1);
    file.text = QStringLiteral("Hello there. The 7.15 from platform 4 is late.");
    file.duration = 6.0;
    // The segment texts have other case and punctuation than the record's text but the same words,
    // so the cues can show the record's wording. The last segment ends at 30.0, past the 6.0
    // second duration, and its cue is cut off at 6.0.
    file.segments = {{.start = 0.0, .end = 1.5, .text = QStringLiteral(" hello there")},
                     {.start = 1.5, .end = 4.25, .text = QStringLiteral(" the 7.15 from platform")},
                     {.start = 4.25, .end = 30.0, .text = QStringLiteral(" 4 is late")}};
    // These words no longer fit the segments, which are still attached, so the item falls back to
    // one cue over its whole duration.
    TranscriptExportItem edited = file;
    edited.text = QStringLiteral("Rewritten entirely.");
    TranscriptExportItem untimed = file;
    untimed.duration = 0.0;
    // The text is shortened along with the segments so that their words still match; otherwise
    // this item would fall back to a single cue as well.
    untimed.segments.removeLast();
    untimed.text = QStringLiteral("Hello there. The 7.15 from platform");
    const QList<TranscriptExportItem> items{file, edited, untimed};

    // Items are half a second apart. The first ends at 6.0, so the second runs from 6.5 to 12.5
    // and the third starts at 13.0. With a zero duration its last segment sets the end: 13.0 +
    // 4.25 = 17.25.
    EXPECT_EQ(renderSRT(items).toStdString(),
              std::string("1\n00:00:00,000 --> 00:00:01,500\nHello there.\n\n"
                          "2\n00:00:01,500 --> 00:00:04,250\nThe 7.15 from platform\n\n"
                          "3\n00:00:04,250 --> 00:00:06,000\n4 is late.\n\n"
                          "4\n00:00:06,500 --> 00:00:12,500\nRewritten entirely.\n\n"
                          // Without a duration, the segments' own times.
                          "5\n00:00:13,000 --> 00:00:14,500\nHello there.\n\n"
                          "6\n00:00:14,500 --> 00:00:17,250\nThe 7.15 from platform\n\n"));
    EXPECT_EQ(lines(renderVTT(items)).mid(0, 4),
              (QStringList{"WEBVTT", "", "00:00:00.000 --> 00:00:01.500", "Hello there."}));
    test::expectFfmpegKeepsEveryCue(renderSRT(items), QStringLiteral("srt"), 6,
                                    {"Hello there.", "The 7.15 from platform", "4 is late."});
    // Text, Markdown, CSV and JSON show the record's text as before.
    EXPECT_EQ(renderCSV({file}), renderCSV({[&] {
                  TranscriptExportItem untimed = file;
                  untimed.segments.clear();
                  return untimed;
              }()}));
}

TEST(TranscriptExportSupportTest, CueTextLikeSubtitleSyntaxStaysOneCueOfText) {
    QList<TranscriptExportItem> items;
    for (const QString& text : test::cueTextsLikeSubtitleSyntax()) {
        TranscriptExportItem item = sampleItems().at(1);
        item.text = text;
        items.append(item);
    }
    // WebVTT has character references that a reader turns back, so the original texts are
    // expected. SRT has none: the inserted word joiner stays in what is read, hence the separate
    // list for it.
    EXPECT_EQ(test::cueTextsReadByFfmpeg(renderVTT(items), QStringLiteral("vtt")),
              test::cueTextsLikeSubtitleSyntax());
    EXPECT_EQ(test::cueTextsReadByFfmpeg(renderSRT(items), QStringLiteral("srt")),
              test::cueTextsLikeSubtitleSyntaxInSubRip());

    items = {itemLasting(1.0)};
    items[0].text = QStringLiteral("a < b & c > d --> e");
    EXPECT_EQ(lines(renderVTT(items)).at(3), QStringLiteral("a &lt; b &amp; c &gt; d --&gt; e"));
    // U+2060 is an invisible word joiner. It breaks up the arrow that would otherwise look like a
    // timing line, while the other signs stay as they are.
    EXPECT_EQ(lines(renderSRT(items)).at(2), QStringLiteral("a < b & c > d --\u2060> e"));
    items[0].text = QStringLiteral("say <i>this</i> <3");
    // Only a bracket that could open a tag gets a joiner, here before a letter or a slash. The one
    // before the 3 is left alone.
    EXPECT_EQ(lines(renderSRT(items)).at(2), QStringLiteral("say <\u2060i>this<\u2060/i> <3"));
}

TEST(TranscriptExportSupportTest, EmptySelectionGivesTheEmptyFormOfEachFormat) {
    // An empty selection is still a valid export, so each format gives its heading or empty form
    // and not a refusal. The time holds U+202F, a narrow no-break space, before AM; an ordinary
    // space there would not match.
    const QList<std::pair<TranscriptExportFormat, QByteArray>> cases{
        {TranscriptExportFormat::txt, ""},
        {TranscriptExportFormat::md,
         "# Dantrel Transcriptions\n\nExported: December 17, 2026 at 9:00\u202f"
         "AM\n\n---\n\n"},
        {TranscriptExportFormat::json, "[]"},
        {TranscriptExportFormat::srt, ""},
        {TranscriptExportFormat::vtt, "WEBVTT\n\n"},
        {TranscriptExportFormat::csv, "Date,Backend,Language,Model,Duration,Words,Text\n"},
    };
    for (const auto& [format, expected] : cases) {
        EXPECT_EQ(exported(format, {}), expected) << toRawValue(format).toStdString();
    }
}

TEST(TranscriptExportSupportTest, SubtitleTimestampsTruncateAndHoursAreUnbounded) {
    // Milliseconds are cut off, not rounded. The double nearest 2.3 lies just below it and gives
    // 299, while the one nearest 12.3 lies just above and gives 300. 3725.5 is one hour, two
    // minutes and 5.5 seconds, hours may pass two digits, and NaN counts as zero.
    const QList<std::pair<double, QString>> cases{
        {2.3, "00:00:00,000 --> 00:00:02,299"},
        {12.3, "00:00:00,000 --> 00:00:12,300"},
        {0.0, "00:00:00,000 --> 00:00:00,000"},
        {3725.5, "00:00:00,000 --> 01:02:05,500"},
        {360000.25, "00:00:00,000 --> 100:00:00,250"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00,000 --> 00:00:00,000"},
    };
    for (const auto& [duration, timing] : cases) {
        EXPECT_EQ(lines(renderSRT({itemLasting(duration)})).at(1), timing) << duration;
    }
    EXPECT_EQ(lines(renderVTT({itemLasting(2.3)})).at(2),
              QStringLiteral("00:00:00.000 --> 00:00:02.299"));
}

TEST(TranscriptExportSupportTest, DurationsRoundToOneDecimalLikePrintf) {
    // Ties round to even on the exact binary value, as printf does.
    const QList<std::pair<double, QString>> cases{
        {2.3, "2.3"},  {4.25, "4.2"}, {0.25, "0.2"},    {0.35, "0.3"},
        {0.05, "0.1"}, {0.0, "0.0"},  {99.96, "100.0"}, {1e21, "1000000000000000000000.0"},
    };
    for (const auto& [duration, printed] : cases) {
        // The duration is looked for between its commas and followed by the word count 3, as in
        // ",2.3,3,", so a longer number that merely contains the digits cannot pass. 4.25 is an
        // exact tie and goes to 4.2, but 0.35 is stored slightly below and 0.05 slightly above,
        // giving 0.3 and 0.1.
        const QString csv = renderCSV({itemLasting(duration)});
        EXPECT_TRUE(csv.contains(QStringLiteral(",") + printed + QStringLiteral(",3,")))
            << duration << ": " << csv.toStdString();
        EXPECT_TRUE(renderMarkdown({itemLasting(duration)}, appName, exportedAt, usEastern)
                        .contains(QStringLiteral("**Duration:** ") + printed + QLatin1Char('s')))
            << duration;
    }
}

TEST(TranscriptExportSupportTest, MarkdownMetadataShowsWhatTheRecordHas) {
    struct Case {
        std::optional<QString> language;
        std::optional<QString> modelName;
        QString metadata;
    };
    // An absent value drops its label, while a present but empty language keeps the label with
    // nothing after it. Language codes are shown in capitals; the model name is left as it is.
    const QList<Case> cases{
        {std::nullopt, std::nullopt, "**Backend:** B | **Duration:** 1.0s | **Words:** 2"},
        {QString(), std::nullopt,
         "**Backend:** B | **Language:**  | **Duration:** 1.0s | **Words:** 2"},
        {QStringLiteral("pt-br"), QStringLiteral("ggml-small"),
         "**Backend:** B | **Language:** PT-BR | **Model:** ggml-small | **Duration:** 1.0s | "
         "**Words:** 2"},
    };
    for (const Case& entry : cases) {
        const TranscriptExportItem item{QUuid::createUuid(),
                                        QStringLiteral("a b"),
                                        entry.language,
                                        1.0,
                                        exportedAt,
                                        QStringLiteral("B"),
                                        entry.modelName,
                                        2,
                                        {}};
        // The document heading fills indexes 0 to 5, as the empty Markdown export above shows, so
        // index 8 is the third line of the first item.
        EXPECT_EQ(lines(renderMarkdown({item}, appName, exportedAt, usEastern)).at(8),
                  entry.metadata);
    }
}

TEST(TranscriptExportSupportTest, CsvDoublesQuotesInEveryQuotedField) {
    TranscriptExportItem item = itemLasting(1.0);
    item.backend = QStringLiteral("Local \"fast\"");
    item.modelName = QStringLiteral("m\"1");
    item.text = QStringLiteral("She said \"hi\",\nthen left.");
    // The column line is dropped and the rest joined again, because the line break inside the text
    // splits one record over two lines. An absent language is still written as a quoted empty
    // field, which keeps the columns aligned, and the two numbers have no quotes.
    EXPECT_EQ(
        lines(renderCSV({item})).mid(1).join(QLatin1Char('\n')),
        QStringLiteral("\"2026-12-16T09:05:00Z\",\"Local \"\"fast\"\"\",\"\",\"m\"\"1\",1.0,3,"
                       "\"She said \"\"hi\"\",\nthen left.\"\n"));
}

TEST(TranscriptExportSupportTest, BlankLinesStayInTextButLeaveSubtitleCues) {
    TranscriptExportItem item = itemLasting(1.0);
    // The third line holds only spaces and must go as well. A blank line ends a cue in both
    // subtitle formats, so what follows it would no longer belong to the cue.
    item.text = QStringLiteral("one\n\n  \ntwo");
    EXPECT_TRUE(renderText({item}, usEastern).contains(item.text));
    EXPECT_TRUE(renderCSV({item}).contains(item.text));
    EXPECT_EQ(renderSRT({item}), QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\none\ntwo\n\n"));
    EXPECT_EQ(renderVTT({item}),
              QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\none\ntwo\n\n"));
}

TEST(TranscriptExportSupportTest, SubtitleLinesEndAtCarriageReturnsAndLineFeedsAlike) {
    const QStringList texts{
        QStringLiteral("one\rtwo"),           QStringLiteral("one\r\ntwo"),
        QStringLiteral("one\r\r\ntwo"),       QStringLiteral("one\n\r  \rtwo"),
        QStringLiteral("\rone\r\ntwo\r\n\r"),
    };
    QList<TranscriptExportItem> items;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        TranscriptExportItem item = itemLasting(1.0);
        item.text = text;
        // Collected so that the reader below also gets all the variants in one file, where a stray
        // line ending in one cue could disturb the next.
        items.append(item);
        EXPECT_EQ(renderSRT({item}),
                  QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\none\ntwo\n\n"));
        EXPECT_EQ(renderVTT({item}),
                  QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\none\ntwo\n\n"));
    }
    // A player's reader keeps both lines of every cue.
    const QStringList bothLines(texts.size(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(test::cueTextsReadByFfmpeg(renderVTT(items), QStringLiteral("vtt")), bothLines);
    EXPECT_EQ(test::cueTextsReadByFfmpeg(renderSRT(items), QStringLiteral("srt")), bothLines);
}

TEST(TranscriptExportSupportTest, TextThatIsNotValidUtf16EndsItsCueLinesAndTagsAlike) {
    // A lone surrogate, as a transcript's JSON may carry one.
    const QString unpaired(QChar(0xD800));
    // The renderers return a QString, which can hold a lone surrogate, so it must come through
    // unchanged while the line breaks and tags around it are handled as usual. Refusing such text
    // is left to data().
    TranscriptExportItem item = itemLasting(1.0);
    item.text = QStringLiteral("a") + unpaired + QStringLiteral("\n\nb\r\n \rc <i>d</i>\r");
    EXPECT_EQ(renderSRT({item}), QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\na") + unpaired +
                                     QStringLiteral("\nb\nc <\u2060i>d<\u2060/i>\n\n"));
    EXPECT_EQ(renderVTT({item}), QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\na") +
                                     unpaired + QStringLiteral("\nb\nc &lt;i&gt;d&lt;/i&gt;\n\n"));
}

TEST(TranscriptExportSupportTest, NothingComesBackForWhatTheFileCannotHold) {
    TranscriptExportItem unpaired = itemLasting(1.0);
    unpaired.text = QString(QChar(0xD800)) + QStringLiteral("x");
    // A lone surrogate has no UTF-8 form, so these formats give no bytes at all and not a file
    // with a replaced character.
    for (const TranscriptExportFormat format :
         {TranscriptExportFormat::txt, TranscriptExportFormat::md, TranscriptExportFormat::srt,
          TranscriptExportFormat::vtt, TranscriptExportFormat::csv}) {
        EXPECT_EQ(data(format, {unpaired}, appName, exportedAt, usEastern), std::nullopt)
            << toRawValue(format).toStdString();
    }
    // JSON has no way to write NaN or infinity, so one such duration refuses the whole export,
    // whereas SRT counts NaN as zero.
    for (const double duration :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(renderJSONData({itemLasting(duration)}), std::nullopt);
        EXPECT_EQ(data(TranscriptExportFormat::json, {itemLasting(duration)}, appName),
                  std::nullopt);
    }
    EXPECT_EQ(exportFailureMessage(QStringLiteral("Dantrel"), TranscriptExportFormat::csv),
              QStringLiteral("Dantrel couldn't create the CSV export."));
}

TEST(TranscriptExportSupportTest, SuggestedFilenameCollapsesSeparatorsAndLowers) {
    // Spaces, tabs, line breaks, colons and both slashes are separators, and a run of them becomes
    // one hyphen, with none left at either end. A name with nothing else in it becomes
    // "transcript", and an empty scope adds nothing. Letters outside ASCII are kept and lowered.
    const QList<std::tuple<QString, QString, QString>> cases{
        {"Dantrel", "export", "dantrel-export"},       {"Team: Notes", "", "team-notes"},
        {"  ", "Export All", "transcript-export-all"}, {"\t\n", "", "transcript"},
        {" A//B\\\\C   D ", "x:y", "a-b-c-d-x-y"},     {"ÄPP", "Ünï", "äpp-ünï"},
    };
    for (const auto& [name, scope, stem] : cases) {
        EXPECT_EQ(suggestedFilename(name, scope), stem) << name.toStdString();
    }
}

TEST(TranscriptExportSupportTest, ItemsCopyTheRecordsInTheirOrder) {
    TranscriptionRecord later = TranscriptionRecord::make(
        QStringLiteral(" edited text "), QStringLiteral("raw text"), QStringLiteral("de"), 3.5,
        QStringLiteral("Groq"), std::nullopt, std::nullopt, TranscriptQualityState::good,
        std::nullopt, std::nullopt, std::nullopt, false, utc(2026, 1, 2, 3, 4));
    // A count that does not fit the two-word text, so the test fails if the export counts words
    // again and does not copy the record's own number.
    later.wordCount = 17;
    const TranscriptionRecord earlier = TranscriptionRecord::make(
        QStringLiteral("first"), std::nullopt, std::nullopt, 1.0, QStringLiteral("Whisper"),
        QStringLiteral("ggml-tiny"), std::nullopt, TranscriptQualityState::good, std::nullopt,
        std::nullopt, std::nullopt, false, utc(2025, 1, 2, 3, 4));

    const QList<TranscriptionSegment> timed{{.start = 0.5, .end = 3.0, .text = " edited"}};
    const QList<TranscriptExportItem> expected{
        {later.id, QStringLiteral(" edited text "), QStringLiteral("de"), 3.5,
         utc(2026, 1, 2, 3, 4), QStringLiteral("Groq"), std::nullopt, 17, timed},
        {earlier.id,
         QStringLiteral("first"),
         std::nullopt,
         1.0,
         utc(2025, 1, 2, 3, 4),
         QStringLiteral("Whisper"),
         QStringLiteral("ggml-tiny"),
         1,
         {}},
    };
    // Segments are matched to records by id. The second entry belongs to no record and is ignored,
    // and the earlier record has no entry, so its segments are empty.
    EXPECT_EQ(items({later, earlier}, {{later.id, timed}, {QUuid::createUuid(), timed}}), expected);
}

TEST(TranscriptExportSupportTest, FormatsAreNamedByTheirExtensions) {
    QStringList rawValues;
    for (const TranscriptExportFormat format : allTranscriptExportFormats) {
        rawValues.append(toRawValue(format));
        EXPECT_EQ(fileExtension(format), toRawValue(format));
        EXPECT_EQ(transcriptExportFormatFromRawValue(toRawValue(format)), format);
    }
    EXPECT_EQ(rawValues, QStringList({"txt", "md", "json", "srt", "vtt", "csv"}));
    // The lookup is exact: neither capitals nor a format's longer name is accepted.
    EXPECT_EQ(transcriptExportFormatFromRawValue(QStringLiteral("TXT")), std::nullopt);
    EXPECT_EQ(transcriptExportFormatFromRawValue(QStringLiteral("markdown")), std::nullopt);
}

} // namespace
} // namespace velmora
