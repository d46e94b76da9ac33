#pragma once

#include "dsp/LaneKernels.h"

namespace wdsp
{
// The lane kernels of one variant, each compiled in its own source
// (LaneKernelsGeneric.cpp, LaneKernelsSse2.cpp, LaneKernelsAvx2.cpp).
struct LaneKernelSet
{
    void (*rotation) (const RotationChunk&) noexcept;
    void (*split) (const SplitChunk&) noexcept;
    void (*decorrelator) (const DecorrelatorChunk&) noexcept;
    void (*complexProduct) (const ComplexProductChunk&) noexcept;
};

// The AVX2 variant needs a compiler that builds one source for AVX2 while
// the rest stays baseline code, and that reads the processor's features:
// GCC, Clang and MSVC. Any other takes the baseline.
#if WDSP_X86_64 && (defined(__GNUC__) || defined(__clang__) || defined(_MSC_VER))
    #define WDSP_AVX2_KERNELS 1
#else
    #define WDSP_AVX2_KERNELS 0
#endif

extern const LaneKernelSet genericLaneKernels;
#if WDSP_X86_64
extern const LaneKernelSet sse2LaneKernels;
#endif
#if WDSP_AVX2_KERNELS
extern const LaneKernelSet avx2LaneKernels;
#endif
} // namespace wdsp
