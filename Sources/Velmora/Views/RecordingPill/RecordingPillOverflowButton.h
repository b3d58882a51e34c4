#pragma once

#include <QToolButton>

#include <functional>
#include <memory>

class QMenu;

namespace velmora {

// A small "…" button that opens a menu filled afresh each time it opens.
class RecordingPillOverflowButton final : public QToolButton {
    Q_OBJECT

public:
    RecordingPillOverflowButton(std::function<void(QMenu&)> fill, QWidget* parent = nullptr);
    ~RecordingPillOverflowButton() override;

    // The menu as it would open now.
    QMenu& refreshedMenu();

private:
    std::function<void(QMenu&)> fill_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace velmora
