#include "WordCount.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

namespace velmora {

qsizetype wordCount(QStringView text) {
    const std::vector<qsizetype> boundaries = UnicodeTextSupport::graphemeBoundaries(text);
    qsizetype words = 0;
    bool isInsideWord = false;
    for (std::size_t index = 0; index + 1 < boundaries.size(); ++index) {
        const QStringView character =
            text.sliced(boundaries[index], boundaries[index + 1] - boundaries[index]);
        // A character is classed by its base, as everywhere else in the text code.
        const bool isWhitespace =
            UnicodeTextSupport::isWhitespace(UnicodeTextSupport::firstScalar(character));
        if (!isWhitespace && !isInsideWord) {
            ++words;
        }
        isInsideWord = !isWhitespace;
    }
    return words;
}

} // namespace velmora
