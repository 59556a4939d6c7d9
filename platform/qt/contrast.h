#pragma once

namespace zarpel::platform {

// A colour of the screen, 8 bits a channel (sRGB).
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Contrast as WCAG measures it: from 1 (the same) to 21 (black on white). Text needs 4.5 to be
// readable, a control's outline 3 to be seen.
double contrastRatio(Rgb first, Rgb second);

// The colour itself when it stands out from the background by at least `minimum`; otherwise
// the first shade of it, towards black or white (whichever the background is further from), that
// does. So a red stays a red, darker on a light window and lighter on a dark one.
Rgb readableShade(Rgb colour, Rgb background, double minimum);

} // namespace zarpel::platform
