#include "ZellvaneBundleSwap.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	const TCHAR* const SwapFolderName = TEXT("_import_zip_tmp");
	const TCHAR* const SwapMarkPrefix = TEXT("swap_");
	const TCHAR* const SwapMarkSuffix = TEXT(".json");
	// A mark on its way to its name: written whole under this one first.
	const TCHAR* const SwapMarkPartSuffix = TEXT(".part");
	const TCHAR* const TrashPrefix = TEXT("trash_");

	FString SwapRoot(const FString& LibraryRoot) { return FPaths::Combine(LibraryRoot, SwapFolderName); }

	bool IsGuidDigits(const FString& Text)
	{
		if (Text.Len() != 32)
		{
			return false;
		}
		for (const TCHAR Char : Text)
		{
			if (!FChar::IsHexDigit(Char))
			{
				return false;
			}
		}
		return true;
	}

	bool IsTrashName(const FString& Name) { return Name.StartsWith(TrashPrefix, ESearchCase::CaseSensitive) && IsGuidDigits(Name.RightChop(FCString::Strlen(TrashPrefix))); }

	// Only what a swap of this library can have named, spelt as it writes paths: a place below the library root
	// outside its own staging folder, an unpacked folder inside it.
	bool IsPlaceOfLibrary(const FString& Place, const FString& LibraryRoot)
	{
		return ZellvanePaths::IsFullPathAsWritten(Place) && ZellvanePaths::IsSameOrBelow(Place, LibraryRoot)
			&& !FPaths::IsSamePath(Place, LibraryRoot) && !ZellvanePaths::IsSameOrBelow(Place, SwapRoot(LibraryRoot));
	}

	bool IsUnpackedFolder(const FString& Folder, const FString& LibraryRoot)
	{
		return ZellvanePaths::IsFullPathAsWritten(Folder) && ZellvanePaths::IsSameOrBelow(Folder, SwapRoot(LibraryRoot))
			&& !FPaths::IsSamePath(Folder, SwapRoot(LibraryRoot));
	}

	bool IsTrustedMark(const FZellvaneBundleSwap::FMarkText& Mark, const FString& Root)
	{
		return IsUnpackedFolder(Mark.Incoming, Root) && (Mark.Target.IsEmpty() || IsPlaceOfLibrary(Mark.Target, Root))
			&& !Mark.PlaceAndTrash.ContainsByPredicate([&Root](const TPair<FString, FString>& Aside) { return !IsPlaceOfLibrary(Aside.Key, Root) || !IsTrashName(Aside.Value); });
	}

	bool HoldsRecord(const FString& Folder) { return FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json"))); }

	// The swap marks of the library: those under their own names, and those still on their way to it.
	void FindSwapMarks(const FString& Folder, TArray<FString>& OutMarks, TArray<FString>& OutParts)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(Folder, FString(SwapMarkPrefix) + TEXT("*")), true, false);
		for (const FString& Name : Names)
		{
			FString Base;
			ZellvaneWorkMarker::FMarker Writer;
			if (ZellvaneWorkMarker::ParseMarkedName(Name, SwapMarkSuffix, Base, Writer) && Base.StartsWith(SwapMarkPrefix, ESearchCase::CaseSensitive))
			{
				OutMarks.Add(Name);
			}
			else if (ZellvaneWorkMarker::ParseMarkedName(Name, SwapMarkPartSuffix, Base, Writer) && Base.StartsWith(SwapMarkPrefix, ESearchCase::CaseSensitive))
			{
				OutParts.Add(Name);
			}
		}
	}

	// Another machine's swap is settled here as its writer would have: said as a Warning that names the machine.
	void WarnSettlingOtherMachinesSwap(const ZellvaneWorkMarker::FMarker& Writer, double QuietSeconds)
	{
		if (!Writer.Process.IsOfThisHost())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] another machine stopped working on the swap of a bundle import marked by %s (%s): nothing of it was written for %d minutes, so it is settled here"),
				*Writer.File, *Writer.Process.Describe(), (int32)(QuietSeconds / 60.0));
		}
	}

	// The folders set aside by a swap (by their names in the staging folder) whose entries live in a folder of the
	// library now, with that folder: another import of the entry, or the entry moved back by hand, while the swap was
	// cut short. Looked at before anything of the swap goes back, so that the folders one swap set aside go back
	// together, as they were before it.
	TMap<FString, FString> WhereEntriesLiveNow(const FString& Root, const FString& Staging, const FZellvaneBundleSwap::FMarkText& Mark)
	{
		TMap<FString, FString> LivesAt;
		TMap<FString, TArray<FString>> FoldersOfId;
		for (const TPair<FString, FString>& Aside : Mark.PlaceAndTrash)
		{
			FZellvaneEntry Record;
			if (!FZellvaneManager::ReadEntryJson(FPaths::Combine(Staging, Aside.Value, TEXT("entry.json")), Record) || Record.Id.IsEmpty())
			{
				continue;
			}
			if (!FoldersOfId.Contains(Record.Id))
			{
				FoldersOfId.Add(Record.Id, ZellvaneSubsystem::FindEntryFoldersOfId(Root, Record.Id));
			}
			if (!FoldersOfId[Record.Id].IsEmpty())
			{
				LivesAt.Add(Aside.Value, FoldersOfId[Record.Id][0]);
			}
		}
		return LivesAt;
	}

	// Whether the folder set aside belongs at the place its swap's mark gives: its own record names the entry whose
	// folder that is (the place's name ends as the entry folders of the record's id do). The mark is outside input;
	// only the record of what lies in the staging folder tells what it is. OutWhy: why not, for a reader.
	enum class EBelongs
	{
		Yes,
		// Its record names another entry.
		No,
		// Its record cannot be read (this time): nothing tells.
		Unknown
	};
	EBelongs BelongsAt(const FString& Trash, const FString& Place, FString& OutWhy)
	{
		FZellvaneEntry Record;
		if (!FZellvaneManager::ReadEntryJson(FPaths::Combine(Trash, TEXT("entry.json")), Record) || Record.Id.IsEmpty())
		{
			OutWhy = TEXT("its record cannot be read, so nothing tells where it belongs");
			return EBelongs::Unknown;
		}
		const FString Ending = TEXT("__") + ZellvanePaths::ShortId(Record.Id);
		if (!FPaths::GetCleanFilename(Place).EndsWith(Ending, ESearchCase::IgnoreCase))
		{
			OutWhy = FString::Printf(TEXT("its record is of entry %s (\"%s\"), whose folder that is not"), *Record.Id, *Record.DisplayName);
			return EBelongs::No;
		}
		return EBelongs::Yes;
	}

	// The folder whose name differs only in case from the first folder on the way to Path that is not there (empty
	// when there is none): moving a folder to Path would make that second spelling, which a file system that ignores
	// case takes for the first and one that heeds it keeps beside it. Path is a full path with "/".
	FString FindCaseTwinOnTheWay(const FString& Path)
	{
		TArray<FString> Segments;
		Path.ParseIntoArray(Segments, TEXT("/"));
		// The path's root: "/" or a drive's.
		FString Folder = Path.StartsWith(TEXT("/")) ? TEXT("/") : Segments.IsEmpty() ? FString() : Segments[0] + TEXT("/");
		for (int32 Index = Path.StartsWith(TEXT("/")) ? 0 : 1; Index < Segments.Num(); ++Index)
		{
			const FString& Segment = Segments[Index];
			const FString Next = FPaths::Combine(Folder, Segment);
			if (FPaths::DirectoryExists(Next))
			{
				Folder = Next;
				continue;
			}
			FString Twin;
			IFileManager::Get().IterateDirectory(*Folder, [&Segment, &Twin](const TCHAR* Child, bool) {
				const FString Name = FPaths::GetCleanFilename(Child);
				if (Name.Equals(Segment, ESearchCase::IgnoreCase) && !Name.Equals(Segment, ESearchCase::CaseSensitive))
				{
					Twin = Child;
					return false;
				}
				return true;
			});
			// Below a folder that is not there, nothing is.
			return Twin;
		}
		return FString();
	}

	bool MoveFolder(const FString& To, const FString& From)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(To), true);
		return IFileManager::Get().Move(*To, *From, false, true);
	}
}

