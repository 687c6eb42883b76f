#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while an instance is alive. */
class AllocationCounter final
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

private:
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
