/*
 * Gives fuzz targets their surroundings: a throwaway folder tree, a registry of target functions,
 * a builder for zip archives, and path and file checks that abort when they fail. The first
 * GetSandbox call makes the tree, points the environment and the project path into it and quiets
 * the log; FreshFolder goes through it, so a target that starts with FreshFolder has all this in
 * place before it touches the plugin. Registration is separate and needs no sandbox, as it runs
 * while static objects are being initialised.
 */
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Logging/LogMacros.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <unistd.h>

namespace
{
	// Every category the readers log to: a fuzzer runs them millions of times, and formatting the lines would
	// cost more than the reading. OXTARRA_FUZZ_LOG=1 keeps them, to see why an input was refused.
	const TCHAR* const QuietCategories[] = {
		TEXT("LogOxtarra"), TEXT("LogOxtarraExternalProject"), TEXT("LogOxtarraMigration"), TEXT("LogImageWrapper"),
		TEXT("LogJson"), TEXT("LogSerialization"), TEXT("LogCore"), TEXT("LogFileManager"), TEXT("LogStandIn"),
		TEXT("LogStandInAssets"), TEXT("LogAssetRegistry"), TEXT("LogUObjectGlobals"), TEXT("LogTemp"), TEXT("LogInit"),
		TEXT("LogPluginManager"), TEXT("LogModuleManager"), TEXT("LogThumbnailTools"), TEXT("LogThumbnailManager"),
		TEXT("LogTaggedStruct"), TEXT("LogClass"), TEXT("LogBulkData"), TEXT("LogStreaming"), TEXT("LogPkgInfo"),
		TEXT("LogAssetTools"), TEXT("LogFileHelpers"), TEXT("LogThumbnailRenderer"), TEXT("LogRenderTarget"),
		TEXT("LogConsoleManager"), TEXT("LogSlate"), TEXT("LogSlateStyle"), TEXT("LogEditor"), TEXT("LogWorld"),
	};

	void QuietLog()
	{
		const char* Keep = std::getenv("OXTARRA_FUZZ_LOG");
		if (Keep && Keep[0] == '1')
		{
			return;
		}
		for (const TCHAR* Name : QuietCategories)
		{
			// A category that is not found is skipped, so the list may name some that a given
			// program does not have.
			if (FLogCategoryBase* Category = FindLogCategory(FName(Name)))
			{
				Category->SetVerbosity(ELogVerbosity::NoLogging);
			}
		}
	}

	std::string SandboxBase()
	{
		// Extraction and scans write on every input: memory-backed storage keeps the disks out of it.
		std::error_code Error;
		// The folder must exist and be writable, since a container may lack it or mount it
		// read-only; otherwise /tmp serves.
		return std::filesystem::is_directory("/dev/shm", Error) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
	}

	std::string GRootToRemove;

