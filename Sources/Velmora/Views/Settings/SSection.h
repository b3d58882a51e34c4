#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velmora {

class VLCard;
class VLHeadingLabel;
class VLLabel;

// A settings section: its title in capitals above a standard card that
// holds the section's rows in one column, and an optional footer line
// under the card. The title is read out as a heading; the text given is
// kept as is and only drawn in capitals.
class SSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int cardInset = 24;
    static constexpr int footerIndent = 2;

    SSection(ContinuousClock& clock, const QString& title,
             const std::optional<QString>& footer = std::nullopt, QWidget* parent = nullptr);

    const QString& title() const { return title_; }

    // Adds a row, divider or any other content under the previous one,
    // widened to the card's inner width.
    void addWidget(QWidget* content);
    // The card's column, for content that needs more than addWidget.
    QVBoxLayout& contentLayout() const { return *content_; }

    VLHeadingLabel& titleLabel() const { return *titleLabel_; }
    VLCard& card() const { return *card_; }
    // None without a footer.
    VLLabel* footerLabel() const { return footerLabel_; }

private:
    const QString title_;
    VLHeadingLabel* titleLabel_;
    VLCard* card_;
    QVBoxLayout* content_;
    VLLabel* footerLabel_ = nullptr;
};

} // namespace velmora
