#pragma once

#include "LinearFixture.h"
#include "StereoSignal.h"

#include "dsp/SpreadEngine.h"

#include <memory>
#include <ostream>
#include <string>

namespace tovin::test
{
// A set-up of the engine that takes one of its processing roads, and the
// output it gives for half a second of correlated stereo noise at 48 kHz.
struct EngineCase
{
    const char* name;
    bool inPhase;
    bool split;
    bool rotatingSections; // split: sections 2 and 5 rotate
    int listen;            // split: the listened section, or -1
    float rangeLow, rangeHigh;
    int linearQuality; // -1: the recursive path
};

inline const EngineCase engineCases[] = {
    { "phaseRotation", false, false, false, -1, 20.0f, 20000.0f, -1 },
    { "phaseRotationNarrowRange", false, false, false, -1, 150.0f, 6000.0f, -1 },
    { "inPhase", true, false, false, -1, 20.0f, 20000.0f, -1 },
    { "inPhaseNarrowRange", true, false, false, -1, 150.0f, 6000.0f, -1 },
    { "splitInPhase", true, true, false, -1, 20.0f, 20000.0f, -1 },
    { "splitRotatingListening", true, true, true, 3, 20.0f, 20000.0f, -1 },
    { "linearLowSplitMoving", true, true, true, -1, 20.0f, 20000.0f, 0 },
    { "linearHighSplitMoving", true, true, true, -1, 20.0f, 20000.0f, 1 },
};

inline void PrintTo (const EngineCase& c, std::ostream* os) { *os << c.name; }

inline std::string engineCaseName (const testing::TestParamInfo<EngineCase>& info) { return info.param.name; }

// The width moves half-way (the angles and band gains ramp), and in split
// mode the section widths alternate every block, so that the linear path
// remixes its filters every partition. Blocks of 512 with one of 77 samples
// between, so that chunks of every length occur.
inline Stereo renderEngineCase (const EngineCase& c)
{
    constexpr double fs = 48000.0;
    auto e = std::make_unique<wdsp::SpreadEngine>();
    e->width = 1.3f;
    e->inPhase = c.inPhase;
    e->rangeLow = c.rangeLow;
    e->rangeHigh = c.rangeHigh;
    if (c.split)
    {
        e->splitEnabled = true;
        e->numCrossovers = 7;
        e->sectionInPhase[2] = ! c.rotatingSections;
        e->sectionInPhase[5] = ! c.rotatingSections;
        e->listenIndex = c.listen;
    }
    if (c.linearQuality >= 0)
    {
        prepareLinear (*e, fs, c.linearQuality);
        settleLinear (*e);
    }
    else
    {
        e->prepare (fs);
    }

    const Stereo in = correlatedNoise (24000, 0.8, 5);
    Stereo out (in.size());
    size_t start = 0;
    for (int block = 0; start < in.size(); ++block)
    {
        const size_t n = std::min (in.size() - start, block % 3 == 2 ? (size_t) 77 : (size_t) 512);
        if (start >= in.size() / 2)
            e->width = 0.6f;
        for (auto& w : e->sectionWidth)
            w = block % 2 == 0 ? 1.1f : 1.9f;
        e->process (in.left.data() + start, in.right.data() + start, out.left.data() + start,
                    out.right.data() + start, (int) n);
        start += n;
    }
    return out;
}
} // namespace tovin::test
