#pragma once

#include <cstdlib>
#include <string>
#include <utility>

// Removes a benchmark's temporary folder when the object dies; hold it in a function-local static next to the
// folder's fixture so the folder goes at exit. The path is kept as plain text: at exit the engine's strings may
// already be gone.
class FBenchmarkTempFolderRemoval
{
public:
	explicit FBenchmarkTempFolderRemoval(std::string InRoot) : Root(std::move(InRoot)) {}
	~FBenchmarkTempFolderRemoval()
	{
		if (!Root.empty())
		{
			const std::string Command = "rm -rf '" + Root + "'";
			(void)std::system(Command.c_str());
		}
	}
	FBenchmarkTempFolderRemoval(const FBenchmarkTempFolderRemoval&) = delete;
	FBenchmarkTempFolderRemoval& operator=(const FBenchmarkTempFolderRemoval&) = delete;

private:
	std::string Root;
};
