#pragma once

#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

namespace dantrel::test {

// Looks at the top-level windows of the X server the tests run on, the way a
// user would see them: mapped, with a title.
class X11WindowProbe {
public:
    // The size of a mapped top-level window with this title, once one appears.
    static std::optional<QSize> waitForMappedWindow(const QString& title,
                                                    std::chrono::milliseconds timeout);
};

} // namespace dantrel::test
