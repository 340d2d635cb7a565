#include "ZellvaneWorkMarks.h"

#include "ZellvaneKeptFreshFiles.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLockMessages.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	// The work of this process in flight in one library: how much, the text its mark began with, and the entries of
	// each save whose folders are known (by the save's ticket), as "saving=<id> <folder in the library>" lines.
	struct FWorkHere
	{
		int32 Count = 0;
		FString BaseText;
		FString WrittenText;
		TMap<int32, TArray<FString>> Known;
	};

	// Library roots with work of this process in flight. Game thread.
	TMap<FString, FWorkHere>& WorkInFlightHere()
	{
		static TMap<FString, FWorkHere> Work;
		return Work;
	}

	// Whether Path, after its first From characters, is a plain relative path: no "\\", no empty, "." or ".." segment,
	// and no "/" at its end; what normalizing it would leave as it is.
	bool IsPlainPathBelow(const FString& Path, int32 From)
	{
		const int32 Len = Path.Len();
		if (From >= Len || Path[Len - 1] == TEXT('/'))
		{
			return false;
		}
		int32 SegmentStart = From;
		for (int32 Index = From; Index <= Len; ++Index)
		{
			const TCHAR C = Index < Len ? Path[Index] : TEXT('/');
			if (C == TEXT('\\'))
			{
				return false;
			}
			if (C == TEXT('/'))
			{
				const int32 SegmentLen = Index - SegmentStart;
				if (SegmentLen == 0 || (SegmentLen == 1 && Path[SegmentStart] == TEXT('.'))
					|| (SegmentLen == 2 && Path[SegmentStart] == TEXT('.') && Path[SegmentStart + 1] == TEXT('.')))
				{
					return false;
				}
				SegmentStart = Index + 1;
			}
		}
		return true;
	}

	// The lines that name the entries of one claim: when it named them ("claimed=<UTC time>", for the order of two
	// claims of one entry that see each other), then "saving=<id> <folder in the library>" each.
	TArray<FString> ClaimLines(const FString& Key, const FZellvaneLibraryLock::FWorkNames& Names)
	{
		TArray<FString> Lines;
		const bool bEachTimed = Names.ClaimedAtOf.Num() == Names.Ids.Num();
		if (!bEachTimed && !Names.ClaimedAt.IsEmpty())
		{
			Lines.Add(TEXT("claimed=") + Names.ClaimedAt);
		}
		const FString InLibrary = Key + TEXT("/");
		const int32 Count = FMath::Min(Names.Ids.Num(), Names.Folders.Num());
		Lines.Reserve(Lines.Num() + Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// A reader takes a "claimed=" line for every "saving=" line after it, up to the next one.
			if (bEachTimed && (Index == 0 || !Names.ClaimedAtOf[Index].Equals(Names.ClaimedAtOf[Index - 1], ESearchCase::CaseSensitive)))
			{
				Lines.Add(TEXT("claimed=") + Names.ClaimedAtOf[Index]);
			}
			// By its place in the library: another machine may reach the library by another path. A folder given as
			// a plain path in the library (the listed entries') is taken as it is.
			const FString& Given = Names.Folders[Index];
			FString Folder;
			if (Given.StartsWith(InLibrary, ESearchCase::CaseSensitive) && IsPlainPathBelow(Given, InLibrary.Len()))
			{
				Folder = Given.RightChop(InLibrary.Len());
			}
			else
			{
				Folder = FPaths::ConvertRelativePathToFull(Given);
				FPaths::NormalizeDirectoryName(Folder);
				if (Folder.StartsWith(InLibrary, ESearchCase::IgnoreCase))
				{
					Folder.RightChopInline(InLibrary.Len());
				}
			}
			const FString& Id = Names.Ids[Index];
			FString Line;
			Line.Reserve(8 + FMath::Max(Id.Len(), 1) + Folder.Len());
			Line += TEXT("saving=");
			Line += Id.IsEmpty() ? FString(TEXT("-")) : Id;
			Line += TEXT(" ");
			Line += Folder;
			Lines.Add(MoveTemp(Line));
		}
		return Lines;
	}

	// The mark's text: the items every save in flight has said so far, and their count once all of them have. A
	// reader that finds no "items=" line, or not as many "saving=" lines, knows that a save is in flight that may write
	// anywhere; the items listed are written into all the same (a second save planning never hides the first's).
	FString WorkMarkText(const FWorkHere& Work)
	{
		int32 Length = Work.BaseText.Len() + 16;
		for (const TPair<int32, TArray<FString>>& Save : Work.Known)
		{
			for (const FString& Line : Save.Value)
			{
				Length += Line.Len() + 1;
			}
		}
		FString Text;
		Text.Reserve(Length);
		Text += Work.BaseText;
		int32 Items = 0;
		for (const TPair<int32, TArray<FString>>& Save : Work.Known)
		{
			for (const FString& Line : Save.Value)
			{
				Text += Line;
				Text += TEXT("\n");
				Items += Line.StartsWith(TEXT("saving="), ESearchCase::CaseSensitive) ? 1 : 0;
			}
		}
		if (Work.Known.Num() == Work.Count)
		{
			Text += FString::Printf(TEXT("items=%d\n"), Items);
		}
		return Text;
	}

	FString WorkFolderOf(const FString& Root) { return FPaths::Combine(Root, TEXT("_library.busy")); }

	FString OwnWorkFile(const FString& Root)
	{
		return FPaths::Combine(WorkFolderOf(Root), FZellvaneProcessMark::Current().ToName());
	}

	// Whose a mark is that an older version named "<host>-<pid>", its host made safe for a path: this machine's when
	// the name says so, else another machine's that cannot be told.
	bool ReadEarlierWorkMarkName(const FString& Name, FZellvaneProcessMark& Out)
	{
		FString Host;
		FString Pid;
		if (!Name.Split(TEXT("-"), &Host, &Pid, ESearchCase::CaseSensitive, ESearchDir::FromEnd) || Host.IsEmpty() || Pid.IsEmpty() || !Pid.IsNumeric()
			|| Pid.Contains(TEXT(".")) || Pid.Contains(TEXT("-")))
		{
			return false;
		}
		Out = FZellvaneProcessMark();
		Out.ProcessId = (uint32)FCString::Strtoui64(*Pid, nullptr, 10);
		const bool bOwn = Host.Equals(ZellvanePaths::SanitizePathSegment(FPlatformProcess::ComputerName()), ESearchCase::IgnoreCase);
		Out.Host = bOwn ? FString(FPlatformProcess::ComputerName()) : Host;
		Out.bHostFolded = !bOwn;
		return Out.ProcessId != 0;
	}

	constexpr int32 WorkMarkRewriteAttempts = 3;

	// Writes the mark of this process's work in the library again when what it says changed; a rewrite that fails is
	// tried again. False when the mark does not say it: it still says what it said before, or, when a rewrite failed
	// part way, any part of either text (still this process's, until a whole write settles it). A mark another
	// editor broke is not made again: the saves find it gone before they write.
	bool RewriteWorkMark(const FString& Key)
	{
		FWorkHere* Work = WorkInFlightHere().Find(Key);
		if (!Work || Work->Count <= 0)
		{
			return true;
		}
		const FString Text = WorkMarkText(*Work);
		if (Text.Equals(Work->WrittenText, ESearchCase::CaseSensitive))
		{
			return true;
		}
		const FString Own = OwnWorkFile(Key);
		for (int32 Attempt = 0; Attempt < WorkMarkRewriteAttempts; ++Attempt)
		{
			if (FZellvaneMarkRefresher::Rewrite(Own, Text))
			{
				Work->WrittenText = Text;
				return true;
			}
			if (FZellvaneMarkRefresher::Check(Own) == FZellvaneMarkRefresher::EHeldState::TakenAway)
			{
				break;
			}
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] could not write the mark of this editor's saves again: %s"), *Own);
		return false;
	}
}

