/*
 * Builds scripts of sentences with known silences between them and renders them sample by sample
 * into WAV tracks. The two factories fill the lines from fixed tables, and text() reads the same
 * lines back as the reference. compose() puts everybody on one track and hands over to
 * composeTracks(), which speaks each line with espeak-ng, appends it to its speaker's samples and
 * records where it began. One running length shared by the tracks keeps them aligned.
 */
#include "SpokenScript.h"

#include "Support/WavFileWriter.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace dantrel::test {

namespace {

// The rest of the monologue after the dictation sentences.
const QList<SpokenSentence>& narration() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid. The values of an entry are the text, the voice and the words per minute, in that
    // order.
    static const QList<SpokenSentence> sentences{
        {QStringLiteral("Our train leaves the central station at half past seven in the morning."),
         QStringLiteral("en-us+m2"), 160},
        {QStringLiteral("My sister Caroline is studying medicine at the university in Edinburgh."),
         QStringLiteral("en-gb+f3"), 150},
        {QStringLiteral("Please remember to water the plants and feed the cat while I am away."),
         QStringLiteral("en-us"), 165},
        {QStringLiteral("The new library opens next Monday with more than 20 thousand books."),
         QStringLiteral("en-gb"), 150},
        {QStringLiteral("We need to buy bread, milk, eggs and some fresh apples from the market."),
         QStringLiteral("en-us+f4"), 155},
        {QStringLiteral(
             "The project deadline has moved to the end of March, so we have more time."),
         QStringLiteral("en-us+m3"), 150},
        {QStringLiteral("Thomas called this morning to say that his flight from Chicago was late."),
         QStringLiteral("en-gb+m1"), 160},
        {QStringLiteral("Turn left at the second traffic light and the hotel is on your right."),
         QStringLiteral("en-us+f2"), 150},
        {QStringLiteral("Thank you all for coming today, and I hope you enjoy the rest of the "
                        "evening."),
         QStringLiteral("en-us"), 155},
    };
    return sentences;
}

// A meeting of two: the first speaker's turns, then the second's, each
// answering the other's turn of the same place.
const QList<SpokenSentence>& firstSpeakerTurns() {
    // The order matters: a turn is answered by the entry at the same index in the second speaker's
    // table. The closing words stand last, with no answer.
    static const QList<SpokenSentence> sentences{
        {QStringLiteral("Good morning everyone, let us start with the budget for the spring "
                        "campaign."),
         QStringLiteral("en-us"), 160},
        {QStringLiteral("That is great news. How many people visited the page in the first week?"),
         QStringLiteral("en-us+m3"), 150},
        {QStringLiteral("We need to send the final report to Maria before the end of the week."),
         QStringLiteral("en-gb+m1"), 150},
        {QStringLiteral("Please book a room for the workshop and invite the whole sales team."),
         QStringLiteral("en-us"), 165},
        {QStringLiteral("Thank you both, see you again at the same time next week."),
         QStringLiteral("en-us+m2"), 155},
    };
    return sentences;
}

const QList<SpokenSentence>& secondSpeakerTurns() {
    static const QList<SpokenSentence> sentences{
        {QStringLiteral("Thanks. The design team finished the new landing page yesterday "
                        "afternoon."),
         QStringLiteral("en-gb+f3"), 150},
        {QStringLiteral("About 12 thousand people, which is twice as many as in January."),
         QStringLiteral("en-us+f4"), 150},
        {QStringLiteral("I will follow up with the printing company about the posters on "
                        "Thursday."),
         QStringLiteral("en-us+f2"), 155},
        {QStringLiteral("Sure, and the next step is to test the checkout page on every phone."),
         QStringLiteral("en-gb+f3"), 160},
    };
    return sentences;
}

// The rate the tracks are written at. Sentences are copied in without resampling, so
// composeTracks() refuses a file of another rate.
constexpr int espeakSampleRate = 22050;

} // namespace

SpokenScript SpokenScript::englishMonologue() {
    // Silences of different lengths, used in rotation.
    static const double silences[] = {1.5, 2.0, 2.5, 3.0};
    SpokenScript script;
    qsizetype index = 0;
    for (const QList<SpokenSentence>* table : {&SpokenSentence::englishDictation(), &narration()}) {
        for (const SpokenSentence& sentence : *table) {
            // The index runs on across both tables, so the rotation does not start over with the
            // narration: the five dictation sentences take 1.5, 2.0, 2.5, 3.0 and 1.5, and the
            // first narration sentence gets 2.0. The speaker stays at its default, 0.
            script.lines.append({sentence, silences[index++ % std::size(silences)]});
        }
    }
    return script;
}

