#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace velmora {

// A text lower-cased for matching (full, locale-independent lower-casing)
// that can give back any part of itself as it was originally written. Phrases
// are found, trimmed away and removed on the lower-cased copy; what the user
// dictated letter for letter (a shell command, a web address) is then read
// from the original through original().
//
// Positions are UTF-16 offsets into lowercased(). A character whose
// lower-case form is longer than itself ("İ" becomes "i" and a combining
// dot) comes back whole from any range that touches part of it.
class LowercasedText {
public:
    explicit LowercasedText(const QString& text);

    const QString& lowercased() const { return lowercased_; }
    bool isEmpty() const { return lowercased_.isEmpty(); }
    bool startsWith(QStringView prefix) const { return lowercased_.startsWith(prefix); }
    bool contains(QStringView part) const { return lowercased_.contains(part); }

    // Without white space and line breaks at either end.
    LowercasedText trimmed() const;
    // Without each occurrence of phrase, found from the start in one pass.
    LowercasedText removingAll(QStringView phrase) const;
    // From position to the end.
    LowercasedText sliced(qsizetype position) const;

    // The original spelling of the whole text, or of [start, end), with
    // whatever was removed left out.
    QString original() const { return original(0, lowercased_.size()); }
    QString original(qsizetype start, qsizetype end) const;

private:
    // Where one code unit of the lower-cased copy came from: the original
    // character's code units.
    struct Origin {
        qsizetype start = 0;
        qsizetype end = 0;
        bool operator==(const Origin&) const = default;
    };

    LowercasedText(std::shared_ptr<const QString> source, QString lowercased,
                   std::vector<Origin> origins);
    LowercasedText keeping(qsizetype start, qsizetype end) const;

    std::shared_ptr<const QString> source_;
    QString lowercased_;
    // One per code unit of lowercased_.
    std::vector<Origin> origins_;
};

} // namespace velmora
