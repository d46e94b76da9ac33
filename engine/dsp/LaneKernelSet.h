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

extern const LaneKernelSet genericLaneKernels;
#if WDSP_X86_64
extern const LaneKernelSet sse2LaneKernels;
extern const LaneKernelSet avx2LaneKernels;
#endif
} // namespace wdsp
