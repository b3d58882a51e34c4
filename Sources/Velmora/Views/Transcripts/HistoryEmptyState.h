#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

// What the Transcripts list shows when the library holds no record for the
// current search: an empty library with three tips, or a search that found
// nothing.
class HistoryEmptyState : public QWidget {
    Q_OBJECT

public:
    // It enters from and leaves to this scale about its centre, fading.
    static constexpr double transitionScale = 0.96;

    HistoryEmptyState(const QString& searchQuery, const QString& hotkeyDisplay, bool reduceMotion,
                      QWidget* parent = nullptr);

    static QString title(const QString& searchQuery);
    static QString accessibleText(const QString& searchQuery, const QString& hotkeyDisplay);
};

} // namespace velmora
