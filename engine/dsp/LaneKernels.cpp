#include "dsp/LaneKernels.h"

#include "dsp/LaneKernelSet.h"

#include <atomic>
#include <cstdint>

#if WDSP_AVX2_KERNELS
    #if defined(_MSC_VER) && ! defined(__clang__)
        #include <intrin.h>
    #else
        #include <cpuid.h>
    #endif
#endif

namespace wdsp
{
namespace
{
#if WDSP_AVX2_KERNELS
// CPUID leaf (subleaf 0): {eax, ebx, ecx, edx}, all 0 past the highest leaf.
void cpuid (unsigned leaf, std::uint32_t (&regs)[4])
{
    #if defined(_MSC_VER) && ! defined(__clang__)
    int r[4];
    __cpuid (r, 0);
    if ((unsigned) r[0] < leaf)
        r[0] = r[1] = r[2] = r[3] = 0;
    else
        __cpuidex (r, (int) leaf, 0);
    for (int i = 0; i < 4; ++i)
        regs[i] = (std::uint32_t) r[i];
    #else
    if ((unsigned) __get_cpuid_max (0, nullptr) < leaf)
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
    else
        __cpuid_count (leaf, 0, regs[0], regs[1], regs[2], regs[3]);
    #endif
}

// The register state the operating system saves (XCR0); only valid when
// CPUID reports OSXSAVE.
std::uint64_t enabledRegisterState()
{
    #if defined(_MSC_VER) && ! defined(__clang__)
    return _xgetbv (0);
    #else
    std::uint32_t low, high;
    __asm__ ("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return ((std::uint64_t) high << 32) | low;
    #endif
}

// AVX2 needs the processor's support and the operating system's: it must
// save the SSE and AVX register halves (XCR0 bits 1 and 2) across switches.
bool detectAvx2()
{
    std::uint32_t basic[4], extended[4];
    cpuid (1, basic);
    constexpr std::uint32_t osxsave = 1u << 27, avx = 1u << 28;
    if ((basic[2] & osxsave) == 0 || (basic[2] & avx) == 0)
        return false;
    if ((enabledRegisterState() & 6) != 6)
        return false;
    cpuid (7, extended);
    constexpr std::uint32_t avx2 = 1u << 5;
    return (extended[1] & avx2) != 0;
}

const bool processorHasAvx2 = detectAvx2();
#endif

// The kernels of a variant, or nullptr where this processor cannot run it.
const LaneKernelSet* kernelsOf (LaneVariant variant)
{
    switch (variant)
    {
#if WDSP_X86_64
        case LaneVariant::sse2:
            return &sse2LaneKernels;
#endif
#if WDSP_AVX2_KERNELS
        case LaneVariant::avx2:
            return processorHasAvx2 ? &avx2LaneKernels : nullptr;
#endif
        case LaneVariant::generic:
            return &genericLaneKernels;
        default:
            return nullptr;
    }
}

LaneVariant widestVariant()
{
    for (auto v : { LaneVariant::avx2, LaneVariant::sse2 })
        if (kernelsOf (v) != nullptr)
            return v;
    return LaneVariant::generic;
}

std::atomic<const LaneKernelSet*> active { kernelsOf (widestVariant()) };
std::atomic<LaneVariant> activeVariant { widestVariant() };
} // namespace

bool laneVariantSupported (LaneVariant variant) { return kernelsOf (variant) != nullptr; }

LaneVariant activeLaneVariant() { return activeVariant.load(); }

bool selectLaneVariant (LaneVariant variant)
{
    const LaneKernelSet* kernels = kernelsOf (variant);
    if (kernels == nullptr)
        return false;
    active.store (kernels);
    activeVariant.store (variant);
    return true;
}

void runLanes (const RotationChunk& chunk) noexcept { active.load (std::memory_order_relaxed)->rotation (chunk); }
void runLanes (const SplitChunk& chunk) noexcept { active.load (std::memory_order_relaxed)->split (chunk); }
void runLanes (const DecorrelatorChunk& chunk) noexcept
{
    active.load (std::memory_order_relaxed)->decorrelator (chunk);
}
void runLanes (const ComplexProductChunk& chunk) noexcept
{
    active.load (std::memory_order_relaxed)->complexProduct (chunk);
}
} // namespace wdsp
