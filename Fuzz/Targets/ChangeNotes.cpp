#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneChangeNotes.h"
#include "ZellvaneWorkMarker.h"

#include "Misc/Paths.h"

// Another editor's notes of what it changed in a library, as every editor on that library reads them: in one look,
// and in two looks with the file cut anywhere in between (a line the first look finds unfinished is ended by the
// second). Both ways give the same notes, every record they name is an "entry.json" below the library's "Assets",
// and a look after the last finds nothing more.
namespace
{
	bool IsNamedRecordInLibrary(const FString& Path, const FString& Root)
	{
		return OxtarraFuzz::IsBelow(Path, FPaths::Combine(Root, TEXT("Assets"))) && FPaths::GetCleanFilename(Path) == TEXT("entry.json");
	}

	void Append(FZellvaneOtherEditorsNotes& Into, const FZellvaneOtherEditorsNotes& Notes)
	{
		Into.Records.Append(Notes.Records);
		Into.IndexWrites.Append(Notes.IndexWrites);
	}
}

OXTARRA_FUZZ_TARGET(ChangeNotes)
{
	const FString Root = OxtarraFuzz::FreshFolder(TEXT("ChangeNotes"));
	const FString Notes = FPaths::Combine(ZellvaneChangeNotes::FolderOf(Root),
		ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("fuzz-host"), 4242, 5260000000));
	if (!OxtarraFuzz::WriteInput(Notes, Data, Size))
	{
		return 0;
	}
	FZellvaneChangeNotesReader Whole;
	Whole.Start(Root);
	const FZellvaneOtherEditorsNotes Once = Whole.ReadNew();
	for (const TPair<FString, FString>& Record : Once.Records)
	{
		OxtarraFuzz::Check(IsNamedRecordInLibrary(Record.Value, Root), "a note names a path that is no record of the library", Record.Value);
	}
	for (const TPair<int64, FDateTime>& Write : Once.IndexWrites)
	{
		OxtarraFuzz::Check(Write.Key >= 0 && Write.Value.GetTicks() >= 0, "a noted index write has a negative size or time");
	}
	OxtarraFuzz::Check(Whole.ReadNew().Records.IsEmpty(), "notes read once are read again");

	const size_t Cut = Size > 0 ? (size_t)Data[Size - 1] * 7919 % (Size + 1) : 0;
	FZellvaneChangeNotesReader Pieces;
	Pieces.Start(Root);
	FZellvaneOtherEditorsNotes InTwo;
	if (!OxtarraFuzz::WriteInput(Notes, Data, Cut))
	{
		return 0;
	}
	Append(InTwo, Pieces.ReadNew());
	if (!OxtarraFuzz::WriteInput(Notes, Data, Size))
	{
		return 0;
	}
	Append(InTwo, Pieces.ReadNew());
	OxtarraFuzz::Check(InTwo.Records == Once.Records && InTwo.IndexWrites == Once.IndexWrites, "notes read in two looks differ from one look",
		FString::Printf(TEXT("cut at %d of %d"), (int32)Cut, (int32)Size));
	OxtarraFuzz::Check(Pieces.ReadNew().Records.IsEmpty(), "a later look finds notes again");
	return 0;
}
