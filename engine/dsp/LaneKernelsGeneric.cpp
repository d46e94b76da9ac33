// The lane kernels in portable C++, for every processor: two doubles per pair,
// which the compiler maps onto whatever vectors it has.

#include "dsp/LaneKernelCode.h"

namespace wdsp
{
namespace
{
// Two lanes as plain doubles, v[0] the first; TwoPairs<GenericPair> sets two side by side for four
// lanes. Each operator treats each lane alone with one add, subtract or multiply.
struct GenericPair
{
    double v[2];

    // Defaulted, so the lanes are left unset: a pair made this way must be written before it is
    // read.
    GenericPair() noexcept = default;
    WDSP_LANE_INLINE GenericPair (double first, double second) noexcept : v { first, second } {}
    WDSP_LANE_INLINE static GenericPair all (double x) noexcept { return { x, x }; }
    WDSP_LANE_INLINE static GenericPair load (const double* from) noexcept { return { from[0], from[1] }; }
    WDSP_LANE_INLINE void store (double* to) const noexcept
    {
        to[0] = v[0];
        to[1] = v[1];
    }
    WDSP_LANE_INLINE double first() const noexcept { return v[0]; }
    WDSP_LANE_INLINE double second() const noexcept { return v[1]; }

    WDSP_LANE_INLINE friend GenericPair operator+ (GenericPair a, GenericPair b) noexcept
    {
        return { a.v[0] + b.v[0], a.v[1] + b.v[1] };
    }
    WDSP_LANE_INLINE friend GenericPair operator- (GenericPair a, GenericPair b) noexcept
    {
        return { a.v[0] - b.v[0], a.v[1] - b.v[1] };
    }
    WDSP_LANE_INLINE friend GenericPair operator* (GenericPair a, GenericPair b) noexcept
    {
        return { a.v[0] * b.v[0], a.v[1] * b.v[1] };
    }
    WDSP_LANE_INLINE friend GenericPair& operator+= (GenericPair& a, GenericPair b) noexcept { return a = a + b; }
};
} // namespace

// kernelsOf hands this set out for LaneVariant::generic, which widestVariant falls back to when no
// x86 variant can run.
extern const LaneKernelSet genericLaneKernels = laneKernelsOf<TwoPairs<GenericPair>>();
} // namespace wdsp
