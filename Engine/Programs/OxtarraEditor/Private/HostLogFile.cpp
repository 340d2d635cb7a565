/*
 * Writes log lines to a file that opening empties. One mutex guards the handle, and while the
 * handle is null, writing, flushing and closing do nothing.
 */
#include "HostLogFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

FHostLogFile::~FHostLogFile()
{
	TearDown();
}

bool FHostLogFile::Open(const FString& FileName, FString& OutError)
{
	const std::string Path = UE::StandIn::FStringToUtf8(FileName);
	// A failure here is not reported; fopen then fails too and its errno gives the message.
	std::error_code Error;
	std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Error);
	std::lock_guard<std::mutex> Lock(Mutex);
	File = std::fopen(Path.c_str(), "w");
	if (!File)
	{
		OutError = UTF8_TO_TCHAR(std::strerror(errno));
		return false;
	}
	return true;
}

void FHostLogFile::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	// Formatted before the lock is taken, so other threads wait only for the write.
	const std::string Line = UE::StandIn::FStringToUtf8(FormatLogLine(V, Verbosity, Category)) + "\n";
	std::lock_guard<std::mutex> Lock(Mutex);
	if (File)
	{
		std::fwrite(Line.data(), 1, Line.size(), File);
		std::fflush(File);
	}
}

void FHostLogFile::Flush()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (File)
	{
		std::fflush(File);
	}
}

void FHostLogFile::TearDown()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (File)
	{
		std::fclose(File);
		File = nullptr;
	}
}
