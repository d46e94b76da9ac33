/*
 * Counts heap allocations and releases made on a thread while a ScopedAllocationGuard is alive
 * there. One of three hook paths, chosen at compile time, feeds every allocation and release into
 * noteAllocation. That function bumps a thread-local violation count only while forbiddenDepth is
 * above zero. A guard raises the depth and snapshots the count when made, lowers the depth when
 * destroyed, and reports the difference. Guards can nest, and an outer guard's count includes the
 * inner one's.
 */
#include "AllocationGuard.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// How allocations are seen:
// - under AddressSanitizer, which owns malloc and operator new, through its
//   allocation hooks;
// - with glibc otherwise, by replacing the malloc family (forwarding to glibc's
//   own entry points) and operator new/delete;
// - elsewhere, by replacing operator new/delete only.
#if defined(__SANITIZE_ADDRESS__)
 #define TOVIN_GUARD_USES_SANITIZER_HOOKS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define TOVIN_GUARD_USES_SANITIZER_HOOKS 1
 #endif
#endif

#ifdef TOVIN_GUARD_USES_SANITIZER_HOOKS
 #include <sanitizer/allocator_interface.h>
#endif

namespace
{
// Initial-exec TLS in the executable: reading these never allocates.
thread_local int forbiddenDepth = 0;
// Never reset: each guard measures against the value it saw when it was made.
thread_local int violationCount = 0;

inline void noteAllocation() noexcept
{
    if (forbiddenDepth > 0)
        ++violationCount;
}
} // namespace

#ifdef TOVIN_GUARD_USES_SANITIZER_HOOKS

namespace
{
void onAllocation (const volatile void*, std::size_t) { noteAllocation(); }

// Releasing null frees nothing, so it is not counted.
void onRelease (const volatile void* ptr)
{
    if (ptr != nullptr)
        noteAllocation();
}

// Initialising this namespace-scope constant installs the hooks during static initialisation.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
} // namespace

#else

 #if defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

// Each replacement counts, then forwards to glibc's internal entry point, so it never calls
// itself.
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* ptr, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (ptr, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

// *out is written only when the allocation succeeds.
int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

// free(nullptr) is not counted, matching the sanitizer hook.
void free (void* ptr)
{
    if (ptr != nullptr)
        noteAllocation();
    __libc_free (ptr);
}
}

namespace
{
// malloc and free above count already.
void* allocate (std::size_t size) noexcept { return std::malloc (size == 0 ? 1 : size); }
void release (void* p) noexcept { std::free (p); }

// A size of 0 becomes 1, so a zero-byte new still gets a pointer, and null becomes bad_alloc.
// Counting happens inside aligned_alloc.
void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* p = aligned_alloc (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Aligned forms go through the replaced aligned_alloc and free, so each is counted exactly once.
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

 #else

namespace
{
// The library's own aligned operator new/delete stay paired with each other.
void* allocate (std::size_t size) noexcept
{
    // Without a replaced malloc, operator new itself must count.
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void release (void* p) noexcept
{
    if (p != nullptr)
        noteAllocation();
    std::free (p);
}
} // namespace

 #endif

namespace
{
// Throwing forms turn a null from allocate into bad_alloc, while the nothrow forms below return
// the null.
void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }

#endif

namespace tovin::test
{
// Example: if the count is 5 when the guard is made and two allocations follow, violations returns
// 7 − 5 = 2.
ScopedAllocationGuard::ScopedAllocationGuard() : startCount (violationCount) { ++forbiddenDepth; }
ScopedAllocationGuard::~ScopedAllocationGuard() { --forbiddenDepth; }
int ScopedAllocationGuard::violations() const { return violationCount - startCount; }
} // namespace tovin::test
