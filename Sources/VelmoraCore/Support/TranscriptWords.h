#pragma once

#include <QStringList>
#include <QStringView>

// The program's one word rule, shared by the quality benchmark, the loop and
// repeat checks of transcripts and the text clean-up. Stateless and safe from
// any thread.
namespace velmora::TranscriptWords {

// The ordered lower-case words of text. Letters, marks and numbers of every
// script are kept, each scalar lower-cased alone by the full
// locale-independent mapping; every other scalar separates words. A combining
// mark right after a separator joins it into its word. Linear in the length
// of text.
QStringList normalizedWords(QStringView text);

} // namespace velmora::TranscriptWords