FZellvaneBundleSwap::~FZellvaneBundleSwap()
{
	// A commit that returns without settling its swap has failed after the folders went aside.
	if (!bSettled && HasFoldersAside())
	{
		PutBack();
	}
}

void FZellvaneBundleSwap::Add(const FString& Folder, bool bOwnPlace)
{
	FAside& Added = Folders.AddDefaulted_GetRef();
	Added.Place = FPaths::ConvertRelativePathToFull(Folder);
	Added.Trash = FPaths::Combine(FPaths::ConvertRelativePathToFull(SwapRoot(LibraryRoot)), TrashPrefix + FGuid::NewGuid().ToString(EGuidFormats::Digits));
	Added.bOwnPlace = bOwnPlace;
}

bool FZellvaneBundleSwap::WriteMark(FString& OutError)
{
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("incoming"), FPaths::ConvertRelativePathToFull(Incoming));
	Object->SetStringField(TEXT("target"), FPaths::ConvertRelativePathToFull(Target));
	TArray<TSharedPtr<FJsonValue>> Aside;
	for (const FAside& Folder : Folders)
	{
		const TSharedRef<FJsonObject> Item = MakeShared<FJsonObject>();
		Item->SetStringField(TEXT("place"), Folder.Place);
		Item->SetStringField(TEXT("trash"), FPaths::GetCleanFilename(Folder.Trash));
		Aside.Add(MakeShared<FJsonValueObject>(Item));
	}
	Object->SetArrayField(TEXT("aside"), Aside);
	FString Text;
	FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Text));
	IFileManager::Get().MakeDirectory(*SwapRoot(LibraryRoot), true);
	const FString Base = SwapMarkPrefix + FGuid::NewGuid().ToString(EGuidFormats::Digits);
	MarkPath = FPaths::Combine(SwapRoot(LibraryRoot), ZellvaneWorkMarker::MarkedName(Base, SwapMarkSuffix));
	// Whole before it takes its name: a mark under its own name that cannot be read was not cut off as it was written.
	const FString Part = FPaths::Combine(SwapRoot(LibraryRoot), ZellvaneWorkMarker::MarkedName(Base, SwapMarkPartSuffix));
	if (!FFileHelper::SaveStringToFile(Text, *Part, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM) || !IFileManager::Get().Move(*MarkPath, *Part, false, true))
	{
		IFileManager::Get().Delete(*Part, false, true, true);
		OutError = FString::Printf(TEXT("cannot write the mark of the bundle's swap, so nothing was replaced: %s"), *MarkPath);
		MarkPath.Reset();
		return false;
	}
	return true;
}

