#include "ZellvaneWorkMarks.h"

#include "ZellvaneKeptFreshFiles.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLockMessages.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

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

	// The mark's text: its items once every save in flight has said them. A reader that finds no "items=" line, or
	// not as many "saving=" lines, knows only that a save is in flight.
	FString WorkMarkText(const FWorkHere& Work)
	{
		if (Work.Known.Num() != Work.Count)
		{
			return Work.BaseText;
		}
		FString Text = Work.BaseText;
		int32 Items = 0;
		for (const TPair<int32, TArray<FString>>& Save : Work.Known)
		{
			for (const FString& Line : Save.Value)
			{
				Text += Line + TEXT("\n");
				++Items;
			}
		}
		return Text + FString::Printf(TEXT("items=%d\n"), Items);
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

	// Writes the mark of this process's work in the library again when what it says changed.
	void RewriteWorkMark(const FString& Key)
	{
		FWorkHere* Work = WorkInFlightHere().Find(Key);
		if (!Work || Work->Count <= 0)
		{
			return;
		}
		const FString Text = WorkMarkText(*Work);
		if (Text.Equals(Work->WrittenText, ESearchCase::CaseSensitive))
		{
			return;
		}
		// A mark another editor broke is not made again: the save finds it gone before it writes its records.
		if (FZellvaneMarkRefresher::Rewrite(OwnWorkFile(Key), Text))
		{
			Work->WrittenText = Text;
		}
	}
}

namespace ZellvaneWorkMarks
{
	FString FindOthersWorkInFlight(const FString& Root, TArray<FOthersWork>* OutRunning)
	{
		const FString Folder = WorkFolderOf(Root);
		if (!FPaths::DirectoryExists(Folder))
		{
			return FString();
		}
		TArray<FString> Files;
		IFileManager::Get().FindFiles(Files, *FPaths::Combine(Folder, TEXT("*")), true, false);
		FString Running;
		for (const FString& File : Files)
		{
			// Not a mark: what a look at another machine's mark writes beside it for a moment.
			if (File.EndsWith(TEXT(".tmp"), ESearchCase::CaseSensitive))
			{
				continue;
			}
			const FString Path = FPaths::Combine(Folder, File);
			FString Text;
			FZellvaneProcessMark Worker;
			if ((!FFileHelper::LoadFileToString(Text, *Path) || !FZellvaneProcessMark::FromText(Text, Worker))
				&& !FZellvaneProcessMark::FromName(File, Worker) && !ReadEarlierWorkMarkName(File, Worker))
			{
				// Neither its text (being written, or held open by its writer) nor its name says whose it is: a save
				// in flight while the file is young.
				double QuietSeconds = 0.0;
				if (!FZellvaneProcessMark::QuietSeconds(Path, Folder, QuietSeconds) || QuietSeconds <= FZellvaneMarkRefresher::AbandonedAfterSeconds)
				{
					Running = FString::Printf(TEXT("Another editor is saving into this library (its mark %s cannot be read yet): try again when it has finished."), *Path)
						+ FString::Printf(TEXT(" If no editor is working on this library, delete that file to clear it; it also clears by itself once it has not been written for %d minutes."),
							ZellvaneLockMessages::WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
					if (OutRunning)
					{
						OutRunning->Add(FOthersWork{FZellvaneProcessMark(), FString(), Path, Running});
					}
					continue;
				}
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed a mark of a save that cannot be read and has not been written for %d minutes: %s"),
					ZellvaneLockMessages::WholeMinutes(QuietSeconds), *Path);
				IFileManager::Get().Delete(*Path, false, true, true);
				continue;
			}
			if (Worker.IsCurrentProcess())
			{
				continue;
			}
			double QuietSeconds = 0.0;
			if (!Worker.IsLeftBehind(Path, &QuietSeconds))
			{
				Running = FString::Printf(TEXT("Another editor is saving into this library (%s, since %s): try again when it has finished."), *Worker.Describe(),
					*FZellvaneProcessMark::ReadField(Text, TEXT("since")))
					+ ZellvaneLockMessages::HowToClear(Path, Worker);
				if (OutRunning)
				{
					OutRunning->Add(FOthersWork{Worker, Text, Path, FString()});
				}
				continue;
			}
			if (Worker.IsOfThisHost())
			{
				UE_LOG(LogOxtarra, Log, TEXT("[lock] removed the mark of a save whose process is no longer running (%s): %s"), *Worker.Describe(), *Path);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed the mark of a save of another machine that has not refreshed it for %d minutes (%s, since %s): %s"),
					ZellvaneLockMessages::WholeMinutes(QuietSeconds), *Worker.Describe(), *FZellvaneProcessMark::ReadField(Text, TEXT("since")), *Path);
			}
			IFileManager::Get().Delete(*Path, false, true, true);
		}
		return Running;
	}
}

