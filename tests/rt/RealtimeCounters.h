#pragma once

// Counts heap allocations and mutex locks made by the calling thread while a counted region is open.
// Without sanitizers the test binary replaces the global allocation functions and pthread_mutex_lock;
// under AddressSanitizer or ThreadSanitizer it installs the sanitizer's allocation hooks instead.

#include <cstddef>

namespace rtcount
{
struct Counts
{
    long allocations = 0; // malloc, calloc, realloc, aligned forms, operator new (every form)
    long frees = 0;       // free and operator delete
    long locks = 0;       // pthread_mutex_lock
};

/** Opens a counted region on this thread; other threads are never counted. */
class Region
{
public:
    Region();
    ~Region();
    Counts counts() const;
};

/** Whether this build counts mutex locks (not under sanitizers, which intercept locking themselves). */
bool countsLocks();

/** Called once from main before any test. */
void install();
} // namespace rtcount
