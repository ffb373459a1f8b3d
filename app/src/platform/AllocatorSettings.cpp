#include "platform/AllocatorSettings.h"

#include <malloc.h>

namespace platform {

void applyAllocatorSettings()
{
    // Setting either limit also stops glibc from moving both on its own.
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, keptFreeBytes);
}

}  // namespace platform
