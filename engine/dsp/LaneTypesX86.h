/*
 * Wraps one 128-bit register of two double lanes behind the interface the shared kernel code uses.
 * The SSE2 variant puts two side by side for four lanes, and the AVX2 variant's Pair is this type,
 * joined into and split from its 256-bit registers. Being in an unnamed namespace, each including
 * source compiles its own copy under its own target settings.
 */
#pragma once

// The pair of lanes of the x86-64 variants: one SSE2 register (VEX-encoded
// where the including source is compiled for AVX2).

#include "dsp/LaneKernelCode.h"

#include <emmintrin.h>

namespace wdsp
{
namespace
{
struct X86Pair
{
    __m128d v;

    X86Pair() noexcept = default;
    WDSP_LANE_INLINE explicit X86Pair (__m128d value) noexcept : v (value) {}
    WDSP_LANE_INLINE X86Pair (double first, double second) noexcept : v (_mm_setr_pd (first, second)) {}
    WDSP_LANE_INLINE static X86Pair all (double x) noexcept { return X86Pair (_mm_set1_pd (x)); }
    WDSP_LANE_INLINE static X86Pair load (const double* from) noexcept { return X86Pair (_mm_loadu_pd (from)); }
    WDSP_LANE_INLINE void store (double* to) const noexcept { _mm_storeu_pd (to, v); }
    WDSP_LANE_INLINE double first() const noexcept { return _mm_cvtsd_f64 (v); }
    // unpackhi copies the high lane into the low one, which cvtsd then reads.
    WDSP_LANE_INLINE double second() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    WDSP_LANE_INLINE friend X86Pair operator+ (X86Pair a, X86Pair b) noexcept { return X86Pair (_mm_add_pd (a.v, b.v)); }
    WDSP_LANE_INLINE friend X86Pair operator- (X86Pair a, X86Pair b) noexcept { return X86Pair (_mm_sub_pd (a.v, b.v)); }
    WDSP_LANE_INLINE friend X86Pair operator* (X86Pair a, X86Pair b) noexcept { return X86Pair (_mm_mul_pd (a.v, b.v)); }
    WDSP_LANE_INLINE friend X86Pair& operator+= (X86Pair& a, X86Pair b) noexcept { return a = a + b; }
};
} // namespace
} // namespace wdsp