void ZellvaneKeptFreshFiles::ForEach(const FString& LibraryRoot, TFunctionRef<void(const FString& File, const FZellvaneProcessMark& Writer)> Visit)
{
	FZellvaneProcessMark Holder;
	FString Text;
	const FString Lock = FZellvaneLibraryLock::LockFilePath(LibraryRoot);
	if (FFileHelper::LoadFileToString(Text, *Lock) && FZellvaneProcessMark::FromText(Text, Holder))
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
					|| (FFileHelper::LoadFileToString(MarkText, Path) && FZellvaneProcessMark::FromText(MarkText, Writer))))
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

bool FZellvaneLibraryLock::BeginWork(const FString& LibraryRoot, FString& OutMessage, bool* bOutNotMarked)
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
	if (Work.Count++ == 0)
	{
		const FString Own = OwnWorkFile(Key);
		const FString Text = FZellvaneProcessMark::Current().ToText() + FString::Printf(TEXT("since=%s\n"), *ZellvanePaths::UtcNowString());
		Work.BaseText = Text;
		Work.WrittenText = Text;
		Work.Known.Reset();
		if (!FFileHelper::SaveStringToFile(Text, *Own, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			WorkInFlightHere().Remove(Key);
			OutMessage = ZellvaneLockMessages::WorkNotMarkedMessage(Key);
			if (bOutNotMarked)
			{
				*bOutNotMarked = true;
			}
			return false;
		}
		FZellvaneMarkRefresher::Hold(Own);
	}
	else
	{
		// One more save that has yet to say its folders.
		RewriteWorkMark(Key);
	}
	if (IsHeldByAnother(Key, OutMessage))
	{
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
	const FString Own = OwnWorkFile(Key);
	// A mark another editor broke and replaced is not this process's to remove.
	const bool bTakenAway = FZellvaneMarkRefresher::Check(Own) == FZellvaneMarkRefresher::EHeldState::TakenAway;
	FZellvaneMarkRefresher::Release(Own);
	if (!bTakenAway)
	{
		IFileManager::Get().Delete(*Own, false, true, true);
	}
}

void FZellvaneLibraryLock::NoteWorkItems(const FString& LibraryRoot, int32 Ticket, const TArray<FString>& Ids, const TArray<FString>& Folders)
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
	TArray<FString>& Lines = Work->Known.Add(Ticket);
	for (int32 Index = 0; Index < FMath::Min(Ids.Num(), Folders.Num()); ++Index)
	{
		FString Folder = FPaths::ConvertRelativePathToFull(Folders[Index]);
		FPaths::NormalizeDirectoryName(Folder);
		// By its place in the library: another machine may reach the library by another path.
		if (Folder.StartsWith(Key + TEXT("/"), ESearchCase::IgnoreCase))
		{
			Folder.RightChopInline(Key.Len() + 1);
		}
		Lines.Add(FString::Printf(TEXT("saving=%s %s"), Ids[Index].IsEmpty() ? TEXT("-") : *Ids[Index], *Folder));
	}
	RewriteWorkMark(Key);
}