void FZellvaneBundleSwap::RemoveMark()
{
	if (!MarkPath.IsEmpty() && !IFileManager::Get().Delete(*MarkPath, false, true, true) && FPaths::FileExists(MarkPath))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("could not remove the mark of a bundle's swap that is over: %s"), *MarkPath);
	}
	MarkPath.Reset();
}

bool FZellvaneBundleSwap::SetAside(FString& OutError)
{
	if (Folders.IsEmpty())
	{
		return true;
	}
	if (!WriteMark(OutError))
	{
		bSettled = true;
		return false;
	}
	for (FAside& Folder : Folders)
	{
		if (!MoveFolder(Folder.Trash, Folder.Place))
		{
			OutError = FString::Printf(TEXT("cannot move the entry folder the bundle replaces aside, so nothing was imported: %s"), *Folder.Place);
			PutBack();
			return false;
		}
		Folder.bMoved = true;
		// A moved folder keeps its old time, which the day-old sweep would take as its age.
		IFileManager::Get().SetTimeStamp(*Folder.Trash, FDateTime::UtcNow());
	}
	return true;
}

bool FZellvaneBundleSwap::PutBack()
{
	bSettled = true;
	bool bAll = true;
	for (int32 Index = Folders.Num() - 1; Index >= 0; --Index)
	{
		FAside& Folder = Folders[Index];
		if (!Folder.bMoved)
		{
			continue;
		}
		// Put back already by another editor that took this swap for cut short (this editor held up past the stale
		// limit): its place holds it again.
		if (!FPaths::DirectoryExists(Folder.Trash) && FPaths::DirectoryExists(Folder.Place))
		{
			Folder.bMoved = false;
			UE_LOG(LogOxtarra, Warning, TEXT("the entry folder that a failed bundle import had set aside was put back by another editor meanwhile: %s"), *Folder.Place);
			continue;
		}
		if (FPaths::DirectoryExists(Folder.Place) || !MoveFolder(Folder.Place, Folder.Trash))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("could not put back the entry folder that a failed bundle import had set aside: %s (it is in %s; the next start tries again)"),
				*Folder.Place, *Folder.Trash);
			bAll = false;
			continue;
		}
		Folder.bMoved = false;
		UE_LOG(LogOxtarra, Display, TEXT("put back the entry folder that a failed bundle import had set aside: %s"), *Folder.Place);
	}
	if (bAll)
	{
		RemoveMark();
	}
	return bAll;
}

