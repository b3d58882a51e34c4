#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace velmora {

// How a view enters and leaves: it fades, moves in from one of its edges
// (by its own height or width, so it starts just outside its frame) and
// grows from a smaller scale about its centre, in any combination. The
// same transition runs backwards when the view leaves.
struct VLTransition {
    enum class Edge { top, bottom, leading, trailing };

    // What the view looks like at one instant of the transition.
    struct Frame {
        double opacity = 1.0;
        QPointF offset;
        double scale = 1.0;

        bool isIdentity() const;
        bool operator==(const Frame&) const = default;
    };

    bool fades = true;
    std::optional<Edge> moveEdge;
    // The scale the view starts from (1: no scaling).
    double scale = 1.0;

    static VLTransition opacity();
    // A move from `edge` combined with a fade.
    static VLTransition moveAndFade(Edge edge);
    // A scale from `scale` about the centre combined with a fade.
    static VLTransition scaleAndFade(double scale);

    // With reduced motion only the fade remains.
    VLTransition forReducedMotion(bool reduceMotion) const;

    // The view of `size` at `progress`: 0 is away (before entering, after
    // leaving), 1 is in place. A spring may pass 1 on the way; the opacity
    // never leaves 0 … 1.
    Frame frameAt(double progress, QSizeF size) const;

    bool operator==(const VLTransition&) const = default;
};

} // namespace velmora
