#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneImportJournal.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <string>

// A journal of an import into this project, as the start finds it after its editor is gone: what the start removes is
// only a temporary of that very process inside the project, or a file the journal says the import placed there, still
// of the size it gave it; it writes nothing and touches nothing outside the project. The input may name the sandbox's
// folders and the writer's mark through the placeholders ${PROJECT}, ${OUTSIDE} and ${MARK}, so that the fuzzer
// reaches past the checks of a path.
namespace
{
	// No process has this id, so the writer is a process of this machine that has ended.
	constexpr uint32 JournalWriterId = 2147483647;

	FString JournalWriterMark()
	{
		return ZellvaneWorkMarker::MarkedName(TEXT("x"), TEXT(""), FPlatformProcess::ComputerName(), JournalWriterId, 0).RightChop(1);
	}

	void ReplaceAll(std::string& Text, const std::string& From, const std::string& To)
	{
		for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
		{
			Text.replace(At, From.size(), To);
		}
	}

	// The project's files and a few outside it: a half-placed package, a whole one, a user's file, temporaries of the
	// writer and of a process that runs (this one), a file beside the journals.
	void LayOutJournalFixture(const FString& Content, const FString& Outside, const FString& Journals, const FString& Mark)
	{
		const FString Live = ZellvaneWorkMarker::MarkedName(TEXT("x"), TEXT("")).RightChop(1);
		const TPair<FString, FString> Files[] = {
			{FPaths::Combine(Content, TEXT("Props/Chair.uasset")), TEXT("library")},
			{FPaths::Combine(Content, TEXT("Props/Table.uasset")), TEXT("library")},
			{FPaths::Combine(Content, TEXT("Props/Table.uexp")), TEXT("library")},
			{FPaths::Combine(Content, TEXT("Props/User.uasset")), TEXT("the user's")},
			{FPaths::Combine(Content, TEXT("Props/Chair.ubulk")) + Mark + TEXT(".copytmp"), TEXT("part")},
			{FPaths::Combine(Content, TEXT("Props/Other.uasset")) + Live + TEXT(".copytmp"), TEXT("another's")},
			{FPaths::Combine(Journals, TEXT("notes.txt")), TEXT("the user's")},
			{FPaths::Combine(Outside, TEXT("Props/Chair.uasset")), TEXT("library")},
			{FPaths::Combine(Outside, TEXT("Props/Chair.ubulk")) + Mark + TEXT(".copytmp"), TEXT("part")},
		};
		for (const TPair<FString, FString>& File : Files)
		{
			const std::string Bytes = TCHAR_TO_UTF8(*File.Value);
			OxtarraFuzz::WriteInput(File.Key, reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
		}
	}

	OxtarraFuzz::FFileSizes FilesOf(const FString& Project, const FString& Outside)
	{
		OxtarraFuzz::FFileSizes Files = OxtarraFuzz::ListFiles(Project);
		Files.Append(OxtarraFuzz::ListFiles(Outside));
		return Files;
	}

	bool IsWritersTemporary(const FString& File)
	{
		FString Target;
		ZellvaneWorkMarker::FMarker Copier;
		return ZellvaneWorkMarker::ParseMarkedName(FPaths::GetCleanFilename(File), TEXT(".copytmp"), Target, Copier) && Copier.Process.ProcessId == JournalWriterId;
	}

	// The files the journal says its import placed, with their sizes, read as the writer writes its lines: each ends
	// in "\n", and "placed=<size> <path>" names the file at that path exactly as it stands, of that size exactly as
	// written. A path in another spelling than the writer's (a "\\" for a "/", a "." step, a separator at its end, a
	// carriage return) names no file, whatever file system call would make of it.
	TArray<FString> PlacedByJournal(const FString& JournalPath)
	{
		TArray<FString> Placed;
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *JournalPath))
		{
			return Placed;
		}
		TArray<FString> Lines;
		Text.ParseIntoArray(Lines, TEXT("\n"), true);
		for (const FString& Line : Lines)
		{
			FString Size;
			FString Path;
			if (Line.StartsWith(TEXT("placed="), ESearchCase::CaseSensitive) && Line.RightChop(7).Split(TEXT(" "), &Size, &Path)
				&& FString::Printf(TEXT("%lld"), (long long)FCString::Atoi64(*Size)).Equals(Size, ESearchCase::CaseSensitive))
			{
				Placed.Add(Path + TEXT("|") + Size);
			}
		}
		return Placed;
	}
}

OXTARRA_FUZZ_TARGET(ImportJournal)
{
	const OxtarraFuzz::FSandbox& Sandbox = OxtarraFuzz::GetSandbox();
	const FString Project = FPaths::ConvertRelativePathToFull(Sandbox.ProjectDir);
	const FString Content = FPaths::Combine(Project, TEXT("Content"));
	const FString Journals = FZellvaneImportJournal::GetFolder();
	const FString Outside = OxtarraFuzz::FreshFolder(TEXT("ImportJournal"));
	OxtarraFuzz::EmptyFolder(Content);
	OxtarraFuzz::EmptyFolder(Journals);
	const FString Mark = JournalWriterMark();
	LayOutJournalFixture(Content, Outside, Journals, Mark);

	std::string Text(reinterpret_cast<const char*>(Data), Size);
	ReplaceAll(Text, "${PROJECT}", TCHAR_TO_UTF8(*Project));
	ReplaceAll(Text, "${OUTSIDE}", TCHAR_TO_UTF8(*Outside));
	ReplaceAll(Text, "${MARK}", TCHAR_TO_UTF8(*Mark));
	const FString JournalPath = FPaths::Combine(Journals, TEXT("0123456789ABCDEF0123456789ABCDEF") + Mark + TEXT(".journal"));
	if (!OxtarraFuzz::WriteInput(JournalPath, reinterpret_cast<const uint8_t*>(Text.data()), Text.size()))
	{
		return 0;
	}
	const OxtarraFuzz::FFileSizes Before = FilesOf(Project, Outside);
	const TArray<FString> Placed = PlacedByJournal(JournalPath);
	FZellvaneImportJournal::SettleAbandoned();
	const OxtarraFuzz::FFileSizes After = FilesOf(Project, Outside);

	for (const TPair<FString, int64>& File : After)
	{
		const int64* Was = Before.Find(File.Key);
		OxtarraFuzz::Check(Was != nullptr, "the start made a file", File.Key);
		OxtarraFuzz::Check(*Was == File.Value, "the start changed a file", File.Key);
	}
	for (const TPair<FString, int64>& File : Before)
	{
		if (After.Contains(File.Key) || File.Key == JournalPath)
		{
			continue;
		}
		OxtarraFuzz::Check(OxtarraFuzz::IsBelow(File.Key, Project), "the start removed a file outside the project", File.Key);
		const FString AsPlaced = File.Key + FString::Printf(TEXT("|%lld"), (long long)File.Value);
		OxtarraFuzz::Check(IsWritersTemporary(File.Key) || Placed.ContainsByPredicate([&AsPlaced](const FString& Named) { return Named.Equals(AsPlaced, ESearchCase::CaseSensitive); }), "the start removed a file that is neither the writer's temporary nor placed by it",
			File.Key);
	}
	return 0;
}