namespace
{
	// What one file of the marks' folder is, as a look that changes nothing finds it.
	enum class EMarkSeen : uint8
	{
		// Not a mark, nor anything this system writes there.
		Other,
		// This process's own mark.
		Own,
		// Another process's work in flight, whose mark says whose it is.
		Running,
		// A mark that cannot be read yet, whose file is young: work in flight as far as anyone can tell.
		Unread,
		// A mark that cannot be read and has not been written for the stale limit.
		UnreadLeft,
		// The mark of a process that ended, or of another machine that stopped refreshing it.
		LeftBehind,
		// The probe of the file system's clock that a look at a mark writes beside it for a moment, of a process that
		// is no longer at work there.
		ProbeLeft
	};

	struct FMarkSeen
	{
		EMarkSeen State = EMarkSeen::Other;
		FString Path;
		FZellvaneProcessMark Worker;
		FString Text;
		double QuietSeconds = 0.0;
	};

	FMarkSeen LookAtWorkMark(const FString& Root, const FString& Folder, const FString& File)
	{
		FMarkSeen Seen;
		Seen.Path = FPaths::Combine(Folder, File);
		// This process's own mark is known by its name: a look never reads it (a batch's names many entries), nor asks
		// the disk about it.
		if (FZellvaneProcessMark::FromName(File, Seen.Worker) && Seen.Worker.IsCurrentProcess())
		{
			Seen.State = EMarkSeen::Own;
			return Seen;
		}
		// Only regular files are opened: a pipe or a device put there would hold the reader up for good.
		if (!IFileManager::Get().FileExists(*Seen.Path))
		{
			Seen.Worker = FZellvaneProcessMark();
			return Seen;
		}
		if (File.EndsWith(TEXT(".tmp"), ESearchCase::CaseSensitive))
		{
			FString Base;
			ZellvaneWorkMarker::FMarker Probe;
			if (ZellvaneWorkMarker::ParseMarkedName(File, TEXT(".tmp"), Base, Probe))
			{
				Probe.File = Seen.Path;
				Seen.Worker = Probe.Process;
				if (ZellvaneWorkMarker::IsAbandoned(Probe, Root, &Seen.QuietSeconds))
				{
					Seen.State = EMarkSeen::ProbeLeft;
				}
			}
			return Seen;
		}
		if ((!FFileHelper::LoadFileToString(Seen.Text, *Seen.Path) || !FZellvaneProcessMark::FromText(Seen.Text, Seen.Worker))
			&& !FZellvaneProcessMark::FromName(File, Seen.Worker) && !ReadEarlierWorkMarkName(File, Seen.Worker))
		{
			// Neither its text (being written, or held open by its writer) nor its name says whose it is: a save in
			// flight while the file is young.
			Seen.Text.Reset();
			const bool bKnownAge = FZellvaneProcessMark::QuietSeconds(Seen.Path, Folder, Seen.QuietSeconds);
			Seen.State = bKnownAge && Seen.QuietSeconds > FZellvaneMarkRefresher::AbandonedAfterSeconds ? EMarkSeen::UnreadLeft : EMarkSeen::Unread;
			return Seen;
		}
		if (Seen.Worker.IsCurrentProcess())
		{
			Seen.State = EMarkSeen::Own;
			return Seen;
		}
		Seen.State = Seen.Worker.IsLeftBehind(Seen.Path, &Seen.QuietSeconds) ? EMarkSeen::LeftBehind : EMarkSeen::Running;
		return Seen;
	}

