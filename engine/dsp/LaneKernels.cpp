#include "dsp/LaneKernels.h"

#include <atomic>
#include <cstring>

namespace wdsp
{
namespace
{
// Four lanes. Compiled for AVX2 one register; for the baseline the compiler
// splits every operation into two SSE2 halves.
using Lanes = double __attribute__ ((vector_size (32)));

// Everything below is inlined into the two entry points, so that each is
// compiled for its own instruction set.
#define TOVIN_LANE_INLINE [[gnu::always_inline]] inline

template <typename V>
struct LaneSection
{
    V b0, b1, b2, a1, a2;
};

template <typename V>
TOVIN_LANE_INLINE LaneSection<V> everyLane (const Biquad& s)
{
    return { V {} + s.b0, V {} + s.b1, V {} + s.b2, V {} + s.a1, V {} + s.a2 };
}

// Transposed direct form II, the same operations as Biquad::process, on x in
// place. (Vectors go in and out by reference: these never leave the entry
// points, whose instruction set decides how vectors would be passed.)
template <typename V>
TOVIN_LANE_INLINE void runSectionLanes (const LaneSection<V>& c, V& x, V (&s)[2])
{
    const V y = c.b0 * x + s[0];
    s[0] = c.b1 * x - c.a1 * y + s[1];
    s[1] = c.b2 * x - c.a2 * y;
    x = y;
}

template <typename V>
TOVIN_LANE_INLINE void runPairLanes (const LaneSection<V>& c, V& x, V (&s)[2][2])
{
    runSectionLanes (c, x, s[0]);
    runSectionLanes (c, x, s[1]);
}

// A pair's states of four signals as lanes, and back.
TOVIN_LANE_INLINE void gather (Lanes (&to)[2][2], const double (&l0)[2][2], const double (&l1)[2][2],
                               const double (&l2)[2][2], const double (&l3)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
            to[p][v] = Lanes { l0[p][v], l1[p][v], l2[p][v], l3[p][v] };
}

TOVIN_LANE_INLINE void scatter (const Lanes (&from)[2][2], double (&l0)[2][2], double (&l1)[2][2],
                                double (&l2)[2][2], double (&l3)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
        {
            l0[p][v] = from[p][v][0];
            l1[p][v] = from[p][v][1];
            l2[p][v] = from[p][v][2];
            l3[p][v] = from[p][v][3];
        }
}

TOVIN_LANE_INLINE void gather (DoublePair (&to)[2][2], const double (&l0)[2][2], const double (&l1)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
            to[p][v] = DoublePair { l0[p][v], l1[p][v] };
}

TOVIN_LANE_INLINE void scatter (const DoublePair (&from)[2][2], double (&l0)[2][2], double (&l1)[2][2])
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 2; ++v)
        {
            l0[p][v] = from[p][v][0];
            l1[p][v] = from[p][v][1];
        }
}

// The Hilbert pair of both channels, lanes {A left, A right, B left, B right}.
struct HilbertLanes
{
    Lanes coefficients[hilbertStages];
    Lanes stages[hilbertStages][4]; // {x1, x2, y1, y2}
    DoublePair delayA;

    TOVIN_LANE_INLINE explicit HilbertLanes (const RecursiveChannelState* ch)
    {
        for (int s = 0; s < hilbertStages; ++s)
        {
            const double a = hilbertCoefficientsA[s], b = hilbertCoefficientsB[s];
            coefficients[s] = Lanes { a, a, b, b };
            for (int v = 0; v < 4; ++v)
                stages[s][v] = Lanes { ch[0].hilbertA[s][v], ch[1].hilbertA[s][v], ch[0].hilbertB[s][v],
                                       ch[1].hilbertB[s][v] };
        }
        delayA = DoublePair { ch[0].delayA, ch[1].delayA };
    }

    TOVIN_LANE_INLINE void store (RecursiveChannelState* ch) const
    {
        for (int s = 0; s < hilbertStages; ++s)
            for (int v = 0; v < 4; ++v)
            {
                ch[0].hilbertA[s][v] = stages[s][v][0];
                ch[1].hilbertA[s][v] = stages[s][v][1];
                ch[0].hilbertB[s][v] = stages[s][v][2];
                ch[1].hilbertB[s][v] = stages[s][v][3];
            }
        ch[0].delayA = delayA[0];
        ch[1].delayA = delayA[1];
    }

    // One sample of both channels into out: {A left, A right, B left, B
    // right}, branch A delayed by one sample.
    TOVIN_LANE_INLINE void step (double left, double right, Lanes& out)
    {
        Lanes x { left, right, left, right };
        for (int s = 0; s < hilbertStages; ++s)
        {
            auto& st = stages[s];
            const Lanes y = coefficients[s] * (x + st[3]) - st[1];
            st[1] = st[0];
            st[0] = x;
            st[3] = st[2];
            st[2] = y;
            x = y;
        }
        out = Lanes { delayA[0], delayA[1], x[2], x[3] };
        delayA = DoublePair { x[0], x[1] };
    }
};

