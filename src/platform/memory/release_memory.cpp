#include "platform/memory/release_memory.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void MapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // Setting the limit turns its adjustment off (and the heap's trim limit stays at its default).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
