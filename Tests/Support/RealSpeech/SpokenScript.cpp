#include "SpokenScript.h"

#include "Support/WavFileWriter.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace dantrel::test {

namespace {

// The rest of the monologue after the dictation sentences.
const QList<SpokenSentence>& narration() {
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

constexpr int espeakSampleRate = 22050;

} // namespace

SpokenScript SpokenScript::englishMonologue() {
    static const double silences[] = {1.5, 2.0, 2.5, 3.0};
    SpokenScript script;
    qsizetype index = 0;
    for (const QList<SpokenSentence>* table : {&SpokenSentence::englishDictation(), &narration()}) {
        for (const SpokenSentence& sentence : *table) {
            script.lines.append({sentence, silences[index++ % std::size(silences)]});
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

std::optional<QList<double>> SpokenScript::compose(const QString& wavPath) const {
    const QTemporaryDir scratch;
    WavAudio script{.sampleRate = espeakSampleRate, .channelCount = 1};
    QList<double> starts;
    try {
        for (const Line& line : lines) {
            const QString spoken = scratch.filePath(QStringLiteral("line.wav"));
            if (!line.sentence.speak(spoken)) {
                return std::nullopt;
            }
            const WavAudio sentence = readWavFile(spoken.toStdString());
            if (sentence.sampleRate != espeakSampleRate || sentence.channelCount != 1) {
                return std::nullopt;
            }
            script.samples.resize(
                script.samples.size() +
                static_cast<std::size_t>(std::lround(line.silenceBefore * espeakSampleRate)));
            starts.append(static_cast<double>(script.samples.size()) / espeakSampleRate);
            script.samples.insert(script.samples.end(), sentence.samples.begin(),
                                  sentence.samples.end());
        }
        // A last silence, so the tail of the final sentence is not the end of
        // the file.
        script.samples.resize(script.samples.size() + espeakSampleRate);
        writeWavFile(wavPath.toStdString(), script);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    return starts;
}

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
