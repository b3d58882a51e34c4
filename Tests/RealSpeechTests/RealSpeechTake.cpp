#include "RealSpeechTake.h"

#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/GeneratedModelDictation.h"
#include "Support/InterruptedTake.h"
#include "Support/LoadScaledTime.h"
#include "Support/RealSpeech/CaptureFidelity.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

namespace dantrel::test {
namespace {

using namespace std::chrono_literals;

// The language the English model decodes in, whatever it is told.
const QString english = QStringLiteral("en");

// How much more than the sentence the take must hold before it stops: the
// sound server's latency from the sink to its monitor.
constexpr double captureAllowance = 0.3;
// How much the take must hold before the sentence plays, as a user starts
// speaking once the recording shows: without it the sentence began 40 ms
// before the first kept sample (only espeak-ng's leading silence spared it).
constexpr double startSoundAllowance = 0.5;

// A faithful conversion of the original for the engine: the file as it is
// (whisper-cli converts it itself), or brought to 16 kHz by sox with the
// resampler options given.
struct FaithfulRendering {
    const char* name;
    QStringList rateOptions;
    bool asItIs = false;

    std::optional<QString> write(const QString& original, QString& error) const {
        if (asItIs) {
            return original;
        }
        const QString file = original + u'.' + QLatin1StringView(name) + QStringLiteral(".wav");
        const CommandResult converted = runCommand(
            QStringLiteral("sox"),
            QStringList{original, QStringLiteral("-e"), QStringLiteral("floating-point"),
                        QStringLiteral("-b"), QStringLiteral("32"), file, QStringLiteral("rate")} +
                rateOptions);
        if (converted.exitCode != 0) {
            error = converted.standardError;
            return std::nullopt;
        }
        return file;
    }
};

const FaithfulRendering faithfulRenderings[] = {
    {"", {}, true},
    {"16kHz", {QStringLiteral("16000")}},
    {"16kHzQuick", {QStringLiteral("-q"), QStringLiteral("16000")}},
};

// whisper-cli as the program decodes: greedy, non-speech tokens suppressed,
// timestamps on, the program's thread count and the given prompt.
std::optional<RecognizedSpeech> whisperCliOn(const QString& audio,
                                             const std::optional<QString>& prompt, QString& error) {
    ReferenceRecognizers::WhisperCliOptions options;
    options.threads = velmora::WhisperDecodingParameters::decodingThreadCount();
    options.language = english;
    options.initialPrompt = prompt.value_or(QString());
    return ReferenceRecognizers::whisperCli(RealSpeechCache::whisperModel(RealSpeechTake::modelId),
                                            audio, options, error);
}

} // namespace

void RealSpeechTake::storeSettings() {
    using namespace velmora;
    const QString directory = standardWhisperModelsDirectory();
    QDir().mkpath(directory);
    const QString target = directory + u'/' + WhisperModelCatalog::model(modelId)->name;
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(RealSpeechCache::whisperModel(modelId), target))
        << target.toStdString();
    UserDefaultsStore(UserDefaultsStore::standardFilePath())
        .setString(QString(AppPreferencesKeys::activeWhisperModelId), modelId);
    storeInputSettings();
}

void RealSpeechTake::storeInputSettings() {
    using namespace velmora;
    const auto settings =
        std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    AudioSourceConfiguration dictation =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    dictation.source = std::nullopt;
    AppPreferences(settings).setAudioSourceConfiguration(dictation, AudioCaptureIntent::dictation);
    // The test microphone hears the test sink, where the program's sounds
    // play: its start sound would be in the take at full scale.
    settings->setBoolean(QString(AppPreferencesKeys::playSoundOnComplete), false);
}