	TArray<FMarkSeen> LookAtWorkMarks(const FString& Root)
	{
		TArray<FMarkSeen> Seen;
		const FString Folder = WorkFolderOf(Root);
		// A folder that is not there lists nothing.
		TArray<FString> Files;
		IFileManager::Get().FindFiles(Files, *FPaths::Combine(Folder, TEXT("*")), true, false);
		for (const FString& File : Files)
		{
			Seen.Add(LookAtWorkMark(Root, Folder, File));
		}
		return Seen;
	}

	// One entry that a mark of work in flight names: its id (empty for "-") and its folder as the mark says it and as a
	// full path in this library.
	struct FNamedItem
	{
		FString Id;
		FString Relative;
		FString Folder;
		// When the claim that named it did, as its mark says (empty: a mark that does not say).
		FString ClaimedAt;
	};

	// The entries a mark names in its "saving=<id> <folder>" lines. False when the mark does not say which entries
	// its work writes into (no "items=" line, a count that disagrees, or a line that cannot be read): the work then
	// counts for every entry, and the entries read are written into all the same.
	bool ReadNamedItems(const FString& Key, const FString& Text, TArray<FNamedItem>& OutItems)
	{
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines);
		int32 ItemLines = 0;
		FString ClaimedAt;
		for (const FString& Line : Lines)
		{
			if (Line.StartsWith(TEXT("claimed="), ESearchCase::CaseSensitive))
			{
				ClaimedAt = Line.RightChop(8);
				continue;
			}
			if (!Line.StartsWith(TEXT("saving="), ESearchCase::CaseSensitive))
			{
				continue;
			}
			++ItemLines;
			FNamedItem Item;
			Item.ClaimedAt = ClaimedAt;
			if (!Line.RightChop(7).Split(TEXT(" "), &Item.Id, &Item.Relative))
			{
				continue;
			}
			Item.Folder = FPaths::IsRelative(Item.Relative) ? FPaths::Combine(Key, Item.Relative) : Item.Relative;
			FPaths::NormalizeDirectoryName(Item.Folder);
			if (Item.Id == TEXT("-"))
			{
				Item.Id.Reset();
			}
			OutItems.Add(MoveTemp(Item));
		}
		const FString Count = FZellvaneProcessMark::ReadField(Text, TEXT("items"));
		return !Count.IsEmpty() && Count.IsNumeric() && FCString::Atoi(*Count) == ItemLines && ItemLines == OutItems.Num();
	}
}

