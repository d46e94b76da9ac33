#pragma once

// x86-64 as GCC and Clang (__x86_64__) and MSVC (_M_X64) name it: SSE2 is
// part of its baseline. Everything else takes the portable code.
#if defined(__x86_64__) || defined(_M_X64)
    #define WDSP_X86_64 1
    #include <emmintrin.h>
#else
    #define WDSP_X86_64 0
#endif

namespace wdsp
{
// Two signals processed side by side (left and right): one SSE2 register on
// x86-64, two doubles elsewhere. Zero when default-constructed.
struct DoublePair
{
#if WDSP_X86_64
    __m128d v;

    DoublePair() noexcept : v (_mm_setzero_pd()) {}
    DoublePair (double first, double second) noexcept : v (_mm_setr_pd (first, second)) {}

    double operator[] (int lane) const noexcept { return _mm_cvtsd_f64 (lane == 0 ? v : _mm_unpackhi_pd (v, v)); }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_add_pd (a.v, b.v)); }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_sub_pd (a.v, b.v)); }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_mul_pd (a.v, b.v)); }

private:
    explicit DoublePair (__m128d value) noexcept : v (value) {}
#else
    double v[2];

    DoublePair() noexcept : v {} {}
    DoublePair (double first, double second) noexcept : v { first, second } {}

    double operator[] (int lane) const noexcept { return v[lane]; }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { a.v[0] + b.v[0], a.v[1] + b.v[1] }; }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { a.v[0] - b.v[0], a.v[1] - b.v[1] }; }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { a.v[0] * b.v[0], a.v[1] * b.v[1] }; }
#endif
};
} // namespace wdsp
