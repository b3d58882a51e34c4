#pragma once

#include <QWidget>

class QToolButton;

namespace velmora {

// A titled group whose content shows only while it is expanded. It starts
// collapsed each time it is made; the expansion is not stored. The title
// and the content both default to the caption type in the secondary text
// colour.
class SettingsDisclosureGroup : public QWidget {
    Q_OBJECT

public:
    SettingsDisclosureGroup(const QString& title, QWidget* content, QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

    QToolButton& header() const { return *header_; }
    QWidget& content() const { return *content_; }

private:
    QToolButton* header_;
    QWidget* content_;
};

} // namespace velmora
