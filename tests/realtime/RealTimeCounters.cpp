// Counting replacements of the global allocation operators and of the pthread
// mutex entry points, for the real-time tests. Only a thread that has armed
// itself is counted; every call is forwarded to the real implementation.

#include "support/AllocationCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local rtcheck::Counts counted;

using MutexFn = int (*) (pthread_mutex_t*);

MutexFn realFunction (const char* name) noexcept
{
    return reinterpret_cast<MutexFn> (dlsym (RTLD_NEXT, name));
}

MutexFn realLock = realFunction ("pthread_mutex_lock");
MutexFn realTryLock = realFunction ("pthread_mutex_trylock");

// Counted once, by the malloc below.
void* countedAllocation (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAlignedAllocation (std::size_t size, std::align_val_t alignment)
{
    if (armed)
        ++counted.allocations;

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace rtcheck
{
void arm() noexcept
{
    counted = {};
    armed = true;
}

Counts disarm() noexcept
{
    armed = false;
    return counted;
}
} // namespace rtcheck

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAllocation (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAllocation (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// The framework's heap blocks call malloc directly; count those too.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    if (armed)
        ++counted.allocations;
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size)
{
    if (armed)
        ++counted.allocations;
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    if (armed)
        ++counted.allocations;
    return __libc_realloc (p, size);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (armed)
        ++counted.locks;

    if (realLock == nullptr)
        realLock = realFunction ("pthread_mutex_lock");

    return realLock (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (armed)
        ++counted.locks;

    if (realTryLock == nullptr)
        realTryLock = realFunction ("pthread_mutex_trylock");

    return realTryLock (mutex);
}
