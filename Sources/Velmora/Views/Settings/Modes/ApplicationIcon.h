#pragma once

#include <QIcon>
#include <QString>

#include <optional>

namespace velmora {

// The icon a desktop entry names: an image file for an absolute path, else
// the icon theme's icon of that name. Null when there is none to show.
class ApplicationIcon {
public:
    ApplicationIcon() = delete;

    static QIcon icon(const std::optional<QString>& entryIcon);
};

} // namespace velmora
