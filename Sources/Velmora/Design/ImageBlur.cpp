/*
 * Blurs with three box blurs in a row, each run along the rows into a scratch image and then along
 * the columns back into the image. A box keeps a running sum, so the work per pixel does not grow
 * with the radius. The passes rely on four bytes per pixel, which the conversion at the start
 * provides.
 */
#include "ImageBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmora {
namespace {

// Widths of three boxes whose repeated blur matches a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // Only an odd width has a centre pixel and so a whole radius on both sides.
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    // How many of the passes take the narrower box. For sigma 2, `ideal` is about 4.12, so the
    // widths are 3 and 5; the count is 1.5, rounded to 2, which gives 3, 3, 5.
    const double idealCount =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) /
        (-4 * lower - 4);
    const int lowerCount = static_cast<int>(std::round(idealCount));
    std::array<int, 3> widths{};
    for (int pass = 0; pass < passes; ++pass) {
        widths[static_cast<std::size_t>(pass)] = pass < lowerCount ? lower : upper;
    }
    return widths;
}

// One box blur of radius `radius` along a line of `count` pixels `stride`
// apart, each pixel four channels wide; pixels beyond the ends count as
// transparent.
void boxLine(const uchar* source, uchar* target, int count, int stride, int radius) {
    std::array<int, 4> sum{};
    const int width = 2 * radius + 1;
    const auto at = [&](int index, int channel) {
        return index < 0 || index >= count ? 0 : source[index * stride + channel];
    };
    for (int channel = 0; channel < 4; ++channel) {
        for (int index = -radius; index <= radius; ++index) {
            sum[static_cast<std::size_t>(channel)] += at(index, channel);
        }
    }
    for (int index = 0; index < count; ++index) {
        for (int channel = 0; channel < 4; ++channel) {
            auto& total = sum[static_cast<std::size_t>(channel)];
            // Adding half the width rounds to the nearest value: a sum of 11 over 3 pixels gives
            // 4, not 3.
            target[index * stride + channel] = static_cast<uchar>((total + width / 2) / width);
            // Slides the window one pixel on. It reads source pixels behind the one just written,
            // so source and target must not be the same memory.
            total += at(index + radius + 1, channel) - at(index - radius, channel);
        }
    }
}

void boxPass(QImage& image, QImage& scratch, int radius) {
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        boxLine(image.constScanLine(y), scratch.scanLine(y), width, 4, radius);
    }
    const qsizetype rowBytes = image.bytesPerLine();
    std::vector<uchar> column(static_cast<std::size_t>(height) * 4);
    std::vector<uchar> blurred(column.size());
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            std::copy_n(scratch.constBits() + y * rowBytes + x * 4, 4, column.data() + y * 4);
        }
        boxLine(column.data(), blurred.data(), height, 4, radius);
        for (int y = 0; y < height; ++y) {
            std::copy_n(blurred.data() + y * 4, 4, image.bits() + y * rowBytes + x * 4);
        }
    }
}

} // namespace

QImage ImageBlur::gaussian(QImage image, double sigma) {
    // Comes before the early return, so an unblurred result has this format too. Premultiplied
    // colours count by their alpha, which keeps the colour of transparent pixels out of the edges.
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || image.isNull()) {
        return image;
    }
    QImage scratch(image.size(), image.format());
    for (const int boxWidth : boxWidths(sigma)) {
        boxPass(image, scratch, (boxWidth - 1) / 2);
    }
    return image;
}

} // namespace velmora
