#pragma once
// The app's settings for the C library's allocator. Both hosts apply them at start-up, before
// anything is allocated in earnest, and benchmarks of app code apply them too, so that they
// measure what the app pays.

namespace platform {

// Blocks of largeBlockBytes and more (decoded pictures, cached bitmaps of rows) get pages of
// their own and give them back when freed: glibc would otherwise raise that limit to the
// largest block freed so far, after which pictures scrolled out of sight keep their megabytes
// in the heap for good. Smaller blocks, answers of a megabyte and their parsed trees among
// them, come from the heap, and up to keptFreeBytes free at the top of a heap stay there, so
// that memory freed and asked for again at once does not come back as page faults.
inline constexpr int largeBlockBytes = 2 << 20;
inline constexpr int keptFreeBytes = 16 << 20;
void applyAllocatorSettings();

}  // namespace platform
