/*
 * Wraps the fuzz input as the entry.json of a small zip bundle, lets the plugin prepare that
 * bundle, and checks the outcome. An accepted bundle goes to CheckAcceptedRecord, which takes the
 * id, the category and the paths derived from the record and aborts if one of them is unfit or
 * points outside its folder. A refused bundle only has to come with an error text.
 */
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Misc/Paths.h"

// The "entry.json" of a received bundle, packed as this plugin packs one: a record that preparation accepts
// names no path that could leave the library, whatever its fields hold.
namespace
{
	bool IsSafeIdForFolders(const FString& Id)
	{
		for (const TCHAR C : Id)
		{
			const bool bAsciiAlnum = (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
			if (!bAsciiAlnum && C != '-' && C != '_')
			{
				return false;
			}
		}
		// An empty id has no bad character but is still unfit, as it would add nothing to a folder
		// name.
		return !Id.IsEmpty();
	}

	void CheckAcceptedRecord(const FZellvaneManager::FZellvanePreparedBundle& Bundle, const FString& LibraryRoot)
	{
		const FZellvaneEntry& Entry = Bundle.Entry;
		OxtarraFuzz::Check(IsSafeIdForFolders(Entry.Id), "an accepted bundle keeps an id unfit for file names", Entry.Id);
		OxtarraFuzz::Check(!ZellvanePaths::IsUnsafeRelativePath(Entry.Category), "an accepted bundle keeps an unsafe category", Entry.Category);
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			const FString InEntry = ZellvanePaths::ResolveRecordFileInEntry(Bundle.EntryFolder, File);
			// An empty result means that no path was resolved, so there is nothing that could
			// leave the entry.
			OxtarraFuzz::Check(InEntry.IsEmpty() || OxtarraFuzz::IsBelow(InEntry, Bundle.EntryFolder), "a file record leaves its entry", InEntry);
		}
		const FString Thumbnail = ZellvanePaths::ResolveEntryThumbnailFile(LibraryRoot, Entry);
		OxtarraFuzz::Check(Thumbnail.IsEmpty() || OxtarraFuzz::IsBelow(Thumbnail, LibraryRoot), "the thumbnail leaves the library", Thumbnail);
		// Where the commit would move the entry.
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// Checked against the manager's own library root, not LibraryRoot, because
		// MakeEntryFolderPath is not given a root.
		const FString Target = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		OxtarraFuzz::Check(OxtarraFuzz::IsBelow(Target, FPaths::Combine(Manager.GetLibraryRoot(), TEXT("Assets"))),
			"the commit target leaves the library's Assets folder", Target);
	}
}

OXTARRA_FUZZ_TARGET(BundleRecord)
{
	const FString Work = OxtarraFuzz::FreshFolder(TEXT("BundleRecord"));
	const FString ZipPath = FPaths::Combine(Work, TEXT("Chair.zip"));
	const FString LibraryRoot = FPaths::Combine(Work, TEXT("Library"));
	TArray<TPair<FString, TArray<uint8>>> Members;
	// Only this member varies. MakeStoredZip computes sizes and checksum from the bytes, so a
	// mutated input still sits in a well-formed archive and reaches the record reader.
	Members.Add({TEXT("Chair/entry.json"), OxtarraFuzz::ToArray(Data, Size)});
	Members.Add({TEXT("Chair/SM_Chair.uasset"), TArray<uint8>({'m', 'e', 's', 'h'})});
	const TArray<uint8> Zip = OxtarraFuzz::MakeStoredZip(Members);
	if (!OxtarraFuzz::WriteInput(ZipPath, Zip.GetData(), Zip.Num()))
	{
		// A failed write says nothing about the reader, so the input is passed over.
		return 0;
	}
	FString Error;
	FZellvaneManager::FZellvanePreparedBundle Bundle;
	if (FZellvaneManager::PrepareZipBundle(ZipPath, LibraryRoot, Bundle, Error))
	{
		CheckAcceptedRecord(Bundle, LibraryRoot);
	}
	else
	{
		OxtarraFuzz::Check(!Error.IsEmpty(), "a refused bundle gives a reason");
	}
	return 0;
}
