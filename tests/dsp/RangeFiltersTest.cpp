/*
 * Checks the two edge filter pairs that confine widening to a range: their defaults, which edges
 * turn on and at which corner for a given range and rate, and that each pair in use sums in power
 * to the crossover all-pass at its corner. Sections are compared coefficient for coefficient, so
 * any change in how corners are clamped shows up as an exact mismatch.
 */
#include "dsp/Butterworth.h"
#include "dsp/RangeFilters.h"

#include "SectionCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

using tovin::test::expectSameSection;

// A default-built object follows no range, so both edges are off and all four sections must equal
// a default Biquad.
TEST (RangeFilters, DefaultIsBothEdgesOffWithIdentitySections)
{
    const wdsp::RangeFilters r;
    EXPECT_FALSE (r.lowEdgeOn);
    EXPECT_FALSE (r.highEdgeOn);
    const wdsp::Biquad identity;
    for (const auto* b : { &r.lowEdgeLowPass, &r.lowEdgeHighPass, &r.highEdgeLowPass, &r.highEdgeHighPass })
        expectSameSection (*b, identity);
}

TEST (RangeFilters, EdgesFollowTheRangeAndTheRate)
{
    struct Case
    {
        double lo, hi, fs;
        bool highEdgeOn;
        double lowEdgeAt;
    };
    // The rows pin the clamps: lo is raised to fs/1600 (48000/1600 = 30 Hz, 192000/1600 = 120 Hz)
    // and lowered to 0.45 fs (0.45 × 22050 = 9922.5 Hz), while the high edge is on only below
    // 19600 Hz and at most 0.42 fs (0.42 × 32000 = 13440 Hz exactly).
    const Case cases[] = {
        { 20.0, 20000.0, 48000.0, false, 30.0 },   // lo below fs/1600 is designed at fs/1600
        { 100.0, 19599.0, 48000.0, true, 100.0 },  // just below 19600 Hz
        { 100.0, 19600.0, 48000.0, false, 100.0 }, // 19600 Hz and up: no high edge
        { 500.0, 13440.0, 32000.0, true, 500.0 },  // exactly 0.42 fs
        { 500.0, 13441.0, 32000.0, false, 500.0 }, // above 0.42 fs
        { 20.0, 8000.0, 192000.0, true, 120.0 },
        { 10000.0, 20000.0, 22050.0, false, 9922.5 }, // lo above 0.45 fs
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "range " << c.lo << ".." << c.hi << " at " << c.fs);
        const wdsp::RangeFilters r ({ c.lo, c.hi }, c.fs);
        EXPECT_TRUE (r.lowEdgeOn);
        EXPECT_EQ (r.highEdgeOn, c.highEdgeOn);
        expectSameSection (r.lowEdgeLowPass, wdsp::butterworthLowPass (c.lowEdgeAt, c.fs));
        expectSameSection (r.lowEdgeHighPass, wdsp::butterworthHighPass (c.lowEdgeAt, c.fs));
        // An edge that is off must hold identity sections, not leftover designs.
        expectSameSection (r.highEdgeLowPass, c.highEdgeOn ? wdsp::butterworthLowPass (c.hi, c.fs) : wdsp::Biquad {});
        expectSameSection (r.highEdgeHighPass, c.highEdgeOn ? wdsp::butterworthHighPass (c.hi, c.fs) : wdsp::Biquad {});
    }
}

TEST (RangeFilters, EachEdgeInUseSplitsIntoAnAllPass)
{
    struct Case
    {
        double lo, hi, fs;
    };
    const Case cases[] = { { 20.0, 20000.0, 48000.0 }, { 150.0, 9000.0, 48000.0 }, { 40.0, 16000.0, 44100.0 },
                           { 20.0, 8000.0, 192000.0 } };
    for (const auto& c : cases)
    {
        const wdsp::RangeFilters r ({ c.lo, c.hi }, c.fs);
        struct Edge
        {
            bool on;
            double corner;
            const wdsp::Biquad& lowPass;
            const wdsp::Biquad& highPass;
        };
        // The low corner repeats the fs/1600 floor, so the all-pass is designed where the filters
        // are.
        const Edge edges[] = { { r.lowEdgeOn, std::max (c.lo, c.fs / 1600.0), r.lowEdgeLowPass, r.lowEdgeHighPass },
                               { r.highEdgeOn, c.hi, r.highEdgeLowPass, r.highEdgeHighPass } };
        for (const auto& e : edges)
        {
            if (! e.on)
                continue;
            SCOPED_TRACE (testing::Message() << "edge at " << e.corner << " Hz, rate " << c.fs);
            const auto ap = wdsp::crossoverAllPass (e.corner, c.fs);
            for (int i = 0; i <= 300; ++i)
            {
                // Sweeps 301 points evenly in octaves, from 1 Hz at i = 0 up to 0.499 fs, just
                // short of Nyquist.
                const double f = std::pow (0.499 * c.fs, i / 300.0);
                const auto l = e.lowPass.response (f, c.fs);
                const auto h = e.highPass.response (f, c.fs);
                // Squared low-pass plus squared high-pass must equal the all-pass as a complex
                // value, so magnitude and phase both agree within 1e-9.
                EXPECT_LT (std::abs (l * l + h * h - ap.response (f, c.fs)), 1e-9) << "at " << f << " Hz";
            }
        }
    }
}
