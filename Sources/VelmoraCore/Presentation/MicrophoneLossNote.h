#pragma once

#include <QString>

#include <optional>

namespace velmora {

// What the user reads when the microphone went away in the middle of a take
// (its device vanished, or the sound server itself ended or froze): the take
// stopped there, and what it heard up to then is kept and transcribed. The
// seconds heard are written with one decimal; a take that kept nothing says
// so instead.
struct MicrophoneLossNote {
    MicrophoneLossNote() = delete;

    enum class Lost {
        // "Recording stopped: the microphone went away. Dantrel kept what it
        // heard (2.4 s)."
        microphone,
        // "Recording stopped: the sound server stopped (PulseAudio or
        // PipeWire). Dantrel kept what it heard (2.4 s)."
        soundServer,
    };

    // For 0.0 s, nothingKeptText.
    static QString text(double secondsHeard, Lost lost = Lost::microphone);
    // The same sentence around seconds already written out.
    static QString text(const QString& secondsHeard, Lost lost = Lost::microphone);
    // The seconds as the note writes them ("2.4"); a negative or unknown
    // length reads 0.0.
    static QString seconds(double secondsHeard);
    // "Recording stopped: the microphone went away before Dantrel heard
    // anything. Nothing was kept." (or the sound server stopped).
    static QString nothingKeptText(Lost lost = Lost::microphone);

    // What the finished pill says beside its mark: the note first, then the
    // clipboard's note on a line of its own; none when neither is there.
    static std::optional<QString> besideClipboardNote(const std::optional<QString>& note,
                                                      const std::optional<QString>& clipboardNote);

private:
    static QString whatStopped(Lost lost);
};

} // namespace velmora
