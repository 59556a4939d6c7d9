#include "platform/qt/contrast.h"

#include <algorithm>
#include <cmath>

namespace zarpel::platform {
namespace {

double linear(int channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(Rgb colour)
{
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

int mix(int from, int to, double share)
{
    return static_cast<int>(std::lround(from + (to - from) * share));
}

} // namespace

double contrastRatio(Rgb first, Rgb second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgb readableShade(Rgb colour, Rgb background, double minimum)
{
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    const int target =
        contrastRatio(background, white) > contrastRatio(background, black) ? 255 : 0;
    constexpr int steps = 64;
    for (int step = 0; step <= steps; ++step) {
        const double share = static_cast<double>(step) / steps;
        const Rgb shade{mix(colour.red, target, share), mix(colour.green, target, share),
                        mix(colour.blue, target, share)};
        if (contrastRatio(shade, background) >= minimum) {
            return shade;
        }
    }
    return target == 255 ? white : black;
}

} // namespace zarpel::platform
