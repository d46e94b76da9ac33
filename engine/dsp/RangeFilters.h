#pragma once

#include "dsp/Biquad.h"

namespace wdsp
{
// The band-limit filters of the widening range {lo, hi} (Hz). Every section is
// meant to be applied twice in cascade (a Linkwitz-Riley edge).
//
// Callers limit the range first: lo to 20..10000 Hz, hi to 20..20000 Hz and
// then to at least 2 lo.
struct RangeFilters
{
    // Both edges off with identity sections: the state before the first design.
    RangeFilters() = default;

    // Designs the edges of range {lo, hi} at sample rate fs. The low edge is
    // always on, at lo limited to fs/1600..0.45 fs. The high edge is on only
    // when hi < 19600 Hz and hi <= 0.42 fs; otherwise its sections stay identity.
    RangeFilters (const double (&range)[2], double sampleRate);

    bool lowEdgeOn = false;
    bool highEdgeOn = false;
    Biquad lowEdgeLowPass;
    Biquad lowEdgeHighPass;
    Biquad highEdgeLowPass;
    Biquad highEdgeHighPass;
};

// The 31 signed third-octave decorrelator weights of range {lo, hi} at
// sampleRate (limited as for RangeFilters), balanced so that the positive and
// the negative weights have equal sums.
void computeRangeWeights (const double (&range)[2], double sampleRate, double* weights);
} // namespace wdsp
