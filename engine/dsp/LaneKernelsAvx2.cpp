// The lane kernels for AVX2: four lanes in one 256-bit register. Only this
// source is compiled for AVX2 (below; /arch:AVX2 with MSVC), and its variant
// runs only where the processor has it.

#include "dsp/LaneKernelSet.h"

#if WDSP_AVX2_KERNELS
    // Every header the kernels need comes first, compiled as elsewhere: only
    // the kernels themselves, all internal to this source, are AVX2 code.
    #include <cstring>
    #include <emmintrin.h>
    #include <immintrin.h>

    #if defined(__clang__)
        #pragma clang attribute push(__attribute__ ((target ("avx2"))), apply_to = function)
    #elif defined(__GNUC__)
        #pragma GCC push_options
        #pragma GCC target("avx2")
    #elif defined(_MSC_VER)
        // MSVC takes AVX2 intrinsics anywhere; /arch:AVX2 on this source
        // (engine/dsp/CMakeLists.txt) VEX-encodes the rest of its code.
    #endif

    #include "dsp/LaneTypesX86.h"

namespace wdsp
{
namespace
{
struct Avx2Lanes
{
    using Pair = X86Pair;
    __m256d v;

    Avx2Lanes() noexcept = default;
    WDSP_LANE_INLINE explicit Avx2Lanes (__m256d value) noexcept : v (value) {}
    WDSP_LANE_INLINE Avx2Lanes (double a, double b, double c, double d) noexcept : v (_mm256_setr_pd (a, b, c, d)) {}
    WDSP_LANE_INLINE static Avx2Lanes all (double x) noexcept { return Avx2Lanes (_mm256_set1_pd (x)); }
    WDSP_LANE_INLINE static Avx2Lanes join (X86Pair low, X86Pair high) noexcept
    {
        return Avx2Lanes (_mm256_insertf128_pd (_mm256_castpd128_pd256 (low.v), high.v, 1));
    }
    WDSP_LANE_INLINE X86Pair low() const noexcept { return X86Pair (_mm256_castpd256_pd128 (v)); }
    WDSP_LANE_INLINE X86Pair high() const noexcept { return X86Pair (_mm256_extractf128_pd (v, 1)); }
    WDSP_LANE_INLINE static Avx2Lanes load (const double* from) noexcept { return Avx2Lanes (_mm256_loadu_pd (from)); }
    WDSP_LANE_INLINE void store (double* to) const noexcept { _mm256_storeu_pd (to, v); }

    // acc += x h for two complex values per register: real parts x_re h and
    // imaginary parts x_im (h_im, h_re), subtracted in the even lanes and
    // added in the odd ones.
    WDSP_LANE_INLINE static int multiplyAddComplex (const double* x, const double* h, double* acc, int count) noexcept
    {
        int k = 0;
        for (; k + 2 <= count; k += 2)
        {
            const __m256d xs = _mm256_loadu_pd (x + 2 * k);
            const __m256d hs = _mm256_loadu_pd (h + 2 * k);
            const __m256d real = _mm256_movedup_pd (xs);
            const __m256d imag = _mm256_permute_pd (xs, 0xf);
            const __m256d swapped = _mm256_permute_pd (hs, 0x5);
            const __m256d products = _mm256_addsub_pd (_mm256_mul_pd (real, hs), _mm256_mul_pd (imag, swapped));
            _mm256_storeu_pd (acc + 2 * k, _mm256_add_pd (_mm256_loadu_pd (acc + 2 * k), products));
        }
        return k;
    }

    WDSP_LANE_INLINE friend Avx2Lanes operator+ (Avx2Lanes a, Avx2Lanes b) noexcept
    {
        return Avx2Lanes (_mm256_add_pd (a.v, b.v));
    }
    WDSP_LANE_INLINE friend Avx2Lanes operator- (Avx2Lanes a, Avx2Lanes b) noexcept
    {
        return Avx2Lanes (_mm256_sub_pd (a.v, b.v));
    }
    WDSP_LANE_INLINE friend Avx2Lanes operator* (Avx2Lanes a, Avx2Lanes b) noexcept
    {
        return Avx2Lanes (_mm256_mul_pd (a.v, b.v));
    }
    WDSP_LANE_INLINE friend Avx2Lanes& operator+= (Avx2Lanes& a, Avx2Lanes b) noexcept { return a = a + b; }
};
} // namespace

extern const LaneKernelSet avx2LaneKernels = laneKernelsOf<Avx2Lanes>();
} // namespace wdsp

    #if defined(__clang__)
        #pragma clang attribute pop
    #elif defined(__GNUC__)
        #pragma GCC pop_options
    #endif
#endif
