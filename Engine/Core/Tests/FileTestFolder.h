/*
 * Gives a test a private directory that lives as long as the object. Its path is the only state
 * and stays empty when mkdtemp fails, so check IsValid before building paths with Path or
 * operator/.
 */
#pragma once

#include "Containers/UnrealString.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under /tmp for one test, removed with everything in it (write bits restored first, so
// read-only leftovers go too).
class FFileTestFolder
{
public:
	FFileTestFolder()
	{
		std::string Template = (std::filesystem::temp_directory_path() / "oxtarra_files_XXXXXX").string();
		if (::mkdtemp(Template.data()))
		{
			Native = Template;
		}
	}
	~FFileTestFolder()
	{
		std::error_code Error;
		for (auto It = std::filesystem::recursive_directory_iterator(Native, Error); !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error))
		{
			// The walk visits a directory before descending into it, so adding owner rights here
			// lets the next increment open it.
			std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
		}
		std::filesystem::permissions(Native, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
		std::filesystem::remove_all(Native, Error);
	}
	// A copy would delete the same folder a second time.
	FFileTestFolder(const FFileTestFolder&) = delete;
	FFileTestFolder& operator=(const FFileTestFolder&) = delete;

	bool IsValid() const { return !Native.empty(); }
	FString Path() const { return UE::StandIn::Utf8ToFString(Native); }
	FString operator/(const TCHAR* Relative) const { return Path() / Relative; }

private:
	std::string Native;
};
