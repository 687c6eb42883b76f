#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#define NOMINMAX
#include <malloc.h>
#include <windows.h>
#endif

// Under AddressSanitizer every allocation goes through its allocator, which counts them
// for us through its hooks: replacing malloc and new would take them away from it.
#if defined(__SANITIZE_ADDRESS__)
#define VEXEL_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXEL_SANITIZER_HOOKS 1
#endif
#endif

#if defined(VEXEL_SANITIZER_HOOKS)
#include <sanitizer/allocator_interface.h>
#endif

// JUCE's own containers allocate with malloc, so those calls are counted too: with glibc
// by replacing malloc and friends, with MinGW (whose C runtime is a DLL) by linking with
// --wrap, which sends every call of the program's code to the __wrap_ functions below.
#if defined(VEXEL_SANITIZER_HOOKS)
// Counted through the sanitizer's hooks instead.
#elif defined(__GLIBC__)
#define VEXEL_COUNTED(name) name
#define VEXEL_REAL(name) __libc_##name
#elif defined(__MINGW32__)
#define VEXEL_COUNTED(name) __wrap_##name
#define VEXEL_REAL(name) __real_##name
#endif

#if defined(VEXEL_REAL)
extern "C" void* VEXEL_REAL (malloc) (std::size_t);
extern "C" void* VEXEL_REAL (calloc) (std::size_t, std::size_t);
extern "C" void* VEXEL_REAL (realloc) (void*, std::size_t);
#endif

namespace
{
struct ThreadState
{
    bool counting = false;
    std::size_t allocations = 0;
};

#if defined(__MINGW32__)
// MinGW's thread_local allocates with malloc on a thread's first use, which would call
// back into the counter: the counting thread's state hangs off a Windows TLS slot, which
// does not allocate, and is only ever set for the thread an AllocationCounter lives on.
DWORD stateSlot = TLS_OUT_OF_INDEXES;
ThreadState counterThreadState;

ThreadState* stateOfThisThread()
{
    if (stateSlot == TLS_OUT_OF_INDEXES)
        return nullptr;

    const auto error = GetLastError();
    auto* state = static_cast<ThreadState*> (TlsGetValue (stateSlot));
    SetLastError (error);
    return state;
}

ThreadState& startCountingOnThisThread()
{
    if (stateSlot == TLS_OUT_OF_INDEXES)
        stateSlot = TlsAlloc();

    TlsSetValue (stateSlot, &counterThreadState);
    return counterThreadState;
}
#else
thread_local ThreadState threadState;

ThreadState* stateOfThisThread() { return &threadState; }
ThreadState& startCountingOnThisThread() { return threadState; }
#endif

void countOne()
{
    if (auto* state = stateOfThisThread(); state != nullptr && state->counting)
        ++state->allocations;
}

#if defined(VEXEL_SANITIZER_HOOKS)
void countedBySanitizer (const volatile void*, std::size_t)
{
    countOne();
}
void freedBySanitizer (const volatile void*) {}

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countedBySanitizer, freedBySanitizer) != 0;
#else
void* rawMalloc (std::size_t size)
{
#if defined(VEXEL_REAL)
    return VEXEL_REAL (malloc) (size);
#else
    return std::malloc (size);
#endif
}

void* allocate (std::size_t size)
{
    countOne();

    if (auto* p = rawMalloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countOne();

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;

#if defined(_WIN32)
    if (auto* p = _aligned_malloc (rounded == 0 ? align : rounded, align))
        return p;
#else
    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;
#endif

    throw std::bad_alloc();
}

void freeAligned (void* p) noexcept
{
#if defined(_WIN32)
    _aligned_free (p);
#else
    std::free (p);
#endif
}
#endif
} // namespace

AllocationCounter::AllocationCounter()
{
#if defined(VEXEL_SANITIZER_HOOKS)
    if (! hooksInstalled)
        std::abort(); // nothing would be counted
#endif
    auto& state = startCountingOnThisThread();
    state.allocations = 0;
    state.counting = true;
}

AllocationCounter::~AllocationCounter()
{
    if (auto* state = stateOfThisThread())
        state->counting = false;
}

std::size_t AllocationCounter::count() const
{
    auto* state = stateOfThisThread();
    return state != nullptr ? state->allocations : 0;
}

#if ! defined(VEXEL_SANITIZER_HOOKS)
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
#endif

#if defined(VEXEL_COUNTED)
extern "C" void* VEXEL_COUNTED (malloc) (std::size_t size)
{
    countOne();

    return VEXEL_REAL (malloc) (size);
}

extern "C" void* VEXEL_COUNTED (calloc) (std::size_t count, std::size_t size)
{
    countOne();

    return VEXEL_REAL (calloc) (count, size);
}

extern "C" void* VEXEL_COUNTED (realloc) (void* p, std::size_t size)
{
    countOne();

    return VEXEL_REAL (realloc) (p, size);
}
#endif