namespace ZellvaneWorkMarks
{
	FString FindOthersWorkInFlight(const FString& Root, TArray<FOthersWork>* OutRunning)
	{
		FString Running;
		for (const FMarkSeen& Seen : LookAtWorkMarks(Root))
		{
			if (Seen.State == EMarkSeen::Unread)
			{
				Running = FString::Printf(TEXT("Another editor is saving into this library (its mark %s cannot be read yet): try again when it has finished."), *Seen.Path)
					+ FString::Printf(TEXT(" If no editor is working on this library, delete that file to clear it; it also clears by itself once it has not been written for %d minutes."),
						ZellvaneLockMessages::WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
				if (OutRunning)
				{
					OutRunning->Add(FOthersWork{FZellvaneProcessMark(), FString(), Seen.Path, Running});
				}
			}
			else if (Seen.State == EMarkSeen::Running)
			{
				Running = FString::Printf(TEXT("Another editor is saving into this library (%s, since %s): try again when it has finished."), *Seen.Worker.Describe(),
							  *ZellvaneLockMessages::SinceOf(Seen.Text))
					+ ZellvaneLockMessages::HowToClear(Seen.Path, Seen.Worker);
				if (OutRunning)
				{
					OutRunning->Add(FOthersWork{Seen.Worker, Seen.Text, Seen.Path, FString()});
				}
			}
		}
		return Running;
	}

	void SettleLeftWork(const FString& Root)
	{
		for (const FMarkSeen& Seen : LookAtWorkMarks(Root))
		{
			switch (Seen.State)
			{
			case EMarkSeen::UnreadLeft:
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed a mark of a save that cannot be read and has not been written for %d minutes: %s"),
					ZellvaneLockMessages::WholeMinutes(Seen.QuietSeconds), *Seen.Path);
				break;
			case EMarkSeen::LeftBehind:
				if (Seen.Worker.IsOfThisHost())
				{
					UE_LOG(LogOxtarra, Log, TEXT("[lock] removed the mark of a save whose process is no longer running (%s): %s"), *Seen.Worker.Describe(), *Seen.Path);
				}
				else
				{
					UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed the mark of a save of another machine that has not refreshed it for %d minutes (%s, since %s): %s"),
						ZellvaneLockMessages::WholeMinutes(Seen.QuietSeconds), *Seen.Worker.Describe(), *ZellvaneLockMessages::SinceOf(Seen.Text), *Seen.Path);
				}
				break;
			case EMarkSeen::ProbeLeft:
				UE_LOG(LogOxtarra, Log, TEXT("[lock] removed a probe of the file system's clock that an editor no longer at work left (%s): %s"), *Seen.Worker.Describe(),
					*Seen.Path);
				break;
			default:
				continue;
			}
			IFileManager::Get().Delete(*Seen.Path, false, true, true);
		}
	}
}

