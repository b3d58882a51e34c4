/*
 * Works on the record in memory: both texts are trimmed before they are compared, so an edit that
 * adds only outer white space leaves the record untouched.
 */
#include "TranscriptionRecordEditor.h"

namespace velmora::TranscriptionRecordEditor {

bool applyEdit(TranscriptionRecord& record, const QString& editedText,
               const LearnCorrection& learnCorrection) {
    const QString original = record.text.trimmed();
    const QString edited = editedText.trimmed();
    if (edited.isEmpty() || edited == original) {
        return false;
    }
    record.text = edited;
    record.wordCount = TranscriptionRecord::wordCountOf(edited);
    record.characterCount = TranscriptionRecord::characterCountOf(edited);
    // Comes last, when text and counts already agree.
    if (learnCorrection) {
        learnCorrection(original, edited);
    }
    return true;
}

} // namespace velmora::TranscriptionRecordEditor
