#pragma once

#include "dsp/Biquad.h"

#include <complex>

namespace wdsp
{
// Band filters of the third-octave decorrelator, for band i (0..30) at
// sample rate fs. Both sit at the band centre limited to 0.45 fs.

// Band-pass of constant 0 dB peak gain, Q = 1.2 x that of a third-octave band
// (about 5.18), so that neighbouring bands overlap a little.
Biquad decorrelatorBandPass (int band, double fs);

// Coefficient c of the band's first-order all-pass (c + z^-1) / (1 + c z^-1),
// whose 90 degree point is the band centre.
double decorrelatorAllPassCoefficient (int band, double fs);

// Response of the decorrelator at f: minus the weighted sum of the bands'
// band-pass-then-all-pass responses over every second band from firstBand
// (0: bands 0, 2, .., 30; 1: bands 1, 3, .., 29), bands of weight exactly 0
// skipped, times highPass applied twice. weights holds 31 signed entries.
std::complex<double> decorrelatorResponse (double f, double sampleRate, const double* weights, int firstBand,
                                           const Biquad& highPass);
} // namespace wdsp
