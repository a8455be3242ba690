/*
 * Counts heap and mutex activity by passing each intercepted call through a small note function or
 * check that looks at a thread-local flag. Opening a Region clears the shared counters and raises
 * the flag, the intercepted calls then add to them, and counts() reads them before the destructor
 * lowers the flag. A preprocessor switch chooses between hooks registered by install() and
 * replacement functions that forward to glibc. Because the counters are global, regions must not
 * overlap, either nested or on different threads.
 */
#include "RealtimeCounters.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Tested inside its own #if because a preprocessor without __has_feature could not parse the call,
// even after a false defined() in the same condition.
#define UNDULOR_RT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDULOR_RT_SANITIZED 1
#endif

namespace
{
// Plain thread-local flags and global counters: nothing here may allocate or lock.
thread_local bool counting = false;
// Constant-initialised, so they are usable by allocations that run before the dynamic
// initialisers.
std::atomic<long> allocationCount { 0 }, freeCount { 0 }, lockCount { 0 };

void noteAllocation() noexcept
{
    if (counting)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

void noteFree() noexcept
{
    if (counting)
        freeCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace rtcount
{
Region::Region()
{
    // Clears the totals before counting starts, so each region reports from zero.
    allocationCount = freeCount = lockCount = 0;
    counting = true;
}

Region::~Region()
{
    // Lowers the flag outright instead of restoring an earlier value, so an inner region would
    // also end the counting of an outer one.
    counting = false;
}

Counts Region::counts() const
{
    return { allocationCount.load(), freeCount.load(), lockCount.load() };
}
} // namespace rtcount

#ifdef UNDULOR_RT_SANITIZED

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                          void (*freeHook) (const volatile void*));

namespace rtcount
{
bool countsLocks()
{
    // Tests ask this before they expect anything of Counts::locks, which stays 0 in this build.
    return false;
}

void install()
{
    __sanitizer_install_malloc_and_free_hooks ([] (const volatile void*, size_t) { noteAllocation(); },
                                               [] (const volatile void* p)
                                               {
                                                   // Freeing null releases nothing, so it is left out
                                                   // here just as in the replacement functions.
                                                   if (p != nullptr)
                                                       noteFree();
                                               });
}
} // namespace rtcount

#else

// glibc's own allocator entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

extern "C"
{
    void* malloc (size_t size)
    {
        // Noted before the attempt, so a failed request counts as well. Forwarding to malloc
        // itself would recurse without end.
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        // Counts as one allocation and no free, whether the block moves, shrinks or stays in
        // place.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        // The error is the return value: a null result for 64 bytes gives 12, while a null result
        // for 0 bytes still gives 0.
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }

    void free (void* p)
    {
        if (p != nullptr)
            noteFree();
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static std::atomic<Lock> next { nullptr }; // constant-initialised: no guard, no lock
        auto lock = next.load (std::memory_order_acquire);
        if (lock == nullptr)
        {
            // RTLD_NEXT finds the definition that follows this one in the search order; a plain
            // call would come back here. Threads that arrive together may both look it up, and
            // store the same pointer.
            lock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
            next.store (lock, std::memory_order_release);
        }

        if (counting)
            lockCount.fetch_add (1, std::memory_order_relaxed);
        return lock (mutex);
    }
}

namespace
{
void* allocate (size_t size, size_t alignment = 0)
{
    noteAllocation();
    // Calls glibc directly, because going through the malloc above would count the request twice.
    // Where max_align_t is aligned to 16, an alignment of 64 takes memalign, while 16 or the
    // default 0 takes malloc.
    return alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);
}

void release (void* p) noexcept
{
    if (p != nullptr)
        noteFree();
    // Takes blocks from both __libc_malloc and __libc_memalign, so the aligned and sized delete
    // forms can all share this function.
    __libc_free (p);
}
} // namespace

void* operator new (size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size)
{
    // Forwards to the single-object form, which does the counting and throws on failure, so an
    // array is counted once.
    return operator new (size);
}
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    // Hands a null result to the caller instead of throwing.
    return allocate (size);
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new (size_t size, std::align_val_t alignment)
{
    if (auto* p = allocate (size, (size_t) alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}
void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate (size, (size_t) alignment);
}
void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate (size, (size_t) alignment);
}

void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, size_t) noexcept
{
    release (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, size_t, std::align_val_t) noexcept
{
    release (p);
}
// The nothrow delete forms run when a constructor throws inside a matching nothrow new expression.
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}

namespace rtcount
{
bool countsLocks()
{
    return true;
}

// Nothing to register: the replacements take effect by being linked into the program.
void install() {}
} // namespace rtcount

#endif
