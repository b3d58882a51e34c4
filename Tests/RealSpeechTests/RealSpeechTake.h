#pragma once

#include "Support/DictatingInstance.h"
#include "Support/LibraryTake.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"

#include <QString>

#include <optional>

namespace dantrel::test {

// One dictation of a spoken sentence by the real program, with the real
// base.en model, and how it is judged: the delivered text is the library
// record's final text; the audio the program kept is the sentence played,
// whole and undistorted (CaptureFidelity); the recognizer's raw text equals
// whisper-cli's transcript of that audio, decoded as the program decodes
// it, with the prompt the program builds from the focused window (its
// application's name and title, learned vocabulary); the delivered text's
// word error rate is within a point of that transcript's. Without a prompt
// whisper-cli's rate on the kept audio is printed beside its rates on
// faithful conversions of espeak-ng's original file, and those of
// whisper-cli with the prompt and faster-whisper on the original.
class RealSpeechTake {
public:
    static inline const QString modelId = QStringLiteral("ggml-base.en");
    // How far the program's word error rate may lie from whisper-cli's.
    static constexpr double rateTolerance = 0.01;

    // What the takes need beside the dictating instance's settings: the
    // cached model copied into the program's models folder and active, and
    // the sound server's default input (the suite's test microphone, which
    // hears what plays on the test sink) as the dictation input.
    static void storeSettings();
    // The input part of those settings alone, for takes of another engine.
    static void storeInputSettings();

    // espeak-ng's file of the sentence, written into folder.
    RealSpeechTake(SpokenSentence sentence, const QString& folder);

    bool isSpoken() const { return spoken_; }
    const SpokenSentence& sentence() const { return sentence_; }

    // The prompt the program gives the recognizer for a take into the
    // window focused now, read from the desktop as the program reads it: on
    // the X display named (the test's own when empty), else the native
    // Wayland window `nativeWindow` names.
    static std::optional<QString> promptForTheFocusedWindow(
        const QString& displayName = {},
        velmora::LinuxAccessibilityContextSystem::NativeActiveWindowReader nativeWindow = {});

    // When playInto returns: once the take's file holds all of the sentence,
    // or as soon as it has played, as a user lets go right after the last
    // word.
    enum class Return { onceTheTakeHoldsIt, onceItHasPlayed };

    // Once the take holds half a second, plays the file on the test sink while
    // the instance records, and waits as `until` says; false, with the reason
    // in error, when that fails.
    bool playInto(const DictatingInstance& instance, QString& error,
                  Return until = Return::onceTheTakeHoldsIt) const;

    // The checks above, with `delivered` the text the window received,
    // `record` the library's record of this take and `prompt` the
    // program's; `place` names the desktop in the figures it prints.
    void judge(const QString& delivered, const LibraryTake& record,
               const std::optional<QString>& prompt, const QString& place) const;

private:
    SpokenSentence sentence_;
    QString original_;
    bool spoken_ = false;
};

} // namespace dantrel::test