void FZellvaneLibraryLock::ForgetWorkItems(const FString& LibraryRoot, int32 Ticket)
{
	if (FWorkHere* Work = LibraryRoot.IsEmpty() ? nullptr : WorkInFlightHere().Find(LibraryKey(LibraryRoot)))
	{
		// Written again by EndWork when other saves go on; the mark goes with the last one.
		Work->Known.Remove(Ticket);
	}
}

bool FZellvaneLibraryLock::IsEntrySavedByAnother(const FString& LibraryRoot, const FString& Folder, const FString& Id, FString& OutMessage)
{
	OutMessage.Reset();
	if (LibraryRoot.IsEmpty())
	{
		return false;
	}
	const FString Key = LibraryKey(LibraryRoot);
	TArray<ZellvaneWorkMarks::FOthersWork> Running;
	ZellvaneWorkMarks::FindOthersWorkInFlight(Key, &Running);
	FString Within = Folder.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(Folder);
	FPaths::NormalizeDirectoryName(Within);
	for (const ZellvaneWorkMarks::FOthersWork& Save : Running)
	{
		if (!Save.Unread.IsEmpty())
		{
			OutMessage = Save.Unread;
			return true;
		}
		const FString Since = FZellvaneProcessMark::ReadField(Save.Text, TEXT("since"));
		TArray<FString> Lines;
		Save.Text.ParseIntoArrayLines(Lines);
		TArray<FString> Items;
		for (const FString& Line : Lines)
		{
			if (Line.StartsWith(TEXT("saving="), ESearchCase::CaseSensitive))
			{
				Items.Add(Line.RightChop(7));
			}
		}
		const FString Count = FZellvaneProcessMark::ReadField(Save.Text, TEXT("items"));
		if (Count.IsEmpty() || !Count.IsNumeric() || FCString::Atoi(*Count) != Items.Num())
		{
			OutMessage = FString::Printf(TEXT("Another editor is saving into this library (%s, a save whose mark does not say into which entries, since %s). ")
										 TEXT("Entries are not deleted, renamed or moved until it has finished: try again in a moment."),
							 *Save.Worker.Describe(), *Since)
				+ ZellvaneLockMessages::HowToClear(Save.Path, Save.Worker);
			return true;
		}
		for (const FString& Item : Items)
		{
			FString ItemId;
			FString Relative;
			if (!Item.Split(TEXT(" "), &ItemId, &Relative))
			{
				continue;
			}
			FString Saving = FPaths::IsRelative(Relative) ? FPaths::Combine(Key, Relative) : Relative;
			FPaths::NormalizeDirectoryName(Saving);
			const bool bSameEntry = !Id.IsEmpty() && ItemId.Equals(Id, ESearchCase::IgnoreCase);
			const bool bInFolder = !Within.IsEmpty() && (Saving.Equals(Within, ESearchCase::IgnoreCase) || Saving.StartsWith(Within + TEXT("/"), ESearchCase::IgnoreCase));
			if (bSameEntry || bInFolder)
			{
				OutMessage = FString::Printf(TEXT("Another editor is saving into this entry's folder (%s, saving %s, since %s). The entry is left as it is ")
											 TEXT("until that save has finished: try again in a moment."),
								 *Save.Worker.Describe(), *Relative, *Since)
					+ ZellvaneLockMessages::HowToClear(Save.Path, Save.Worker);
				return true;
			}
		}
	}
	return false;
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
	const FString Path = OwnWorkFile(Key);
	double Since = 0.0;
	const FZellvaneMarkRefresher::EHeldState State = FZellvaneMarkRefresher::Check(Path, &Since);
	if (State != FZellvaneMarkRefresher::EHeldState::Kept)
	{
		OutMessage = ZellvaneLockMessages::LostHoldMessage(State, TEXT("the mark of this editor's saves"), Path, Since);
	}
	return State;
}
