#include "RealSpeechTake.h"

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
// How much the take must hold before the sentence plays: the start sound,
// which plays before capture starts, is over by then, as a user waits for
// it before speaking.
constexpr double startSoundAllowance = 0.5;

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
    const auto settings =
        std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    settings->setString(QString(AppPreferencesKeys::activeWhisperModelId), modelId);
    AudioSourceConfiguration dictation =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    dictation.source = std::nullopt;
    AppPreferences(settings).setAudioSourceConfiguration(dictation, AudioCaptureIntent::dictation);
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

bool RealSpeechTake::playInto(const DictatingInstance& instance, QString& error) const {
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
    const std::optional<RecognizedSpeech> unprompted = whisperCliOn(original_, std::nullopt, error);
    ASSERT_TRUE(unprompted) << error.toStdString();
    const std::optional<RecognizedSpeech> peer = ReferenceRecognizers::fasterWhisper(
        RealSpeechCache::fasterWhisperModel(QStringLiteral("base.en")), original_,
        velmora::WhisperDecodingParameters::decodingThreadCount(), english, error);
    ASSERT_TRUE(peer) << error.toStdString();
    // The transcripts in the order of the table below.
    enum : qsizetype { byDantrel, byCliOnKept, byCli, byCliUnprompted, byCliUnpromptedOnKept };
    const std::pair<const char*, QString> transcripts[] = {
        {"dantrel", delivered},
        {"whisperCliOnKept", onKept->text},
        {"whisperCli", cli->text},
        {"whisperCliUnprompted", unprompted->text},
        {"whisperCliUnpromptedOnKept", unpromptedOnKept->text},
        {"fasterWhisper", peer->text}};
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
        testing::Test::RecordProperty((key + QLatin1StringView(name)).toStdString(),
                                      QString::number(rates->at(index), 'f', 4).toStdString());
        std::printf("  word error rate %-27s %.4f  %s\n", name, rates->at(index),
                    qUtf8Printable(text));
    }
    // The program hears the sentence through the sound server and its own
    // band-limited conversion to 16 kHz, which moves a word now and then
    // where the window's prompt leaves the model unsure; whisper-cli is
    // judged on that same audio. Without a prompt the kept audio is as
    // recognisable as the original file.
    const double dantrel = rates->at(byDantrel);
    EXPECT_NEAR(dantrel, rates->at(byCliOnKept), rateTolerance)
        << "Dantrel: " << delivered.toStdString()
        << "\nwhisper-cli on the kept audio: " << onKept->text.toStdString();
    EXPECT_NEAR(rates->at(byCliUnpromptedOnKept), rates->at(byCliUnprompted), rateTolerance)
        << "whisper-cli without a prompt on the kept audio: "
        << unpromptedOnKept->text.toStdString()
        << "\non the original: " << unprompted->text.toStdString();
    EXPECT_LT(dantrel, 0.5) << delivered.toStdString();
}

} // namespace dantrel::test
