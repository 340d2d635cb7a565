/*
 * Checks, in a build with mimalloc, that memory from malloc, FMemory, new and FString lies in
 * mimalloc's heap and that large pages are enabled; other builds skip the test.
 */
#include "CoreMinimal.h"
#include "HAL/UnrealMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#if OXTARRA_WITH_MIMALLOC
#include <mimalloc.h>
#endif

// Every way the program allocates ends in one allocator: the C library's calls, FMemory and the C++ runtime's new.
TEST(ProcessAllocator, EveryAllocationComesFromTheProcessAllocatorOnLargePages)
{
#if OXTARRA_WITH_MIMALLOC
	void* const FromC = std::malloc(100);
	void* const FromMemory = FMemory::Malloc(100);
	const std::unique_ptr<FString> Text = std::make_unique<FString>(FString::ChrN(200, TEXT('x')));
	EXPECT_TRUE(mi_is_in_heap_region(FromC)) << "malloc";
	EXPECT_TRUE(mi_is_in_heap_region(FromMemory)) << "FMemory::Malloc";
	EXPECT_TRUE(mi_is_in_heap_region(Text.get())) << "new";
	// The first * reaches the FString and the second its characters, so this checks the text's own
	// block.
	EXPECT_TRUE(mi_is_in_heap_region(**Text)) << "a string's characters";
	EXPECT_TRUE(mi_option_is_enabled(mi_option_large_os_pages)) << "set up before the tests ran";
	FMemory::Free(FromMemory);
	std::free(FromC);
#else
	GTEST_SKIP() << "a sanitizer build: the sanitizer's runtime owns the heap";
#endif
}
