/*
 * Serves each interface text from a function-local static entry: the first call builds the entry
 * and looks up its translation, and later calls return the same text. Translations settle one by
 * one on first use, so a function called before the translator is installed keeps the English text
 * until a restart.
 */
#include "VLStrings.h"

#include "VelmoraCore/AppProfile/LocalizedText.h"

#include <QtGlobal>

namespace velmora::VLStrings {

namespace {
// Must equal the literal in the QT_TRANSLATE_NOOP calls: lupdate files the texts under that
// literal, while the lookup uses this constant.
constexpr const char* context = "VLStrings";
} // namespace

// QT_TRANSLATE_NOOP only marks the text for extraction and yields it untranslated; the entry does
// the lookup. The "//:" line reaches translators as a note.
QString ready() {
    //: Recording state: idle
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Ready"));
    return entry.text();
}

QString recording() {
    //: Recording state: active
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Recording"));
    return entry.text();
}

QString paused() {
    //: Recording state: paused
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Paused"));
    return entry.text();
}

QString processing() {
    //: Recording state: transcribing
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Processing"));
    return entry.text();
}

QString done() {
    //: Recording state: complete
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Done"));
    return entry.text();
}

QString startRecording() {
    //: Button label
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Start recording"));
    return entry.text();
}

QString stopRecording() {
    //: Button label
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Stop recording"));
    return entry.text();
}

QString cancel() {
    //: Button label
    static const LocalizedText entry(context, QT_TRANSLATE_NOOP("VLStrings", "Cancel"));
    return entry.text();
}

QString microphoneRequired() {
    //: Error: no mic permission
    static const LocalizedText entry(context,
                                     QT_TRANSLATE_NOOP("VLStrings", "Microphone access required"));
    return entry.text();
}

QString networkUnavailable() {
    //: Error: offline
    static const LocalizedText entry(context,
                                     QT_TRANSLATE_NOOP("VLStrings", "No internet connection"));
    return entry.text();
}

} // namespace velmora::VLStrings