	void RemoveSandbox()
	{
		if (!GRootToRemove.empty())
		{
			std::error_code Error;
			std::filesystem::permissions(GRootToRemove, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
			std::filesystem::remove_all(GRootToRemove, Error);
		}
	}

	OxtarraFuzz::FSandbox MakeSandbox()
	{
		std::string Template = SandboxBase() + "/oxtarra-fuzz-XXXXXX";
		// mkdtemp replaces the six X characters in place, so from here on Template holds the real
		// folder name.
		if (!mkdtemp(Template.data()))
		{
			std::fprintf(stderr, "fuzz: cannot make a sandbox folder\n");
			std::abort();
		}
		GRootToRemove = Template;
		// Exit handlers run on a normal exit but not after abort(), so a run ended by Violation
		// leaves its sandbox on disk for inspection.
		std::atexit(RemoveSandbox);
		OxtarraFuzz::FSandbox Sandbox;
		Sandbox.Root = UE::StandIn::Utf8ToFString(Template);
		Sandbox.SettingsDir = FPaths::Combine(Sandbox.Root, TEXT("config"));
		Sandbox.ProjectDir = FPaths::Combine(Sandbox.Root, TEXT("Project"));
		Sandbox.LibraryDir = FPaths::Combine(Sandbox.Root, TEXT("Library"));
		Sandbox.ScratchDir = FPaths::Combine(Sandbox.Root, TEXT("Scratch"));
		const FString HomeDir = FPaths::Combine(Sandbox.Root, TEXT("home"));
		for (const FString& Dir : {Sandbox.SettingsDir, HomeDir, Sandbox.ProjectDir, Sandbox.LibraryDir, Sandbox.ScratchDir})
		{
			IFileManager::Get().MakeDirectory(*Dir, true);
		}
		// Set before any singleton reads them, or the plugin would work on the real user's
		// settings and home.
		setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*Sandbox.SettingsDir), 1);
		setenv("HOME", TCHAR_TO_UTF8(*HomeDir), 1);
		const FString ProjectFile = FPaths::Combine(Sandbox.ProjectDir, TEXT("FuzzProject.uproject"));
		FFileHelper::SaveStringToFile(TEXT("{\"FileVersion\": 3}"), *ProjectFile);
		FPaths::SetProjectFilePath(ProjectFile);
		QuietLog();
		return Sandbox;
	}

	void Put16(TArray<uint8>& Out, uint32 Value)
	{
		// Low byte first, as zip wants it: 0x0800 becomes 00 08, and through Put32 the signature
		// 0x04034b50 becomes 50 4b 03 04, which starts with the letters PK.
		Out.Add((uint8)Value);
		Out.Add((uint8)(Value >> 8));
	}

	void Put32(TArray<uint8>& Out, uint32 Value)
	{
		Put16(Out, Value & 0xFFFF);
		Put16(Out, Value >> 16);
	}

	// One header of a stored member: local (30 bytes before the name) or central (46 bytes before the name).
	void PutMemberHeader(TArray<uint8>& Out, bool bCentral, const std::string& Name, const TArray<uint8>& Data, uint32 LocalOffset)
	{
		const uint32 Crc = FCrc::MemCrc32(Data.GetData(), Data.Num(), 0);
		Put32(Out, bCentral ? 0x02014b50 : 0x04034b50);
		// The central header carries one more version field here and 14 more bytes after the
		// extra-field length, which makes 30 + 2 + 14 = 46.
		if (bCentral)
		{
			Put16(Out, 20);
		}
		Put16(Out, 20);
		// Flag bit 11 marks the name as UTF-8; the zero after it is the method, stored.
		Put16(Out, 0x0800);
		Put16(Out, 0);
		Put32(Out, 0);
		Put32(Out, Crc);
		// Compressed and uncompressed size are the same, because a stored member is not
		// compressed.
		Put32(Out, (uint32)Data.Num());
		Put32(Out, (uint32)Data.Num());
		Put16(Out, (uint32)Name.size());
		Put16(Out, 0);
		if (bCentral)
		{
			Put16(Out, 0);
			Put16(Out, 0);
			Put16(Out, 0);
			Put32(Out, 0);
			Put32(Out, LocalOffset);
		}
		Out.Append(reinterpret_cast<const uint8*>(Name.data()), (int32)Name.size());
	}

	// A function-local static is built on first use, so targets can register from static
	// initialisers in other source files whatever order those run in.
	std::map<std::string, FOxtarraFuzzFunction>& Registry()
	{
		static std::map<std::string, FOxtarraFuzzFunction> Targets;
		return Targets;
	}
}

namespace OxtarraFuzz
{
	bool RegisterTarget(const char* Name, FOxtarraFuzzFunction Function)
	{
		// A second registration under the same name replaces the first without notice.
		Registry()[Name] = Function;
		// The value only gives the macro something to initialise its static bool with, which is
		// what makes the call happen before main.
		return true;
	}

	FOxtarraFuzzFunction FindTarget(const std::string& Name)
	{
		const auto Found = Registry().find(Name);
		return Found == Registry().end() ? nullptr : Found->second;
	}

	std::vector<std::string> GetTargetNames()
	{
		std::vector<std::string> Names;
		for (const auto& Pair : Registry())
		{
			Names.push_back(Pair.first);
		}
		return Names;
	}

	const FSandbox& GetSandbox()
	{
		static const FSandbox Sandbox = MakeSandbox();
		return Sandbox;
	}

