#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

// Stands in for a workspace whose view is not part of this build yet: the
// workspace's symbol and title, centred.
class WorkspacePlaceholderView : public QWidget {
    Q_OBJECT

public:
    WorkspacePlaceholderView(const QString& title, const QString& symbol,
                             QWidget* parent = nullptr);

    const QString& title() const { return title_; }

private:
    const QString title_;
};

} // namespace velmora
