#pragma once

// The lane kernels, written once over a lane type L of four doubles (and its
// L::Pair of two). Each variant's source defines its lane types and
// instantiates these with them.
//
// Everything here has internal linkage, and the kernels call no inline
// function from elsewhere (not even DoublePair's): each source is compiled
// for its own instruction set, and a function emitted in the AVX2 source must
// never be the one the linker keeps for the others.
//
// A lane type provides: a trivial default constructor (so that no implicit
// constructor calls code of its own; zero when value-initialised); L (a, b,
// c, d); L::all (x) in every lane; L::join (low pair, high pair) and low(),
// high(); load and store (unaligned); + - * and +=; and L::multiplyAddComplex,
// which runs as many complex products as it runs wide and returns their
// count (0 for none). Its pair type provides the same for two lanes, and
// first() and second().

#include "dsp/LaneKernelSet.h"

#include <cstring>

#if defined(_MSC_VER) && ! defined(__clang__)
    #define WDSP_LANE_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
    #define WDSP_LANE_INLINE inline __attribute__ ((always_inline))
#else
    #define WDSP_LANE_INLINE inline
#endif

namespace wdsp
{
namespace
{
// Four lanes as two pairs (the baseline and the portable variants).
template <typename P>
struct TwoPairs
{
    using Pair = P;
    P lo, hi;

    TwoPairs() noexcept = default;
    WDSP_LANE_INLINE TwoPairs (double a, double b, double c, double d) noexcept : lo (a, b), hi (c, d) {}
    WDSP_LANE_INLINE static TwoPairs all (double x) noexcept { return { x, x, x, x }; }
    WDSP_LANE_INLINE static TwoPairs join (P low, P high) noexcept { return TwoPairs (low, high); }
    WDSP_LANE_INLINE P low() const noexcept { return lo; }
    WDSP_LANE_INLINE P high() const noexcept { return hi; }
    WDSP_LANE_INLINE static TwoPairs load (const double* from) noexcept
    {
        return TwoPairs (P::load (from), P::load (from + 2));
    }
    WDSP_LANE_INLINE void store (double* to) const noexcept
    {
        lo.store (to);
        hi.store (to + 2);
    }
    WDSP_LANE_INLINE static int multiplyAddComplex (const double*, const double*, double*, int) noexcept { return 0; }