std::optional<QString> RealSpeechTake::promptForTheFocusedWindow(
    const QString& displayName,
    velmora::LinuxAccessibilityContextSystem::NativeActiveWindowReader nativeWindow) {
    using namespace velmora;
    const AccessibilityContextProvider provider(std::make_shared<LiveAccessibilityContextSource>(
        std::make_shared<LinuxAccessibilityContextSystem>(displayName, std::move(nativeWindow))));
    const AccessibilityContextCapture context = provider.captureContext();
    const std::optional<FrontmostAppContext>& frontmost = context.frontmostApp;
    return InitialPromptBuilder::build(
        InitialPromptBuilder::learnedVocabularyTerms(
            UserDefaultsStore(UserDefaultsStore::standardFilePath())),
        frontmost ? frontmost->applicationName : std::nullopt,
        frontmost ? frontmost->windowTitle : std::nullopt, context.selectedText,
        context.nearbyText);
}

RealSpeechTake::RealSpeechTake(SpokenSentence sentence, const QString& folder)
    : sentence_(std::move(sentence))
    , original_(folder + QStringLiteral("/sentence-") + sentence_.voice + QStringLiteral(".wav")) {
    spoken_ = sentence_.speak(original_);
}

bool RealSpeechTake::playInto(const DictatingInstance& instance, QString& error,
                              Return until) const {
    const std::optional<velmora::WavFileHeader> spoken =
        velmora::WavFileHeader::read(original_.toStdString());
    const std::optional<InterruptedTake> take = InterruptedTake::startedIn(instance.log());
    if (!spoken || !take) {
        error = QStringLiteral("no spoken file or no take started:\n") + instance.log();
        return false;
    }
    if (!take->waitUntilItHolds(startSoundAllowance, loadScaled(20s))) {
        error = QStringLiteral("the take holds no audio");
        return false;
    }
    const double before = take->header()->heldSeconds();
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(
        QStringLiteral("paplay"),
        {QStringLiteral("--device=") + qEnvironmentVariable("DANTREL_TEST_SINK"), original_});
    if (!player.waitForStarted() ||
        !runEventLoopUntil([&] { return player.state() == QProcess::NotRunning; },
                           loadScaled(60s)) ||
        player.exitCode() != 0) {
        error = QStringLiteral("paplay did not play ") + original_;
        return false;
    }
    if (until == Return::onceItHasPlayed) {
        return true;
    }
    if (!take->waitUntilItHolds(before + spoken->heldSeconds() + captureAllowance,
                                loadScaled(20s))) {
        error = QStringLiteral("the take never held the whole sentence");
        return false;
    }
    return true;
}