void FZellvaneBundleSwap::Commit()
{
	bSettled = true;
	for (const FAside& Folder : Folders)
	{
		if (Folder.bOwnPlace)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("existing entry deleted before importing the bundle: %s"), *Folder.Place);
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("duplicate entry with the same id deleted: %s"), *Folder.Place);
		}
		UE_LOG(LogOxtarra, Display, TEXT("[background-delete] replaced entry kept recoverable until the 24 h sweep: %s -> %s"), *Folder.Place, *Folder.Trash);
	}
	RemoveMark();
}

bool FZellvaneBundleSwap::ParseMarkText(const FString& Text, FMarkText& Out)
{
	Out = FMarkText();
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid() || !Object->TryGetStringField(TEXT("incoming"), Out.Incoming))
	{
		return false;
	}
	// Older versions named no target.
	if (Object->HasField(TEXT("target")) && !Object->TryGetStringField(TEXT("target"), Out.Target))
	{
		return false;
	}
	const TArray<TSharedPtr<FJsonValue>>* Aside = nullptr;
	if (!Object->TryGetArrayField(TEXT("aside"), Aside))
	{
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Value : *Aside)
	{
		const TSharedPtr<FJsonObject>* Folder = nullptr;
		FString Place;
		FString Trash;
		if (!Value.IsValid() || !Value->TryGetObject(Folder) || !Folder->IsValid() || !(*Folder)->TryGetStringField(TEXT("place"), Place)
			|| !(*Folder)->TryGetStringField(TEXT("trash"), Trash))
		{
			return false;
		}
		Out.PlaceAndTrash.Add({Place, Trash});
	}
	return true;
}

bool FZellvaneBundleSwap::FindNamedFolders(const FString& LibraryRoot, TArray<FString>& OutFolders)
{
	if (LibraryRoot.IsEmpty())
	{
		return true;
	}
	const FString Folder = SwapRoot(FPaths::ConvertRelativePathToFull(LibraryRoot));
	TArray<FString> Marks;
	TArray<FString> Parts;
	FindSwapMarks(Folder, Marks, Parts);
	bool bAllRead = true;
	for (const FString& Name : Marks)
	{
		FString Text;
		FMarkText Mark;
		if (!FFileHelper::LoadFileToString(Text, *FPaths::Combine(Folder, Name)) || !ParseMarkText(Text, Mark))
		{
			// Gone meanwhile: settled, nothing of it to keep.
			bAllRead &= !FPaths::FileExists(FPaths::Combine(Folder, Name));
			continue;
		}
		OutFolders.Add(Mark.Incoming);
		for (const TPair<FString, FString>& Aside : Mark.PlaceAndTrash)
		{
			OutFolders.Add(FPaths::Combine(Folder, Aside.Value));
		}
	}
	return bAllRead;
}