TOVIN_LANE_INLINE void run (const RotationChunk& c)
{
    RecursiveChannelState& l = c.channels[0];
    RecursiveChannelState& r = c.channels[1];
    HilbertLanes hilbert (c.channels);
    const RangeFilters& rf = *c.range;

    // Low edge: low-pass on A (the part below), high-pass on A and B. High
    // edge: low-pass on A (inside) and B, high-pass on A (above) and on the
    // part below, which also takes the low-pass, so that it gets the edge's
    // all-pass phase.
    const auto lowEdgeHigh = everyLane<Lanes> (rf.lowEdgeHighPass);
    const auto lowEdgeLow = everyLane<DoublePair> (rf.lowEdgeLowPass);
    const auto highEdgeLow = everyLane<Lanes> (rf.highEdgeLowPass);
    const auto highEdgeHigh = everyLane<Lanes> (rf.highEdgeHighPass);
    const auto belowLow = everyLane<DoublePair> (rf.highEdgeLowPass);
    Lanes lowEdgeHighState[2][2], highEdgeLowState[2][2], highEdgeHighState[2][2];
    DoublePair lowEdgeLowState[2][2], belowLowState[2][2];
    gather (lowEdgeHighState, l.lowEdgeHighA, r.lowEdgeHighA, l.lowEdgeHighB, r.lowEdgeHighB);
    gather (highEdgeLowState, l.highEdgeLowA, r.highEdgeLowA, l.highEdgeLowB, r.highEdgeLowB);
    gather (highEdgeHighState, l.highEdgeHighA, r.highEdgeHighA, l.belowHigh, r.belowHigh);
    gather (lowEdgeLowState, l.lowEdgeLowA, r.lowEdgeLowA);
    gather (belowLowState, l.belowLow, r.belowLow);

    for (int j = 0; j < c.count; ++j)
    {
        Lanes ab;
        hilbert.step (c.inL[j], c.inR[j], ab);
        DoublePair a { ab[0], ab[1] }, b { ab[2], ab[3] };
        DoublePair below {}, above {}, inside = a;

        // The high edge is only ever designed together with the low edge.
        if (rf.lowEdgeOn)
        {
            below = a;
            runPairLanes (lowEdgeLow, below, lowEdgeLowState);
            runPairLanes (lowEdgeHigh, ab, lowEdgeHighState);
            a = DoublePair { ab[0], ab[1] };
            b = DoublePair { ab[2], ab[3] };
            inside = a;
            if (rf.highEdgeOn)
            {
                Lanes highs { a[0], a[1], below[0], below[1] };
                runPairLanes (highEdgeLow, ab, highEdgeLowState);
                runPairLanes (highEdgeHigh, highs, highEdgeHighState);
                inside = DoublePair { ab[0], ab[1] };
                b = DoublePair { ab[2], ab[3] };
                above = DoublePair { highs[0], highs[1] };
                runPairLanes (belowLow, below, belowLowState);
                below += DoublePair { highs[2], highs[3] };
            }
        }

        const double cosine = c.cosHalf[j], sine = c.sinHalf[j];
        const DoublePair out = DoublePair { cosine, cosine } * inside + (above + below) + DoublePair { sine, -sine } * b;
        c.outL[j] = out[0];
        c.outR[j] = out[1];
    }

    hilbert.store (c.channels);
    scatter (lowEdgeHighState, l.lowEdgeHighA, r.lowEdgeHighA, l.lowEdgeHighB, r.lowEdgeHighB);
    scatter (highEdgeLowState, l.highEdgeLowA, r.highEdgeLowA, l.highEdgeLowB, r.highEdgeLowB);
    scatter (highEdgeHighState, l.highEdgeHighA, r.highEdgeHighA, l.belowHigh, r.belowHigh);
    scatter (lowEdgeLowState, l.lowEdgeLowA, r.lowEdgeLowA);
    scatter (belowLowState, l.belowLow, r.belowLow);
}