SpokenScript SpokenScript::englishConversation() {
    static const double silences[] = {1.0, 1.5, 2.0};
    SpokenScript script;
    const QList<SpokenSentence>& first = firstSpeakerTurns();
    const QList<SpokenSentence>& second = secondSpeakerTurns();
    // The loop follows the first speaker's table, so that one must be at least as long as the
    // second; further answers would not be heard.
    for (qsizetype turn = 0; turn < first.size(); ++turn) {
        // Counting both speakers' lines, turn t has places 2t and 2t + 1 in the rotation of three
        // silences. Turn 0 gets 1.0 and 1.5, turn 1 gets 2.0 and then 1.0 again.
        script.lines.append({first[turn], silences[(2 * turn) % std::size(silences)], 0});
        if (turn < second.size()) {
            script.lines.append({second[turn], silences[(2 * turn + 1) % std::size(silences)], 1});
        }
    }
    return script;
}

QString SpokenScript::text() const {
    QStringList texts;
    for (const Line& line : lines) {
        texts.append(line.sentence.text);
    }
    return texts.join(QLatin1Char(' '));
}

// A speaker without lines gives an empty string.
QString SpokenScript::text(int speaker) const {
    QStringList texts;
    for (const Line& line : lines) {
        if (line.speaker == speaker) {
            texts.append(line.sentence.text);
        }
    }
    return texts.join(QLatin1Char(' '));
}

std::optional<QList<double>> SpokenScript::compose(const QString& wavPath) const {
    // Works on a copy, because composeTracks() refuses a speaker that has no track and there is
    // just one path here. The caller's script keeps its speakers.
    SpokenScript monologue = *this;
    for (Line& line : monologue.lines) {
        line.speaker = 0;
    }
    return monologue.composeTracks({wavPath});
}

// The track at index n belongs to speaker n. The starts are in the order of the lines, in seconds,
// and hold for every track. Nothing is written until all lines have been spoken, so a line that
// fails leaves the track files untouched.
std::optional<QList<double>> SpokenScript::composeTracks(const QStringList& trackPaths) const {
    const QTemporaryDir scratch;
    std::vector<WavAudio> tracks(static_cast<std::size_t>(trackPaths.size()),
                                 WavAudio{.sampleRate = espeakSampleRate, .channelCount = 1});
    // Every track's samples up to a length, silence where nothing was said.
    const auto padTo = [&tracks](std::size_t length) {
        for (WavAudio& track : tracks) {
            // resize() fills the new samples with 0, which is silence. It would also shorten a
            // track, so the length passed must never be less than the longest one.
            track.samples.resize(length);
        }
    };
    // Samples composed so far, which is where the latest sentence ended.
    std::size_t length = 0;
    QList<double> starts;
    try {
        for (const Line& line : lines) {
            if (line.speaker < 0 || line.speaker >= trackPaths.size()) {
                return std::nullopt;
            }
            // One scratch file serves all lines: each sentence is read into memory before the next
            // overwrites it.
            const QString spoken = scratch.filePath(QStringLiteral("line.wav"));
            if (!line.sentence.speak(spoken)) {
                return std::nullopt;
            }
            const WavAudio sentence = readWavFile(spoken.toStdString());
            if (sentence.sampleRate != espeakSampleRate || sentence.channelCount != 1) {
                return std::nullopt;
            }
            // The silence is rounded to whole samples: 1.5 s at 22,050 Hz is 33,075.
            length += static_cast<std::size_t>(std::lround(line.silenceBefore * espeakSampleRate));
            // Bringing all tracks to the same length before speaking makes the appended sentence
            // begin at that sample, even on a track that has been quiet for several lines.
            padTo(length);
            // Computed from the rounded sample count, not by adding up the silences, so it is the
            // position the sentence really has in the file.
            starts.append(static_cast<double>(length) / espeakSampleRate);
            std::vector<float>& speaking = tracks[static_cast<std::size_t>(line.speaker)].samples;
            speaking.insert(speaking.end(), sentence.samples.begin(), sentence.samples.end());
            // The speaking track is now the longest; the others catch up at the next padTo().
            length = speaking.size();
        }
        // A last silence, so the tail of the final sentence is not the end of
        // a file.
        padTo(length + espeakSampleRate);
        for (qsizetype index = 0; index < trackPaths.size(); ++index) {
            writeWavFile(trackPaths[index].toStdString(), tracks[static_cast<std::size_t>(index)]);
        }
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    return starts;
}

// -y lets ffmpeg replace an existing file instead of asking. An ffmpeg that cannot be started
// makes waitForFinished false, so that also ends as false.
bool SpokenScript::encode(const QString& wavPath, const QString& out) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), wavPath,
                  out});
    return ffmpeg.waitForFinished(120'000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

} // namespace dantrel::test
