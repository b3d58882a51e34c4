#pragma once

#include <QImage>

namespace velmora {

// A Gaussian blur of a whole image, approximated by three box blurs in each
// direction. For halos and shadows rendered once and reused.
class ImageBlur {
public:
    ImageBlur() = delete;

    // `image` (converted to premultiplied ARGB) blurred with standard
    // deviation `sigma` in pixels; the image keeps its size, so leave a
    // margin of about 3 sigma for the blur to spread into.
    static QImage gaussian(QImage image, double sigma);
};

} // namespace velmora
