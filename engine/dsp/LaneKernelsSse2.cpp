// The lane kernels for the x86-64 baseline: four lanes in two SSE2 registers.

#include "dsp/DoublePair.h"

#if WDSP_X86_64
    #include "dsp/LaneTypesX86.h"

namespace wdsp
{
extern const LaneKernelSet sse2LaneKernels = laneKernelsOf<TwoPairs<X86Pair>>();
} // namespace wdsp
#endif