int32 FZellvaneBundleSwap::SettleInterrupted(const FString& LibraryRoot)
{
	if (LibraryRoot.IsEmpty())
	{
		return 0;
	}
	const FString Root = FPaths::ConvertRelativePathToFull(LibraryRoot);
	const FString Folder = SwapRoot(Root);
	TArray<FString> Marks;
	TArray<FString> Parts;
	FindSwapMarks(Folder, Marks, Parts);
	// Cut off before it took its name: nothing had been set aside yet.
	for (const FString& Name : Parts)
	{
		FString Base;
		ZellvaneWorkMarker::FMarker Writer;
		ZellvaneWorkMarker::ParseMarkedName(Name, SwapMarkPartSuffix, Base, Writer);
		Writer.File = FPaths::Combine(Folder, Name);
		double Quiet = 0.0;
		if (ZellvaneWorkMarker::IsAbandoned(Writer, Root, &Quiet) && IFileManager::Get().Delete(*Writer.File, false, true, true))
		{
			WarnSettlingOtherMachinesSwap(Writer, Quiet);
			UE_LOG(LogOxtarra, Display, TEXT("[recover] removed the mark of a bundle import that was cut off as it was written (nothing had been set aside): %s"), *Writer.File);
		}
	}
	int32 PutBack = 0;
	for (const FString& Name : Marks)
	{
		FString Base;
		ZellvaneWorkMarker::FMarker Writer;
		ZellvaneWorkMarker::ParseMarkedName(Name, SwapMarkSuffix, Base, Writer);
		// Judged by its own file (and what its process keeps fresh in the library).
		const FString Path = FPaths::Combine(Folder, Name);
		Writer.File = Path;
		double Quiet = 0.0;
		if (!ZellvaneWorkMarker::IsAbandoned(Writer, Root, &Quiet))
		{
			UE_LOG(LogOxtarra, Log, TEXT("[recover] the swap of a bundle import still under way (%s) is left to it: %s"), *Writer.Process.Describe(), *Path);
			continue;
		}
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *Path))
		{
			if (FPaths::FileExists(Path))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] the mark of an interrupted bundle import could not be read; it is kept, with the folders it may name, and tried again at the next start: %s"),
					*Path);
			}
			continue;
		}
		FMarkText Mark;
		if (!ParseMarkText(Text, Mark))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] the mark of an interrupted bundle import is damaged, so what it set aside cannot be told; it is left as it is, and so are the folders in %s: %s"),
				*Folder, *Path);
			continue;
		}
		if (!IsTrustedMark(Mark, Root))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] the mark of an interrupted bundle import names folders its import could not have set aside; left as it is: %s"), *Path);
			continue;
		}
		WarnSettlingOtherMachinesSwap(Writer, Quiet);
		// The bundle took the entry's place once its unpacked folder moved there: the place then holds its record.
		// A mark of an older version names no place: the unpacked folder alone tells.
		const bool bCutShort = FPaths::DirectoryExists(Mark.Incoming) || (!Mark.Target.IsEmpty() && !HoldsRecord(Mark.Target));
		bool bSettled = true;
		if (bCutShort)
		{
			const TMap<FString, FString> LivesNow = WhereEntriesLiveNow(Root, Folder, Mark);
			for (int32 Index = Mark.PlaceAndTrash.Num() - 1; Index >= 0; --Index)
			{
				const FString& Place = Mark.PlaceAndTrash[Index].Key;
				const FString Trash = FPaths::Combine(Folder, Mark.PlaceAndTrash[Index].Value);
				if (!FPaths::DirectoryExists(Trash))
				{
					continue;
				}
				if (const FString* LivesAt = LivesNow.Find(Mark.PlaceAndTrash[Index].Value))
				{
					UE_LOG(LogOxtarra, Warning, TEXT("[recover] the entry folder that an interrupted bundle import had set aside is not put back to %s: its entry is in %s now. It stays in %s until the day-old sweep"),
						*Place, **LivesAt, *Trash);
					continue;
				}
				FString Why;
				const EBelongs Belongs = BelongsAt(Trash, Place, Why);
				if (Belongs != EBelongs::Yes)
				{
					// Another entry's folder goes nowhere by a name; one whose record does not read this time is tried again.
					UE_LOG(LogOxtarra, Warning, TEXT("[recover] the folder %s that an interrupted bundle import had set aside is not put back to %s: %s. It stays where it is%s"),
						*Trash, *Place, *Why, Belongs == EBelongs::Unknown ? *FString::Printf(TEXT(", and the mark %s with it, for the next start"), *Path) : TEXT(""));
					bSettled &= Belongs == EBelongs::No;
					continue;
				}
				const FString Twin = FindCaseTwinOnTheWay(Place);
				if (!Twin.IsEmpty())
				{
					UE_LOG(LogOxtarra, Warning, TEXT("[recover] the entry folder that an interrupted bundle import had set aside is not put back to %s: that would make a folder whose name differs only in case from %s. It stays in %s, and the mark %s with it, for the next start"),
						*Place, *Twin, *Trash, *Path);
					bSettled = false;
					continue;
				}
				if (FPaths::DirectoryExists(Place) || !MoveFolder(Place, Trash))
				{
					UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not put back the entry folder that an interrupted bundle import had set aside: %s (it stays in %s, and the mark %s with it, for the next start)"),
						*Place, *Trash, *Path);
					bSettled = false;
					continue;
				}
				++PutBack;
				UE_LOG(LogOxtarra, Display, TEXT("[recover] put back the entry folder that an interrupted bundle import had set aside: %s -> %s"), *Trash, *Place);
			}
		}
		else if (!Mark.PlaceAndTrash.IsEmpty())
		{
			UE_LOG(LogOxtarra, Display, TEXT("[recover] an interrupted bundle import had put the bundle in place; the folders it replaced stay under %s until the day-old sweep"),
				*Folder);
		}
		if (bSettled && IFileManager::Get().Delete(*Path, false, true, true))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[recover] removed the mark of an interrupted bundle import: %s"), *Path);
		}
	}
	return PutBack;
}
