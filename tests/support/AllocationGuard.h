#pragma once

// Test-only allocation guard. The test executables replace malloc/free and
// operator new/delete; while a ScopedAllocationGuard lives on a thread, every
// allocation or release made by that thread is counted as a violation.
namespace tovin::test
{
class ScopedAllocationGuard
{
public:
    ScopedAllocationGuard();
    ~ScopedAllocationGuard();
    ScopedAllocationGuard (const ScopedAllocationGuard&) = delete;
    ScopedAllocationGuard& operator= (const ScopedAllocationGuard&) = delete;

    // Allocations and releases seen on this thread since the guard was made.
    int violations() const;

private:
    int startCount;
};
} // namespace tovin::test
