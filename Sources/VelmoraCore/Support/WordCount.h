#pragma once

#include <QStringView>

namespace velmora {

// The number of words in text: maximal runs of user-perceived characters
// that are not white space (the Unicode White_Space property, line breaks
// included). Punctuation belongs to the run it touches, so "well-known",
// "don't" and a lone "-" are one word each, and text without any white space
// (Chinese, Japanese) is one word. The one count shown and stored wherever a
// transcript's words are counted.
qsizetype wordCount(QStringView text);

} // namespace velmora
