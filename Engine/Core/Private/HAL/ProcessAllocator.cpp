#include "CoreTypes.h"

// The engine brings its own allocator up with the process. Here mimalloc plays that part: linked into every program
// as a shared library, it takes malloc and free over for the whole process (the C++ runtime, the libraries and the
// stand-in alike, so a block is always freed by the allocator that made it). Sanitizer builds keep the C library's
// allocator, which their runtime replaces.
#if OXTARRA_WITH_MIMALLOC
#include <mimalloc.h>

// Segments are asked to be backed by 2 MiB pages where the system offers them (transparent huge pages on request).
// Reading a large library's index makes millions of small strings at once; on 4 KiB pages most of that time went to
// faulting in fresh memory a page at a time. Set before the first large allocations; the link names this function
// so that every program keeps it.
extern "C" __attribute__((constructor(101), used)) void OxtarraSetUpProcessAllocator()
{
	mi_option_enable(mi_option_large_os_pages);
}
#endif