	FString FreshFolder(const TCHAR* Name)
	{
		const FString Folder = FPaths::Combine(GetSandbox().ScratchDir, Name);
		EmptyFolder(Folder);
		return Folder;
	}

	void EmptyFolder(const FString& Folder)
	{
		const std::string Native = TCHAR_TO_UTF8(*Folder);
		std::error_code Error;
		if (std::filesystem::exists(Native, Error))
		{
			// A reader may have left read-only files or folders: give the owner every right back first.
			for (const auto& Item : std::filesystem::recursive_directory_iterator(Native, Error))
			{
				// The iterator enters a folder only when it advances, after this body has run, so
				// a locked folder is opened up before its contents are listed.
				std::filesystem::permissions(Item.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
			}
			std::filesystem::remove_all(Native, Error);
		}
		IFileManager::Get().MakeDirectory(*Folder, true);
	}

	bool WriteInput(const FString& Path, const uint8_t* Data, size_t Size)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		return FFileHelper::SaveArrayToFile(ToArray(Data, Size), *Path);
	}

	TArray<uint8> ToArray(const uint8_t* Data, size_t Size)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized((int32)Size);
		// An empty input may come with a null pointer, which must not reach Memcpy.
		if (Size > 0)
		{
			FMemory::Memcpy(Bytes.GetData(), Data, Size);
		}
		return Bytes;
	}

	TArray<uint8> MakeStoredZip(const TArray<TPair<FString, TArray<uint8>>>& Members)
	{
		TArray<uint8> Out;
		TArray<uint8> Directory;
		for (const TPair<FString, TArray<uint8>>& Member : Members)
		{
			const std::string Name = UE::StandIn::FStringToUtf8(Member.Key);
			// Where this member's local header starts, which its directory entry must repeat. A
			// first member with a 16-byte name and 100 bytes of data takes 30 + 16 + 100, so the
			// second starts at 146.
			const uint32 Offset = (uint32)Out.Num();
			PutMemberHeader(Out, false, Name, Member.Value, 0);
			Out.Append(Member.Value);
			PutMemberHeader(Directory, true, Name, Member.Value, Offset);
		}
		const uint32 DirectoryOffset = (uint32)Out.Num();
		Out.Append(Directory);
		Put32(Out, 0x06054b50);
		// Two 16-bit disk numbers written as one zero; the member count then appears twice, for
		// this disk and for the whole archive.
		Put32(Out, 0);
		Put16(Out, (uint32)Members.Num());
		Put16(Out, (uint32)Members.Num());
		Put32(Out, (uint32)Directory.Num());
		Put32(Out, DirectoryOffset);
		Put16(Out, 0);
		return Out;
	}

	bool IsBelow(const FString& Path, const FString& Folder)
	{
		// Works on the text of the paths alone and does not follow symbolic links. Against /a/b,
		// the path /a/b/../c becomes /a/c and then ../c, which is refused; the folder itself gives
		// a single dot and is refused too.
		const std::filesystem::path Full = std::filesystem::path(TCHAR_TO_UTF8(*Path)).lexically_normal();
		const std::filesystem::path Base = std::filesystem::path(TCHAR_TO_UTF8(*Folder)).lexically_normal();
		const std::filesystem::path Relative = Full.lexically_relative(Base);
		return !Relative.empty() && Relative.native() != "." && *Relative.begin() != "..";
	}

	FFileSizes ListFiles(const FString& Folder)
	{
		FFileSizes Files;
		std::error_code Error;
		// A folder that cannot be opened gives an empty list rather than an exception.
		for (const auto& Item : std::filesystem::recursive_directory_iterator(TCHAR_TO_UTF8(*Folder), Error))
		{
			if (Item.is_regular_file(Error))
			{
				Files.Add(UE::StandIn::Utf8ToFString(Item.path().string()), (int64)Item.file_size(Error));
			}
		}
		return Files;
	}

	void Violation(const char* What, const FString& Detail)
	{
		std::fprintf(stderr, "fuzz: %s%s%s\n", What, Detail.IsEmpty() ? "" : ": ", TCHAR_TO_UTF8(*Detail));
		std::fflush(stderr);
		std::abort();
	}
}
