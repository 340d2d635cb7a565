#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneBundleSwap.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <filesystem>
#include <string>

// The mark of a bundle import's swap, as another editor of the library (of any version, cut off or damaged) may have
// left it in "_import_zip_tmp", settled at a start: whatever it says, the settlement only moves folders an import set
// aside back into the library, each to a folder its own record says it belongs in (named as the entry folders of its
// id are), never makes a folder whose name differs only in case from one beside it, loses no file and touches
// nothing outside the library. "$LIB" in the input stands for the library's folder, so that seeds can name the
// library's own places.
namespace
{
	const TCHAR* const SwapFuzzTrash = TEXT("trash_0F4C2A9E81B34F7D9A1C55E2D8B0C3AA");
	const TCHAR* const SwapFuzzUnpacked = TEXT("_import_zip_tmp/1A2B3C4D5E6F708192A3B4C5D6E7F809/Chair__0f4c2a9e");

	// A process id no system gives: the mark's writer of this machine is gone, so the mark is settled now.
	constexpr uint32 GoneProcessId = 0x7FFFFFF0u;

	void WriteFuzzFile(const FString& Path, const FString& Text)
	{
		if (!FFileHelper::SaveStringToFile(Text, *Path))
		{
			OxtarraFuzz::Violation("the fixture could not be written", Path);
		}
	}

	// What a folder holds, by file name and size, wherever below it each file went.
	TArray<FString> FilesByNameAndSize(const FString& Folder)
	{
		TArray<FString> Found;
		for (const TPair<FString, int64>& File : OxtarraFuzz::ListFiles(Folder))
		{
			const FString Name = FPaths::GetCleanFilename(File.Key);
			if (!Name.StartsWith(TEXT("swap_")))
			{
				Found.Add(FString::Printf(TEXT("%s %lld"), *Name, (long long)File.Value));
			}
		}
		Found.Sort();
		return Found;
	}

	// Every folder below Folder, spelt as it is on disk.
	TArray<FString> FoldersBelow(const FString& Folder)
	{
		TArray<FString> Found;
		std::error_code Error;
		for (const auto& Item : std::filesystem::recursive_directory_iterator(TCHAR_TO_UTF8(*Folder), Error))
		{
			if (Item.is_directory(Error))
			{
				Found.Add(UE::StandIn::Utf8ToFString(Item.path().string()));
			}
		}
		return Found;
	}

	// The folders the settlement made in the library: each holds a record of its own entry, and none has a name that
	// differs only in case from another folder beside it.
	void CheckNewFolders(const TArray<FString>& Before, const TArray<FString>& After, const FString& Library)
	{
		const FString Staging = FPaths::Combine(Library, TEXT("_import_zip_tmp"));
		for (const FString& Folder : After)
		{
			if (Before.ContainsByPredicate([&Folder](const FString& Was) { return Was.Equals(Folder, ESearchCase::CaseSensitive); })
				|| ZellvanePaths::IsSameOrBelow(Folder, Staging))
			{
				continue;
			}
			const FString Parent = FPaths::GetPath(Folder);
			const FString Name = FPaths::GetCleanFilename(Folder);
			OxtarraFuzz::Check(!After.ContainsByPredicate([&](const FString& Other) {
				return FPaths::GetPath(Other).Equals(Parent, ESearchCase::CaseSensitive) && FPaths::GetCleanFilename(Other).Equals(Name, ESearchCase::IgnoreCase)
					&& !FPaths::GetCleanFilename(Other).Equals(Name, ESearchCase::CaseSensitive);
			}), "settling a swap mark made a folder whose name differs only in case from one beside it", Folder);
			FZellvaneEntry Record;
			if (FZellvaneManager::ReadEntryJson(FPaths::Combine(Folder, TEXT("entry.json")), Record))
			{
				OxtarraFuzz::Check(Name.EndsWith(TEXT("__") + ZellvanePaths::ShortId(Record.Id), ESearchCase::IgnoreCase),
					"settling a swap mark put a folder back where its record does not say it belongs", Folder);
			}
		}
	}
}

OXTARRA_FUZZ_TARGET(SwapMark)
{
	const FString Work = OxtarraFuzz::FreshFolder(TEXT("SwapMark"));
	const FString Library = FPaths::Combine(Work, TEXT("Library"));
	const FString Outside = FPaths::Combine(Work, TEXT("Outside"));
	// The input's bytes as they are, "$LIB" aside.
	std::string Bytes((const char*)Data, Size);
	const std::string LibraryUtf8 = TCHAR_TO_UTF8(*Library);
	for (size_t At = Bytes.find("$LIB"); At != std::string::npos; At = Bytes.find("$LIB", At + LibraryUtf8.size()))
	{
		Bytes.replace(At, 4, LibraryUtf8);
	}

	// An entry in its place, one set aside, an unpacked bundle, and a file beside the library.
	WriteFuzzFile(FPaths::Combine(Library, TEXT("Assets/Props/Lamp__5e6f7a8b/entry.json")), TEXT("{\"id\": \"lamp\"}"));
	WriteFuzzFile(FPaths::Combine(Library, TEXT("_import_zip_tmp"), SwapFuzzTrash, TEXT("entry.json")), TEXT("{\"id\": \"0f4c2a9e\", \"description\": \"oak\"}"));
	WriteFuzzFile(FPaths::Combine(Library, SwapFuzzUnpacked, TEXT("entry.json")), TEXT("{\"id\": \"0f4c2a9e\"}"));
	WriteFuzzFile(FPaths::Combine(Outside, TEXT("keep.txt")), TEXT("not the library's"));
	const FString Mark = FPaths::Combine(Library, TEXT("_import_zip_tmp"),
		ZellvaneWorkMarker::MarkedName(TEXT("swap_00000000000000000000000000000001"), TEXT(".json"), FPlatformProcess::ComputerName(), GoneProcessId, 0));
	if (!OxtarraFuzz::WriteInput(Mark, (const uint8_t*)Bytes.data(), Bytes.size()))
	{
		return 0;
	}
	const TArray<FString> LibraryBefore = FilesByNameAndSize(Library);
	const TArray<FString> FoldersBefore = FoldersBelow(Library);
	const OxtarraFuzz::FFileSizes OutsideBefore = OxtarraFuzz::ListFiles(Outside);

	TArray<FString> Named;
	FZellvaneBundleSwap::FindNamedFolders(Library, Named);
	FZellvaneBundleSwap::SettleInterrupted(Library);

	CheckNewFolders(FoldersBefore, FoldersBelow(Library), Library);
	OxtarraFuzz::Check(FilesByNameAndSize(Library) == LibraryBefore, "settling a swap mark lost or added a file of the library");
	OxtarraFuzz::Check(OxtarraFuzz::ListFiles(Outside).OrderIndependentCompareEqual(OutsideBefore), "settling a swap mark touched a file outside the library");
	return 0;
}