void ZellvaneKeptFreshFiles::ForEach(const FString& LibraryRoot, TFunctionRef<void(const FString& File, const FZellvaneProcessMark& Writer)> Visit)
{
	FZellvaneProcessMark Holder;
	FString Text;
	const FString Lock = FZellvaneLibraryLock::LockFilePath(LibraryRoot);
	// Only regular files are opened: a pipe or a device put there would hold the reader up for good.
	if (IFileManager::Get().FileExists(*Lock) && FFileHelper::LoadFileToString(Text, *Lock) && FZellvaneProcessMark::FromText(Text, Holder))
	{
		Visit(Lock, Holder);
	}
	const FString Marks = WorkFolderOf(LibraryRoot);
	if (FPaths::DirectoryExists(Marks))
	{
		IFileManager::Get().IterateDirectory(*Marks, [&Visit](const TCHAR* Path, bool bIsDirectory) {
			FZellvaneProcessMark Writer;
			FString MarkText;
			if (!bIsDirectory
				&& (FZellvaneProcessMark::FromName(FPaths::GetCleanFilename(Path), Writer)
					|| (IFileManager::Get().FileExists(Path) && FFileHelper::LoadFileToString(MarkText, Path) && FZellvaneProcessMark::FromText(MarkText, Writer))))
			{
				Visit(Path, Writer);
			}
			return true;
		});
	}
}

FString FZellvaneLibraryLock::WorkMarksFolder(const FString& LibraryRoot)
{
	return WorkFolderOf(LibraryRoot);
}

