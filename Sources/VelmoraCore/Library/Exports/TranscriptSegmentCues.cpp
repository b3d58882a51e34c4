#include "TranscriptSegmentCues.h"

#include "VelmoraCore/Support/TranscriptWords.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <utility>
#include <vector>

namespace velmora::TranscriptSegmentCues {

namespace {

// A white-space separated piece of the text and how many words it holds.
struct Piece {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype words = 0;
};

std::vector<Piece> piecesOf(const QString& text) {
    std::vector<Piece> pieces;
    qsizetype index = 0;
    while (index < text.size()) {
        if (UnicodeTextSupport::isWhitespaceUnit(text[index])) {
            ++index;
            continue;
        }
        const qsizetype start = index;
        while (index < text.size() && !UnicodeTextSupport::isWhitespaceUnit(text[index])) {
            ++index;
        }
        const QStringView piece = QStringView(text).sliced(start, index - start);
        pieces.push_back({start, index, TranscriptWords::normalizedWords(piece).size()});
    }
    return pieces;
}

// The cue being built: the text from the first piece to the last, over the
// segments from first to last.
struct Building {
    qsizetype textStart = 0;
    qsizetype textEnd = 0;
    qsizetype firstSegment = 0;
    qsizetype lastSegment = 0;
};

} // namespace

std::optional<QList<SubtitleCue>> cues(const QString& text,
                                       const QList<TranscriptionSegment>& segments) {
    if (segments.isEmpty()) {
        return std::nullopt;
    }
    // segmentEnds[s]: the number of words in segments 0 to s.
    std::vector<qsizetype> segmentEnds;
    segmentEnds.reserve(static_cast<size_t>(segments.size()));
    qsizetype segmentWords = 0;
    for (const TranscriptionSegment& segment : segments) {
        segmentWords += TranscriptWords::normalizedWords(segment.text).size();
        segmentEnds.push_back(segmentWords);
    }
    const std::vector<Piece> pieces = piecesOf(text);
    qsizetype textWords = 0;
    for (const Piece& piece : pieces) {
        textWords += piece.words;
    }
    if (textWords == 0 || textWords != segmentWords) {
        return std::nullopt;
    }

    // The segment holding word number word (from 0), searched from segment
    // onwards: words only move forward.
    qsizetype segment = 0;
    const auto segmentOf = [&](qsizetype word) {
        while (segmentEnds[static_cast<size_t>(segment)] <= word) {
            ++segment;
        }
        return segment;
    };
    std::vector<Building> built;
    // Pieces without words (a dash, a bullet's "-") go with the word after
    // them; those after the last word end the last cue.
    std::optional<qsizetype> marksStart;
    qsizetype marksEnd = 0;
    qsizetype wordsBefore = 0;
    for (const Piece& piece : pieces) {
        if (piece.words == 0) {
            marksStart = marksStart.value_or(piece.start);
            marksEnd = piece.end;
            continue;
        }
        const qsizetype first = segmentOf(wordsBefore);
        const qsizetype textStart = std::exchange(marksStart, std::nullopt).value_or(piece.start);
        if (built.empty() || first > built.back().lastSegment) {
            built.push_back({textStart, piece.end, first, first});
        } else {
            built.back().textEnd = piece.end;
        }
        wordsBefore += piece.words;
        built.back().lastSegment = segmentOf(wordsBefore - 1);
    }
    if (marksStart) {
        built.back().textEnd = marksEnd;
    }

    QList<SubtitleCue> result;
    result.reserve(static_cast<qsizetype>(built.size()));
    for (const Building& cue : built) {
        result.append(SubtitleCue::make(
            segments.at(cue.firstSegment).start, segments.at(cue.lastSegment).end,
            QStringView(text).sliced(cue.textStart, cue.textEnd - cue.textStart).toString()));
    }
    return result;
}

} // namespace velmora::TranscriptSegmentCues