    WDSP_LANE_INLINE friend TwoPairs operator+ (TwoPairs a, TwoPairs b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    WDSP_LANE_INLINE friend TwoPairs operator- (TwoPairs a, TwoPairs b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    WDSP_LANE_INLINE friend TwoPairs operator* (TwoPairs a, TwoPairs b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
    WDSP_LANE_INLINE friend TwoPairs& operator+= (TwoPairs& a, TwoPairs b) noexcept { return a = a + b; }

private:
    WDSP_LANE_INLINE TwoPairs (P low, P high) noexcept : lo (low), hi (high) {}
};

template <typename V>
struct LaneSection
{
    V b0, b1, b2, a1, a2;
};

template <typename V>
WDSP_LANE_INLINE LaneSection<V> everyLane (const Biquad& s)
{
    return { V::all (s.b0), V::all (s.b1), V::all (s.b2), V::all (s.a1), V::all (s.a2) };
}

// Transposed direct form II, the same operations as Biquad::process, on x in
// place, for lanes or for one double.
template <typename V>
WDSP_LANE_INLINE void runSectionLanes (const LaneSection<V>& c, V& x, V (&s)[2])
{
    const V y = c.b0 * x + s[0];
    s[0] = c.b1 * x - c.a1 * y + s[1];
    s[1] = c.b2 * x - c.a2 * y;
    x = y;
}

template <typename V>
WDSP_LANE_INLINE void runPairLanes (const LaneSection<V>& c, V& x, V (&s)[2][2])
{
    runSectionLanes (c, x, s[0]);
    runSectionLanes (c, x, s[1]);
}

// A DoublePair's two doubles, copied as bytes (see above).
template <typename P>
WDSP_LANE_INLINE P fromDoublePair (const DoublePair& from)
{
    static_assert (sizeof (DoublePair) == 2 * sizeof (double));
    double v[2];
    std::memcpy (v, &from, sizeof v);
    return P::load (v);
}

template <typename P>
WDSP_LANE_INLINE void toDoublePair (P from, DoublePair& to)
{
    double v[2];
    from.store (v);
    std::memcpy (&to, v, sizeof v);
}

// A pair's states of four signals as lanes, and back.
template <typename L>
WDSP_LANE_INLINE void gather (L (&to)[2][2], const double (&l0)[2][2], const double (&l1)[2][2],
                              const double (&l2)[2][2], const double (&l3)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
            to[p][v] = L (l0[p][v], l1[p][v], l2[p][v], l3[p][v]);
}

template <typename L>
WDSP_LANE_INLINE void scatter (const L (&from)[2][2], double (&l0)[2][2], double (&l1)[2][2], double (&l2)[2][2],
                               double (&l3)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
        {
            double lanes[4];
            from[p][v].store (lanes);
            l0[p][v] = lanes[0];
            l1[p][v] = lanes[1];
            l2[p][v] = lanes[2];
            l3[p][v] = lanes[3];
        }
}

template <typename P>
WDSP_LANE_INLINE void gather (P (&to)[2][2], const double (&l0)[2][2], const double (&l1)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
            to[p][v] = P (l0[p][v], l1[p][v]);
}

template <typename P>
WDSP_LANE_INLINE void scatter (const P (&from)[2][2], double (&l0)[2][2], double (&l1)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
        {
            double lanes[2];
            from[p][v].store (lanes);
            l0[p][v] = lanes[0];
            l1[p][v] = lanes[1];
        }
}

// The Hilbert pair of both channels, lanes {A left, A right, B left, B right}.
template <typename L>
struct HilbertLanes
{
    using P = typename L::Pair;

    L coefficients[hilbertStages];
    L stages[hilbertStages][4]; // {x1, x2, y1, y2}
    P delayA;

    WDSP_LANE_INLINE explicit HilbertLanes (const RecursiveChannelState* ch)
    {
        for (int s = 0; s < hilbertStages; ++s)
        {
            const double a = hilbertCoefficientsA[s], b = hilbertCoefficientsB[s];
            coefficients[s] = L (a, a, b, b);
            for (int v = 0; v < 4; ++v)
                stages[s][v] = L (ch[0].hilbertA[s][v], ch[1].hilbertA[s][v], ch[0].hilbertB[s][v],
                                  ch[1].hilbertB[s][v]);
        }
        delayA = P (ch[0].delayA, ch[1].delayA);
    }

    WDSP_LANE_INLINE void store (RecursiveChannelState* ch) const
    {
        for (int s = 0; s < hilbertStages; ++s)
            for (int v = 0; v < 4; ++v)
            {
                double lanes[4];
                stages[s][v].store (lanes);
                ch[0].hilbertA[s][v] = lanes[0];
                ch[1].hilbertA[s][v] = lanes[1];
                ch[0].hilbertB[s][v] = lanes[2];
                ch[1].hilbertB[s][v] = lanes[3];
            }
        double pair[2];
        delayA.store (pair);
        ch[0].delayA = pair[0];
        ch[1].delayA = pair[1];
    }

    // One sample of both channels into out: {A left, A right, B left, B
    // right}, branch A delayed by one sample.
    WDSP_LANE_INLINE void step (double left, double right, L& out)
    {
        L x (left, right, left, right);
        for (int s = 0; s < hilbertStages; ++s)
        {
            auto& st = stages[s];
            const L y = coefficients[s] * (x + st[3]) - st[1];
            st[1] = st[0];
            st[0] = x;
            st[3] = st[2];
            st[2] = y;
            x = y;
        }
        out = L::join (delayA, x.high());
        delayA = x.low();
    }
};

template <typename L>
void runRotation (const RotationChunk& c) noexcept
{
    using P = typename L::Pair;
    RecursiveChannelState& l = c.channels[0];
    RecursiveChannelState& r = c.channels[1];
    HilbertLanes<L> hilbert (c.channels);
    const RangeFilters& rf = *c.range;

    // Low edge: low-pass on A (the part below), high-pass on A and B. High
    // edge: low-pass on A (inside) and B, high-pass on A (above) and on the
    // part below, which also takes the low-pass, so that it gets the edge's
    // all-pass phase.
    const auto lowEdgeHigh = everyLane<L> (rf.lowEdgeHighPass);
    const auto lowEdgeLow = everyLane<P> (rf.lowEdgeLowPass);
    const auto highEdgeLow = everyLane<L> (rf.highEdgeLowPass);
    const auto highEdgeHigh = everyLane<L> (rf.highEdgeHighPass);
    const auto belowLow = everyLane<P> (rf.highEdgeLowPass);
    L lowEdgeHighState[2][2], highEdgeLowState[2][2], highEdgeHighState[2][2];
    P lowEdgeLowState[2][2], belowLowState[2][2];
    gather (lowEdgeHighState, l.lowEdgeHighA, r.lowEdgeHighA, l.lowEdgeHighB, r.lowEdgeHighB);
    gather (highEdgeLowState, l.highEdgeLowA, r.highEdgeLowA, l.highEdgeLowB, r.highEdgeLowB);
    gather (highEdgeHighState, l.highEdgeHighA, r.highEdgeHighA, l.belowHigh, r.belowHigh);
    gather (lowEdgeLowState, l.lowEdgeLowA, r.lowEdgeLowA);
    gather (belowLowState, l.belowLow, r.belowLow);

    for (int j = 0; j < c.count; ++j)
    {
        L ab;
        hilbert.step (c.inL[j], c.inR[j], ab);
        P a = ab.low(), b = ab.high();
        P below {}, above {}, inside = a;

        // The high edge is only ever designed together with the low edge.
        if (rf.lowEdgeOn)
        {
            below = a;
            runPairLanes (lowEdgeLow, below, lowEdgeLowState);
            runPairLanes (lowEdgeHigh, ab, lowEdgeHighState);
            a = ab.low();
            b = ab.high();
            inside = a;
            if (rf.highEdgeOn)
            {
                L highs = L::join (a, below);
                runPairLanes (highEdgeLow, ab, highEdgeLowState);
                runPairLanes (highEdgeHigh, highs, highEdgeHighState);
                inside = ab.low();
                b = ab.high();
                above = highs.low();
                runPairLanes (belowLow, below, belowLowState);
                below += highs.high();
            }
        }

        const double cosine = c.cosHalf[j], sine = c.sinHalf[j];
        const P out = P (cosine, cosine) * inside + (above + below) + P (sine, -sine) * b;
        c.outL[j] = out.first();
        c.outR[j] = out.second();
    }

    hilbert.store (c.channels);
    scatter (lowEdgeHighState, l.lowEdgeHighA, r.lowEdgeHighA, l.lowEdgeHighB, r.lowEdgeHighB);
    scatter (highEdgeLowState, l.highEdgeLowA, r.highEdgeLowA, l.highEdgeLowB, r.highEdgeLowB);
    scatter (highEdgeHighState, l.highEdgeHighA, r.highEdgeHighA, l.belowHigh, r.belowHigh);
    scatter (lowEdgeLowState, l.lowEdgeLowA, r.lowEdgeLowA);
    scatter (belowLowState, l.belowLow, r.belowLow);
}

template <typename L>
void runSplit (const SplitChunk& c) noexcept
{
    using P = typename L::Pair;
    constexpr int edges = CrossoverNetwork::maxEdges;
    constexpr int weights = CrossoverNetwork::maxSections + 1;
    const CrossoverNetwork& net = *c.network;
    const int n = net.numCrossovers;
    HilbertLanes<L> hilbert (c.channels);

    // Lanes {A left, A right, B left, B right}: A weighted by the cosines, B by the sines.
    L weight[weights], step[weights];
    for (int i = 0; i < weights; ++i)
    {
        weight[i] = L (c.sectionCos[i], c.sectionCos[i], c.sectionSin[i], c.sectionSin[i]);
        step[i] = L (c.cosSteps[i], c.cosSteps[i], c.sinSteps[i], c.sinSteps[i]);
    }

    LaneSection<L> lowPass[edges], highPass[edges], allPass[edges];
    L lowState[edges][2][2], highState[edges][2][2], allPassState[edges][2];
    auto& sa = *c.splitA;
    auto& sb = *c.splitB;
    for (int e = 0; e <= n; ++e)
    {
        lowPass[e] = everyLane<L> (net.lowPass[e]);
        highPass[e] = everyLane<L> (net.highPass[e]);
        allPass[e] = everyLane<L> (net.allPass[e]);
        for (int p = 0; p < 2; ++p)
        {
            for (int v = 0; v < 2; ++v)
            {
                lowState[e][p][v] = L::join (fromDoublePair<P> (sa.lowPassState[e][p][v]),
                                             fromDoublePair<P> (sb.lowPassState[e][p][v]));
                highState[e][p][v] = L::join (fromDoublePair<P> (sa.highPassState[e][p][v]),
                                              fromDoublePair<P> (sb.highPassState[e][p][v]));
            }
            allPassState[e][p] = L::join (fromDoublePair<P> (sa.allPassState[e][p]),
                                          fromDoublePair<P> (sb.allPassState[e][p]));
        }
    }

    for (int j = 0; j < c.count; ++j)
    {
        for (int i = 0; i < weights; ++i)
            weight[i] += step[i];

        L x;
        hilbert.step (c.inL[j], c.inR[j], x);
        L acc {};
        for (int e = 0; e <= n; ++e)
        {
            L low = x;
            runPairLanes (lowPass[e], low, lowState[e]);
            runPairLanes (highPass[e], x, highState[e]);
            if (e > 0)
                runSectionLanes (allPass[e], acc, allPassState[e]);
            acc = low * weight[e] + acc;
        }
        x = x * weight[n + 1] + acc;
        c.outA[0][j] = x.low().first();
        c.outA[1][j] = x.low().second();
        c.outB[0][j] = x.high().first();
        c.outB[1][j] = x.high().second();
    }

    hilbert.store (c.channels);
    for (int i = 0; i < weights; ++i)
    {
        double lanes[4];
        weight[i].store (lanes);
        c.sectionCos[i] = lanes[0];
        c.sectionSin[i] = lanes[2];
    }
    for (int e = 0; e <= n; ++e)
        for (int p = 0; p < 2; ++p)
        {
            for (int v = 0; v < 2; ++v)
            {
                toDoublePair (lowState[e][p][v].low(), sa.lowPassState[e][p][v]);
                toDoublePair (lowState[e][p][v].high(), sb.lowPassState[e][p][v]);
                toDoublePair (highState[e][p][v].low(), sa.highPassState[e][p][v]);
                toDoublePair (highState[e][p][v].high(), sb.highPassState[e][p][v]);
            }
            toDoublePair (allPassState[e][p].low(), sa.allPassState[e][p]);
            toDoublePair (allPassState[e][p].high(), sb.allPassState[e][p]);
        }
}

// The 31 bands in eight groups of four lanes; the 32nd lane is a silent band.
constexpr int bandGroups = 8;

template <typename L>
WDSP_LANE_INLINE void loadBands (L (&to)[bandGroups], const double* from)
{
    static_assert (numThirdOctaveBands == 4 * bandGroups - 1);
    for (int g = 0; g + 1 < bandGroups; ++g)
        to[g] = L::load (from + 4 * g);
    to[bandGroups - 1] = L (from[28], from[29], from[30], 0.0);
}

template <typename L>
WDSP_LANE_INLINE void storeBands (const L (&from)[bandGroups], double* to)
{
    double lanes[4 * bandGroups];
    for (int g = 0; g < bandGroups; ++g)
        from[g].store (lanes + 4 * g);
    std::memcpy (to, lanes, numThirdOctaveBands * sizeof (double));
}

template <typename L>
void runDecorrelator (const DecorrelatorChunk& c) noexcept
{
    using P = typename L::Pair;
    LaneSection<L> band[bandGroups];
    L b0[bandGroups], b1[bandGroups], b2[bandGroups], a1[bandGroups], a2[bandGroups];
    L allPass[bandGroups], gains[bandGroups], steps[bandGroups], state[4][bandGroups];
    loadBands (b0, c.b0);
    loadBands (b1, c.b1);
    loadBands (b2, c.b2);
    loadBands (a1, c.a1);
    loadBands (a2, c.a2);
    for (int g = 0; g < bandGroups; ++g)
        band[g] = { b0[g], b1[g], b2[g], a1[g], a2[g] };
    loadBands (allPass, c.allPass);
    loadBands (gains, c.gains);
    loadBands (steps, c.gainSteps);
    for (int s = 0; s < 4; ++s)
        loadBands (state[s], c.bandState[s]);
    // A local copy, which stays in registers: the high-pass is the one
    // recursion here from sample to sample that no lane runs beside.
    const Biquad& hp = *c.highPass;
    const LaneSection<double> highPass { hp.b0, hp.b1, hp.b2, hp.a1, hp.a2 };
    double highPassState[2][2];
    std::memcpy (highPassState, *c.highPassState, sizeof highPassState);

    for (int j = 0; j < c.count; ++j)
    {
        const L in = L::all (c.in[j]);
        P pairs {};
        double lastBand = 0.0;
        for (int g = 0; g < bandGroups; ++g)
        {
            // Band-pass (its s1, s2 in state 0 and 1), then the all-pass
            // (c + z^-1) / (1 + c z^-1) on it (previous input and output in 2 and 3).
            L s[2] = { state[0][g], state[1][g] };
            L bp = in;
            runSectionLanes (band[g], bp, s);
            state[0][g] = s[0];
            state[1][g] = s[1];
            const L ap = allPass[g] * bp + state[2][g] - allPass[g] * state[3][g];
            state[2][g] = bp;
            state[3][g] = ap;
            gains[g] += steps[g];

            // Even and odd bands summed side by side (two short chains) in
            // band order; the last band, alone in its pair, is added at the end.
            const L weighted = gains[g] * ap;
            pairs += weighted.low();
            if (g + 1 < bandGroups)
                pairs += weighted.high();
            else
                lastBand = weighted.high().first();
        }

        double out = -(pairs.first() + pairs.second() + lastBand);
        runPairLanes (highPass, out, highPassState);
        c.out[j] = out;
    }
    std::memcpy (*c.highPassState, highPassState, sizeof highPassState);

    storeBands (gains, c.gains);
    for (int s = 0; s < 4; ++s)
        storeBands (state[s], c.bandState[s]);
}

// The baseline multiplies one complex value at a time; the wide variant two
// per register, with the same products and sums.
template <typename L>
void runComplexProduct (const ComplexProductChunk& c) noexcept
{
    for (int k = L::multiplyAddComplex (c.x, c.h, c.acc, c.count); k < c.count; ++k)
    {
        const double* x = c.x + 2 * k;
        const double* h = c.h + 2 * k;
        double* a = c.acc + 2 * k;
        a[0] += x[0] * h[0] - x[1] * h[1];
        a[1] += x[0] * h[1] + x[1] * h[0];
    }
}

template <typename L>
constexpr LaneKernelSet laneKernelsOf()
{
    return { runRotation<L>, runSplit<L>, runDecorrelator<L>, runComplexProduct<L> };
}
} // namespace
} // namespace wdsp