TOVIN_LANE_INLINE void run (const SplitChunk& c)
{
    constexpr int edges = CrossoverNetwork::maxEdges;
    constexpr int weights = CrossoverNetwork::maxSections + 1;
    const CrossoverNetwork& net = *c.network;
    const int n = net.numCrossovers;
    HilbertLanes hilbert (c.channels);

    // Lanes {A left, A right, B left, B right}: A weighted by the cosines, B by the sines.
    Lanes weight[weights], step[weights];
    for (int i = 0; i < weights; ++i)
    {
        weight[i] = Lanes { c.sectionCos[i], c.sectionCos[i], c.sectionSin[i], c.sectionSin[i] };
        step[i] = Lanes { c.cosSteps[i], c.cosSteps[i], c.sinSteps[i], c.sinSteps[i] };
    }

    LaneSection<Lanes> lowPass[edges], highPass[edges], allPass[edges];
    Lanes lowState[edges][2][2], highState[edges][2][2], allPassState[edges][2];
    auto& sa = *c.splitA;
    auto& sb = *c.splitB;
    for (int e = 0; e <= n; ++e)
    {
        lowPass[e] = everyLane<Lanes> (net.lowPass[e]);
        highPass[e] = everyLane<Lanes> (net.highPass[e]);
        allPass[e] = everyLane<Lanes> (net.allPass[e]);
        for (int p = 0; p < 2; ++p)
        {
            for (int v = 0; v < 2; ++v)
            {
                const DoublePair la = sa.lowPassState[e][p][v], lb = sb.lowPassState[e][p][v];
                const DoublePair ha = sa.highPassState[e][p][v], hb = sb.highPassState[e][p][v];
                lowState[e][p][v] = Lanes { la[0], la[1], lb[0], lb[1] };
                highState[e][p][v] = Lanes { ha[0], ha[1], hb[0], hb[1] };
            }
            const DoublePair pa = sa.allPassState[e][p], pb = sb.allPassState[e][p];
            allPassState[e][p] = Lanes { pa[0], pa[1], pb[0], pb[1] };
        }
    }

    for (int j = 0; j < c.count; ++j)
    {
        for (int i = 0; i < weights; ++i)
            weight[i] += step[i];

        Lanes x;
        hilbert.step (c.inL[j], c.inR[j], x);
        Lanes acc {};
        for (int e = 0; e <= n; ++e)
        {
            Lanes low = x;
            runPairLanes (lowPass[e], low, lowState[e]);
            runPairLanes (highPass[e], x, highState[e]);
            if (e > 0)
                runSectionLanes (allPass[e], acc, allPassState[e]);
            acc = low * weight[e] + acc;
        }
        x = x * weight[n + 1] + acc;
        c.outA[0][j] = x[0];
        c.outA[1][j] = x[1];
        c.outB[0][j] = x[2];
        c.outB[1][j] = x[3];
    }

    hilbert.store (c.channels);
    for (int i = 0; i < weights; ++i)
    {
        c.sectionCos[i] = weight[i][0];
        c.sectionSin[i] = weight[i][2];
    }
    for (int e = 0; e <= n; ++e)
        for (int p = 0; p < 2; ++p)
        {
            for (int v = 0; v < 2; ++v)
            {
                const Lanes lo = lowState[e][p][v], hi = highState[e][p][v];
                sa.lowPassState[e][p][v] = DoublePair { lo[0], lo[1] };
                sb.lowPassState[e][p][v] = DoublePair { lo[2], lo[3] };
                sa.highPassState[e][p][v] = DoublePair { hi[0], hi[1] };
                sb.highPassState[e][p][v] = DoublePair { hi[2], hi[3] };
            }
            const Lanes ap = allPassState[e][p];
            sa.allPassState[e][p] = DoublePair { ap[0], ap[1] };
            sb.allPassState[e][p] = DoublePair { ap[2], ap[3] };
        }
}

// The 31 bands in eight groups of four lanes; the 32nd lane is a silent band.
constexpr int bandGroups = 8;

TOVIN_LANE_INLINE void loadBands (Lanes (&to)[bandGroups], const double* from)
{
    static_assert (numThirdOctaveBands == 4 * bandGroups - 1);
    for (int g = 0; g + 1 < bandGroups; ++g)
        std::memcpy (&to[g], from + 4 * g, sizeof (Lanes));
    to[bandGroups - 1] = Lanes { from[28], from[29], from[30], 0.0 };
}

TOVIN_LANE_INLINE void storeBands (const Lanes (&from)[bandGroups], double* to)
{
    for (int i = 0; i < numThirdOctaveBands; ++i)
        to[i] = from[i / 4][i % 4];
}