bool FZellvaneLibraryLock::BeginWork(const FString& LibraryRoot, FString& OutMessage, bool* bOutNotMarked, const FWorkNames* Names)
{
	OutMessage.Reset();
	if (bOutNotMarked)
	{
		*bOutNotMarked = false;
	}
	if (LibraryRoot.IsEmpty())
	{
		return true;
	}
	const FString Key = LibraryKey(LibraryRoot);
	if (IsHeldHere(Key))
	{
		OutMessage = TEXT("This editor is reorganising this library. Saving waits until it has finished: try again in a moment.");
		return false;
	}
	FWorkHere& Work = WorkInFlightHere().FindOrAdd(Key);
	bool bRewritten = true;
	if (Work.Count++ == 0)
	{
		const FString Own = OwnWorkFile(Key);
		const FString Text = FZellvaneProcessMark::Current().ToText() + FString::Printf(TEXT("since=%s\n"), *ZellvanePaths::UtcNowString());
		Work.BaseText = Text;
		Work.Known.Reset();
		if (Names)
		{
			// Named in the mark's first write: a work of a few entries costs one write to begin and one removal.
			Work.Known.Add(Names->Ticket, ClaimLines(Key, *Names));
		}
		const FString Written = WorkMarkText(Work);
		Work.WrittenText = Written;
		if (!FFileHelper::SaveStringToFile(Written, *Own, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			WorkInFlightHere().Remove(Key);
			OutMessage = ZellvaneLockMessages::WorkNotMarkedMessage(Key);
			if (bOutNotMarked)
			{
				*bOutNotMarked = true;
			}
			return false;
		}
		FZellvaneMarkRefresher::Hold(Own, Written);
	}
	else
	{
		if (Names)
		{
			Work.Known.Add(Names->Ticket, ClaimLines(Key, *Names));
		}
		bRewritten = RewriteWorkMark(Key);
	}
	if (!bRewritten)
	{
		// The mark still names only the entries of the saves before this one: this save would go unprotected.
		if (Names)
		{
			Work.Known.Remove(Names->Ticket);
		}
		--Work.Count;
		OutMessage = FString::Printf(TEXT("Saving was not started: the mark of this editor's saves (%s) could not be written again to cover it, so other ")
									 TEXT("editors would not know which entries it writes into. Try again in a moment."),
			*OwnWorkFile(Key));
		if (bOutNotMarked)
		{
			*bOutNotMarked = true;
		}
		return false;
	}
	if (IsHeldByAnother(Key, OutMessage))
	{
		if (Names)
		{
			ForgetWorkItems(Key, Names->Ticket);
		}
		EndWork(Key);
		return false;
	}
	return true;
}

void FZellvaneLibraryLock::EndWork(const FString& LibraryRoot)
{
	if (LibraryRoot.IsEmpty())
	{
		return;
	}
	const FString Key = LibraryKey(LibraryRoot);
	FWorkHere* Work = WorkInFlightHere().Find(Key);
	if (!Work)
	{
		return;
	}
	if (--Work->Count > 0)
	{
		RewriteWorkMark(Key);
		return;
	}
	WorkInFlightHere().Remove(Key);
	// A mark another editor broke and replaced is not this process's to remove.
	FZellvaneMarkRefresher::ReleaseAndRemove(OwnWorkFile(Key));
}

bool FZellvaneLibraryLock::NoteWorkItems(const FString& LibraryRoot, const FWorkNames& Names)
{
	if (LibraryRoot.IsEmpty())
	{
		return true;
	}
	const FString Key = LibraryKey(LibraryRoot);
	FWorkHere* Work = WorkInFlightHere().Find(Key);
	if (!Work)
	{
		return false;
	}
	Work->Known.Add(Names.Ticket, ClaimLines(Key, Names));
	return RewriteWorkMark(Key);
}

void FZellvaneLibraryLock::ForgetWorkItems(const FString& LibraryRoot, int32 Ticket)
{
	if (FWorkHere* Work = LibraryRoot.IsEmpty() ? nullptr : WorkInFlightHere().Find(LibraryKey(LibraryRoot)))
	{
		// Written again by EndWork when other saves go on; the mark goes with the last one.
		Work->Known.Remove(Ticket);
	}
}

bool FZellvaneLibraryLock::IsClaimedBefore(const FString& ClaimedAt, const FString& MarkName, const FString& OtherClaimedAt, const FString& OtherMarkName)
{
	// A claim whose mark does not say when it named its entries came first: it may have looked and gone on already.
	if (OtherClaimedAt.IsEmpty() || ClaimedAt.IsEmpty())
	{
		return false;
	}
	const int32 ByTime = ClaimedAt.Compare(OtherClaimedAt, ESearchCase::CaseSensitive);
	return ByTime != 0 ? ByTime < 0 : MarkName.Compare(OtherMarkName, ESearchCase::CaseSensitive) < 0;
}

bool FZellvaneLibraryLock::IsEntrySavedByAnother(const FString& LibraryRoot, const FString& Folder, const FString& Id, FString& OutMessage,
	bool bUnnamedCounts, const FString& MineClaimedAt)
{
	OutMessage = FindEntriesSavedByAnother(LibraryRoot, {FEntryAsked{Id, Folder}}, bUnnamedCounts, MineClaimedAt)[0];
	return !OutMessage.IsEmpty();
}

TArray<FString> FZellvaneLibraryLock::FindEntriesSavedByAnother(const FString& LibraryRoot, const TArray<FEntryAsked>& Asked, bool bUnnamedCounts,
	const FString& MineClaimedAt, bool* OutPending)
{
	if (OutPending)
	{
		*OutPending = false;
	}
	TArray<FString> Found;
	Found.SetNum(Asked.Num());
	if (LibraryRoot.IsEmpty() || Asked.IsEmpty())
	{
		return Found;
	}
	const FString Key = LibraryKey(LibraryRoot);
	TArray<ZellvaneWorkMarks::FOthersWork> Running;
	ZellvaneWorkMarks::FindOthersWorkInFlight(Key, &Running);
	if (Running.IsEmpty())
	{
		return Found;
	}
	TArray<FString> Within;
	for (const FEntryAsked& Entry : Asked)
	{
		FString Folder = Entry.Folder.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(Entry.Folder);
		FPaths::NormalizeDirectoryName(Folder);
		Within.Add(MoveTemp(Folder));
	}
	const FString MineName = FZellvaneProcessMark::Current().ToName();
	for (const ZellvaneWorkMarks::FOthersWork& Save : Running)
	{
		if (!Save.Unread.IsEmpty())
		{
			for (FString& Message : Found)
			{
				Message = Message.IsEmpty() ? Save.Unread : Message;
			}
			continue;
		}
		const FString Since = ZellvaneLockMessages::SinceOf(Save.Text);
		TArray<FNamedItem> Items;
		// A mark that does not name all it writes into still writes into those it names.
		if (!ReadNamedItems(Key, Save.Text, Items) && bUnnamedCounts)
		{
			const FString Message = FString::Printf(TEXT("Another editor is saving into this library (%s, a save whose mark does not say into which entries, since %s). ")
														TEXT("Entries are not deleted, renamed or moved until it has finished: try again in a moment."),
										*Save.Worker.Describe(), *Since)
				+ ZellvaneLockMessages::HowToClear(Save.Path, Save.Worker);
			for (FString& Each : Found)
			{
				Each = Each.IsEmpty() ? Message : Each;
			}
			continue;
		}
		const FString OtherName = FPaths::GetCleanFilename(Save.Path);
		for (const FNamedItem& Item : Items)
		{
			// Two claims of the entry that see each other: the one that named it first goes on, the other stops here.
			if (IsClaimedBefore(MineClaimedAt, MineName, Item.ClaimedAt, OtherName))
			{
				continue;
			}
			for (int32 Index = 0; Index < Asked.Num(); ++Index)
			{
				const bool bSameEntry = !Asked[Index].Id.IsEmpty() && Item.Id.Equals(Asked[Index].Id, ESearchCase::IgnoreCase);
				const bool bInFolder = !Within[Index].IsEmpty()
					&& (Item.Folder.Equals(Within[Index], ESearchCase::IgnoreCase) || Item.Folder.StartsWith(Within[Index] + TEXT("/"), ESearchCase::IgnoreCase));
				if (Found[Index].IsEmpty() && (bSameEntry || bInFolder))
				{
					if (OutPending && Item.ClaimedAt.IsEmpty() && !MineClaimedAt.IsEmpty())
					{
						*OutPending = true;
					}
					Found[Index] = FString::Printf(TEXT("Another editor is saving into this entry's folder (%s, saving %s, since %s). The entry is left as it is ")
													   TEXT("until that save has finished: try again in a moment."),
									   *Save.Worker.Describe(), *Item.Relative, *Since)
						+ ZellvaneLockMessages::HowToClear(Save.Path, Save.Worker);
				}
			}
		}
	}
	return Found;
}

FZellvaneMarkRefresher::EHeldState FZellvaneLibraryLock::CheckWorkMark(const FString& LibraryRoot, FString& OutMessage)
{
	OutMessage.Reset();
	if (LibraryRoot.IsEmpty())
	{
		return FZellvaneMarkRefresher::EHeldState::Kept;
	}
	const FString Key = LibraryKey(LibraryRoot);
	if (!WorkInFlightHere().Contains(Key))
	{
		return FZellvaneMarkRefresher::EHeldState::NotHeld;
	}
	return CheckWorkMarkFile(OwnWorkFile(Key), OutMessage);
}

FZellvaneMarkRefresher::EHeldState FZellvaneLibraryLock::CheckWorkMarkFile(const FString& MarkFile, FString& OutMessage, double* OutSecondsSinceRewritten)
{
	OutMessage.Reset();
	double Since = 0.0;
	FZellvaneMarkRefresher::EHeldState State = FZellvaneMarkRefresher::Check(MarkFile, &Since);
	if (OutSecondsSinceRewritten)
	{
		*OutSecondsSinceRewritten = Since;
	}
	if (State == FZellvaneMarkRefresher::EHeldState::NotHeld)
	{
		// Work in flight here whose mark is not held: nothing shows that it is this process's.
		State = FZellvaneMarkRefresher::EHeldState::Unreadable;
	}
	if (State != FZellvaneMarkRefresher::EHeldState::Kept)
	{
		OutMessage = ZellvaneLockMessages::LostHoldMessage(State, TEXT("the mark of this editor's saves"), MarkFile, Since);
	}
	return State;
}

TArray<FZellvaneLibraryLock::FWorkItemElsewhere> FZellvaneLibraryLock::FindWorkItemsElsewhere(const FString& LibraryRoot)
{
	TArray<FWorkItemElsewhere> Found;
	if (LibraryRoot.IsEmpty())
	{
		return Found;
	}
	const FString Key = LibraryKey(LibraryRoot);
	TArray<ZellvaneWorkMarks::FOthersWork> Running;
	ZellvaneWorkMarks::FindOthersWorkInFlight(Key, &Running);
	for (const ZellvaneWorkMarks::FOthersWork& Work : Running)
	{
		if (!Work.Unread.IsEmpty())
		{
			Found.Add(FWorkItemElsewhere{FString(), FString(), Work.Unread});
			continue;
		}
		const FString Who = FString::Printf(TEXT("%s, since %s"), *Work.Worker.Describe(), *ZellvaneLockMessages::SinceOf(Work.Text));
		TArray<FNamedItem> Items;
		const bool bNamesAll = ReadNamedItems(Key, Work.Text, Items);
		for (const FNamedItem& Item : Items)
		{
			Found.Add(FWorkItemElsewhere{Item.Id, Item.Folder, Who});
		}
		if (!bNamesAll)
		{
			Found.Add(FWorkItemElsewhere{FString(), FString(), Who + TEXT(", whose mark does not say into which entries")});
		}
	}
	return Found;
}
