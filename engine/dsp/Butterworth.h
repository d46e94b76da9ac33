#pragma once

#include "dsp/Biquad.h"

namespace wdsp
{
// Second-order Butterworth sections (Q = 1/sqrt 2) by the bilinear transform
// with a pre-warped corner. The corner fe (Hz) is limited to 0.45 fs first.
// Each is meant to be applied twice in cascade: the squared low-pass plus the
// squared high-pass at one corner is a fourth-order Linkwitz-Riley split.
Biquad butterworthLowPass (double fe, double fs);
Biquad butterworthHighPass (double fe, double fs);

// The second-order all-pass equal to the squared low-pass plus the squared
// high-pass at fe: {a2, a1, 1, a1, a2} of the low-pass. Gives the bands
// below a split the same phase as the split itself.
Biquad crossoverAllPass (double fe, double fs);
} // namespace wdsp