TOVIN_LANE_INLINE void run (const DecorrelatorChunk& c)
{
    LaneSection<Lanes> band[bandGroups];
    Lanes b0[bandGroups], b1[bandGroups], b2[bandGroups], a1[bandGroups], a2[bandGroups];
    Lanes allPass[bandGroups], gains[bandGroups], steps[bandGroups], state[4][bandGroups];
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
    double highPassState[2][2];
    std::memcpy (highPassState, *c.highPassState, sizeof highPassState);

    for (int j = 0; j < c.count; ++j)
    {
        const double x = c.in[j];
        const Lanes in { x, x, x, x };
        double weighted[bandGroups * 4];
        for (int g = 0; g < bandGroups; ++g)
        {
            // Band-pass (its s1, s2 in state 0 and 1), then the all-pass
            // (c + z^-1) / (1 + c z^-1) on it (previous input and output in 2 and 3).
            Lanes s[2] = { state[0][g], state[1][g] };
            Lanes bp = in;
            runSectionLanes (band[g], bp, s);
            state[0][g] = s[0];
            state[1][g] = s[1];
            const Lanes ap = allPass[g] * bp + state[2][g] - allPass[g] * state[3][g];
            state[2][g] = bp;
            state[3][g] = ap;
            gains[g] += steps[g];
            const Lanes w = gains[g] * ap;
            for (int lane = 0; lane < 4; ++lane)
                weighted[4 * g + lane] = w[lane];
        }

        // Even and odd bands summed side by side: two short chains.
        DoublePair pairs {};
        for (int i = 0; i + 1 < numThirdOctaveBands; i += 2)
            pairs += DoublePair { weighted[i], weighted[i + 1] };
        const double sum = pairs[0] + pairs[1] + weighted[numThirdOctaveBands - 1];
        c.out[j] = c.highPass->processTwice (-sum, highPassState);
    }
    std::memcpy (*c.highPassState, highPassState, sizeof highPassState);

    storeBands (gains, c.gains);
    for (int s = 0; s < 4; ++s)
        storeBands (state[s], c.bandState[s]);
}

// The baseline multiplies one complex value at a time; the wide variant two
// per register, with the same products and sums.
TOVIN_LANE_INLINE void multiplyAdd (const double* x, const double* h, double* a)
{
    a[0] += x[0] * h[0] - x[1] * h[1];
    a[1] += x[0] * h[1] + x[1] * h[0];
}

TOVIN_LANE_INLINE void run (const ComplexProductChunk& c, bool wide)
{
    int k = 0;
    if (wide)
    {
        const Lanes signs { -1.0, 1.0, -1.0, 1.0 };
        for (; k + 2 <= c.count; k += 2)
        {
            Lanes x, h, a;
            std::memcpy (&x, c.x + 2 * k, sizeof x);
            std::memcpy (&h, c.h + 2 * k, sizeof h);
            std::memcpy (&a, c.acc + 2 * k, sizeof a);
            const Lanes real = __builtin_shufflevector (x, x, 0, 0, 2, 2);
            const Lanes imag = __builtin_shufflevector (x, x, 1, 1, 3, 3);
            const Lanes swapped = __builtin_shufflevector (h, h, 1, 0, 3, 2);
            a += real * h + imag * swapped * signs;
            std::memcpy (c.acc + 2 * k, &a, sizeof a);
        }
    }
    for (; k < c.count; ++k)
        multiplyAdd (c.x + 2 * k, c.h + 2 * k, c.acc + 2 * k);
}

// The filters run the same code in both variants.
template <typename Chunk>
TOVIN_LANE_INLINE void run (const Chunk& c, bool)
{
    run (c);
}

#undef TOVIN_LANE_INLINE

#if defined(__x86_64__) || defined(__i386__)
bool processorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

template <typename Chunk>
__attribute__ ((target ("avx2"))) void runWide (const Chunk& chunk) noexcept
{
    run (chunk, true);
}
#else
bool processorHasAvx2() { return false; }

template <typename Chunk>
void runWide (const Chunk& chunk) noexcept
{
    run (chunk, false);
}
#endif

template <typename Chunk>
void runBaseline (const Chunk& chunk) noexcept
{
    run (chunk, false);
}

std::atomic<LaneVariant> active { processorHasAvx2() ? LaneVariant::avx2 : LaneVariant::sse2 };

template <typename Chunk>
void dispatch (const Chunk& chunk) noexcept
{
    if (active.load (std::memory_order_relaxed) == LaneVariant::avx2)
        runWide (chunk);
    else
        runBaseline (chunk);
}
} // namespace

bool laneVariantSupported (LaneVariant variant)
{
    return variant == LaneVariant::sse2 || processorHasAvx2();
}

LaneVariant activeLaneVariant() { return active.load(); }

bool selectLaneVariant (LaneVariant variant)
{
    if (! laneVariantSupported (variant))
        return false;
    active.store (variant);
    return true;
}

void runLanes (const RotationChunk& chunk) noexcept { dispatch (chunk); }
void runLanes (const SplitChunk& chunk) noexcept { dispatch (chunk); }
void runLanes (const DecorrelatorChunk& chunk) noexcept { dispatch (chunk); }
void runLanes (const ComplexProductChunk& chunk) noexcept { dispatch (chunk); }
} // namespace wdsp
