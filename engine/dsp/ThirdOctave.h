#pragma once

namespace wdsp
{
// The third-octave band set shared by the decorrelator and every band-weight
// set: 31 bands, centre 20 x 2^(i/3) Hz for i = 0..30 (20 Hz to 20480 Hz).
inline constexpr int numThirdOctaveBands = 31;

double thirdOctaveFrequency (int band);

// Weight (0..1) of a band centred at f in the span low..high (Hz): the product
// of two smoothsteps in ln f, each 0.5 exactly at its edge and rising from 0 at
// edge x e^(-1/6) to 1 at edge x e^(1/6). 0 when f is above 0.42 fs, where the
// decorrelator's band filters no longer sit at their centres.
double spanBandWeight (double f, double low, double high, double fs);

// Writes the 31 weights of the span low..high with alternating signs, band 0
// positive, so that neighbouring bands, which overlap, partly cancel.
void writeSpanWeights (double low, double high, double fs, double* weights);

// Scales 31 signed weights so that the positive entries and the magnitudes of
// the others have equal sums: the larger total is brought down to the smaller.
// Left as they are when either total is 0.
void balanceWeights (double* weights);
} // namespace wdsp
