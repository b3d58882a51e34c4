#pragma once

#include <QRect>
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
    // Whether no top-level window with this title is mapped, or none is any
    // more once timeout has passed.
    static bool waitUntilNoMappedWindow(const QString& title, std::chrono::milliseconds timeout);
    // Where a mapped top-level window without a title (a popup, say) of
    // this width is on the screen, once one appears.
    static std::optional<QRect> waitForMappedUntitledWindow(int width,
                                                            std::chrono::milliseconds timeout);
};

} // namespace dantrel::test
