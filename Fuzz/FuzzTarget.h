#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One fuzz target per file of Targets/: OXTARRA_FUZZ_TARGET(Name) { ... } with the input in Data and Size.
// Built with libFuzzer, the body is the program's LLVMFuzzerTestOneInput; built into the replay tests, it is
// registered by name so that one test program runs every target over its corpus and its regression files.
using FOxtarraFuzzFunction = int (*)(const uint8_t* Data, size_t Size);

namespace OxtarraFuzz
{
	bool RegisterTarget(const char* Name, FOxtarraFuzzFunction Function);
	FOxtarraFuzzFunction FindTarget(const std::string& Name);
	std::vector<std::string> GetTargetNames();
}

#if defined(OXTARRA_FUZZ_LIBFUZZER)
#define OXTARRA_FUZZ_TARGET(Name)                                                                 \
	static int OxtarraFuzzBody_##Name(const uint8_t* Data, size_t Size);                          \
	extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)                       \
	{                                                                                             \
		return OxtarraFuzzBody_##Name(Data, Size);                                                \
	}                                                                                             \
	static int OxtarraFuzzBody_##Name(const uint8_t* Data, size_t Size)
#else
#define OXTARRA_FUZZ_TARGET(Name)                                                                 \
	static int OxtarraFuzzBody_##Name(const uint8_t* Data, size_t Size);                          \
	[[maybe_unused]] static const bool OxtarraFuzzRegistered_##Name =                             \
		OxtarraFuzz::RegisterTarget(#Name, &OxtarraFuzzBody_##Name);                              \
	static int OxtarraFuzzBody_##Name(const uint8_t* Data, size_t Size)
#endif