void RealSpeechTake::judge(const QString& delivered, const LibraryTake& record,
                           const std::optional<QString>& prompt, const QString& place) const {
    EXPECT_FALSE(record.failure) << record.text.toStdString();
    EXPECT_FALSE(delivered.isEmpty());
    EXPECT_EQ(delivered, record.text);

    QString error;
    ASSERT_TRUE(record.audio) << "the record keeps no audio";
    const QString kept = QString::fromStdString(record.audio->string());
    const std::optional<CaptureFidelity> fidelity =
        CaptureFidelity::measure(kept, original_, error);
    ASSERT_TRUE(fidelity) << error.toStdString();
    EXPECT_TRUE(fidelity->faults().isEmpty())
        << fidelity->faults().join(u'\n').toStdString() << "\nkept audio " << kept.toStdString();
    const std::optional<RecognizedSpeech> onKept = whisperCliOn(kept, prompt, error);
    ASSERT_TRUE(onKept) << error.toStdString();
    // Without a raw text the record's text is the recognizer's own.
    EXPECT_EQ(record.rawText.value_or(record.text), onKept->text)
        << "kept audio " << kept.toStdString() << ", prompt "
        << prompt.value_or(QString()).toStdString();

    const std::optional<RecognizedSpeech> unpromptedOnKept =
        whisperCliOn(kept, std::nullopt, error);
    ASSERT_TRUE(unpromptedOnKept) << error.toStdString();
    const std::optional<RecognizedSpeech> cli = whisperCliOn(original_, prompt, error);
    ASSERT_TRUE(cli) << error.toStdString();
    const std::optional<RecognizedSpeech> peer = ReferenceRecognizers::fasterWhisper(
        RealSpeechCache::fasterWhisperModel(QStringLiteral("base.en")), original_,
        velmora::WhisperDecodingParameters::decodingThreadCount(), english, error);
    ASSERT_TRUE(peer) << error.toStdString();
    QList<std::pair<QString, QString>> transcripts{
        {QStringLiteral("dantrel"), delivered},
        {QStringLiteral("whisperCliOnKept"), onKept->text},
        {QStringLiteral("whisperCli"), cli->text},
        {QStringLiteral("fasterWhisper"), peer->text},
        {QStringLiteral("whisperCliUnpromptedOnKept"), unpromptedOnKept->text}};
    const qsizetype firstFaithful = transcripts.size();
    for (const FaithfulRendering& rendering : faithfulRenderings) {
        const std::optional<QString> file = rendering.write(original_, error);
        ASSERT_TRUE(file) << error.toStdString();
        const std::optional<RecognizedSpeech> unprompted = whisperCliOn(*file, std::nullopt, error);
        ASSERT_TRUE(unprompted) << error.toStdString();
        transcripts.append(
            {QStringLiteral("whisperCliUnprompted") + QLatin1StringView(rendering.name),
             unprompted->text});
    }
    QList<std::pair<QString, QString>> pairs;
    for (const auto& [name, text] : transcripts) {
        pairs.append({sentence_.text, text});
    }
    const auto rates = wordErrorRates(pairs, error);
    ASSERT_TRUE(rates) << error.toStdString();
    const QString key = place + u'.' + sentence_.voice + u'.';
    std::printf("%s, %s; prompt \"%s\"\n  kept audio: %s\n", qUtf8Printable(place),
                qUtf8Printable(sentence_.voice), qUtf8Printable(prompt.value_or(QString())),
                qUtf8Printable(fidelity->summary()));
    testing::Test::RecordProperty((key + QStringLiteral("signalToNoise")).toStdString(),
                                  QString::number(fidelity->signalToNoise, 'f', 1).toStdString());
    for (qsizetype index = 0; index < pairs.size(); ++index) {
        const auto& [name, text] = transcripts[index];
        testing::Test::RecordProperty((key + name).toStdString(),
                                      QString::number(rates->at(index), 'f', 4).toStdString());
        std::printf("  word error rate %-33s %.4f  %s\n", qUtf8Printable(name), rates->at(index),
                    qUtf8Printable(text));
    }
    // The program hears the sentence through the sound server and its own
    // band-limited conversion to 16 kHz, which moves a word now and then
    // where the window's prompt leaves the model unsure; whisper-cli is
    // judged on that same audio.
    const double dantrel = rates->at(0);
    EXPECT_NEAR(dantrel, rates->at(1), rateTolerance)
        << "Dantrel: " << delivered.toStdString()
        << "\nwhisper-cli on the kept audio: " << onKept->text.toStdString();
    // Without a prompt the kept audio is compared with faithful conversions
    // of the original. The model moves words on differences as small as one
    // resampler's filter against another's: on the first sentence the same
    // take's rate is 0.00 in one run and 0.30 in the next at the same
    // fidelity, so only a gross bound holds; the range is printed beside it.
    // That nothing is lost is shown by the fidelity above.
    const auto faithful = std::minmax_element(rates->begin() + firstFaithful, rates->end());
    std::printf("  unprompted: kept %.4f, faithful conversions %.4f to %.4f\n",
                rates->at(firstFaithful - 1), *faithful.first, *faithful.second);
    EXPECT_LT(rates->at(firstFaithful - 1), 0.5) << unpromptedOnKept->text.toStdString();
    EXPECT_LT(dantrel, 0.5) << delivered.toStdString();
}

} // namespace dantrel::test
