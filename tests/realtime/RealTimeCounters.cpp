// Counting of heap allocations and pthread mutex locks for the real-time
// tests. Only a thread that has armed itself is counted; every call goes on
// to the real implementation. This file is linked into the real-time test
// binary alone, so no other test runs with replaced allocation functions.
//
// Plain builds replace the global allocation operators and malloc and
// interpose the mutex entry points. A sanitizer owns malloc and the mutex
// entry points itself, and replacing them breaks it (AddressSanitizer aborts
// at start-up, ThreadSanitizer does not link or stops seeing the locks), so
// sanitizer builds count allocations through the sanitizer's allocation hook
// and locks through the linker's wrapping of the mutex calls
// (-Wl,--wrap=pthread_mutex_lock,--wrap=pthread_mutex_trylock, set by
// tests/CMakeLists.txt), which go on to the sanitizer's own mutex functions.

#include "support/AllocationCounter.h"

#include <pthread.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define Q718_COUNT_THROUGH_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define Q718_COUNT_THROUGH_SANITIZER 1
 #endif
#endif

namespace
{
thread_local bool armed = false;
thread_local rtcheck::Counts counted;

void countAllocation() noexcept
{
    if (armed)
        ++counted.allocations;
}

void countLock() noexcept
{
    if (armed)
        ++counted.locks;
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

#if defined(Q718_COUNT_THROUGH_SANITIZER)

// From the sanitizers' common interface (not every compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

extern "C" int __real_pthread_mutex_lock (pthread_mutex_t*);
extern "C" int __real_pthread_mutex_trylock (pthread_mutex_t*);
extern "C" int __wrap_pthread_mutex_lock (pthread_mutex_t*);
extern "C" int __wrap_pthread_mutex_trylock (pthread_mutex_t*);

extern "C" int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countLock();
    return __real_pthread_mutex_lock (mutex);
}

extern "C" int __wrap_pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    countLock();
    return __real_pthread_mutex_trylock (mutex);
}

namespace
{
// Every allocation of the sanitizer's allocator (malloc, calloc, realloc,
// aligned forms and operator new alike) passes this hook.
void onAllocation (const volatile void*, std::size_t) { countAllocation(); }
void onRelease (const volatile void*) {}

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease) != 0;
} // namespace

namespace rtcheck
{
bool countingWorks() noexcept { return hooksInstalled; }
} // namespace rtcheck

#else

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace
{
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
    countAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace rtcheck
{
bool countingWorks() noexcept { return true; }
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
    countAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size)
{
    countAllocation();
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countLock();

    if (realLock == nullptr)
        realLock = realFunction ("pthread_mutex_lock");

    return realLock (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    countLock();

    if (realTryLock == nullptr)
        realTryLock = realFunction ("pthread_mutex_trylock");

    return realTryLock (mutex);
}

#endif
