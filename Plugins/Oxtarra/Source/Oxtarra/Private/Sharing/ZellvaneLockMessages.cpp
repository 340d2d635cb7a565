/*
 * Builds the sentences shown or logged when a library's lock or a save's mark stands in the way or
 * stops counting. The functions keep no state: they take a mark's text, its parsed holder or a
 * state found by the refresher, and return text. The lock-held refusal joins a description of the
 * holder with the hint on clearing the file by hand. Two of the refusals first look at the disk,
 * because what stands at the path decides the advice. Time limits come from the refresher's
 * constants, so the wording follows them when they change.
 */
#include "ZellvaneLockMessages.h"

#include "ZellvaneLibraryLock.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace ZellvaneLockMessages
{
	// Rounds down: 119 seconds give 1 minute, 600 give 10.
	int32 WholeMinutes(double Seconds) { return (int32)(Seconds / 60.0); }

	FString SinceOf(const FString& Text)
	{
		const FString Since = FZellvaneProcessMark::ReadField(Text, TEXT("since"));
		return Since.IsEmpty() ? FString(TEXT("a time it does not record")) : Since;
	}

	FString DescribeLockHolder(const FString& Text, const FZellvaneProcessMark& Holder)
	{
		const FString Operation = FZellvaneProcessMark::ReadField(Text, TEXT("operation"));
		return FString::Printf(TEXT("%s, %s, since %s"), *Holder.Describe(), Operation.IsEmpty() ? TEXT("an operation it does not name") : *Operation, *SinceOf(Text));
	}

	// Unreadable and TakenAway have their own text; any other state, Kept and NotHeld included,
	// gets the "not fresh" one, so callers must pass a lost state. Only that last text uses
	// SecondsSinceRewritten.
	FString LostHoldMessage(FZellvaneMarkRefresher::EHeldState State, const TCHAR* What, const FString& Path, double SecondsSinceRewritten)
	{
		if (State == FZellvaneMarkRefresher::EHeldState::Unreadable)
		{
			return FString::Printf(TEXT("this editor cannot read %s (%s) back, so it cannot show that it is still its own"), What, *Path);
		}
		if (State == FZellvaneMarkRefresher::EHeldState::TakenAway)
		{
			return FString::Printf(TEXT("%s (%s) is no longer this editor's: another editor took it for left behind and broke it (this machine may have ")
								   TEXT("been asleep, or this editor held up, for more than %d minutes)"),
				What, *Path, WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
		}
		// The maximum keeps the figure from falling below the limit of 300 seconds: 450 seconds
		// give 7 minutes, 299 would give 4 but are shown as 5.
		return FString::Printf(TEXT("this editor could not keep %s (%s) fresh for %d minutes, so an editor on another machine may take it for left behind"),
			What, *Path, FMath::Max(WholeMinutes(SecondsSinceRewritten), WholeMinutes(FZellvaneMarkRefresher::UnsafeAfterSeconds)));
	}

	FString HowToClear(const FString& File, const FZellvaneProcessMark& Holder)
	{
		FString Hint = FString::Printf(TEXT(" If that editor is no longer working on this library (for example its machine crashed), delete %s to clear it."), *File);
		// For a holder on this machine IsLeftBehind asks whether the process runs, not how old the
		// file is, so no waiting time is promised.
		if (!Holder.IsOfThisHost())
		{
			Hint += FString::Printf(TEXT(" It also clears by itself once its machine has not refreshed it for %d minutes."),
				WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
		}
		return Hint;
	}

	FString LockHeldMessage(const FString& Path, const FString& Text, const FZellvaneProcessMark& Holder)
	{
		return FString::Printf(TEXT("Another editor is reorganising this library (%s). Saving and editing entries waits until it has finished: try again in a moment."),
				   *DescribeLockHolder(Text, Holder))
			+ HowToClear(Path, Holder);
	}

	// False for a missing path, a plain file and an empty folder; a subfolder alone is enough for
	// true.
	bool IsFolderWithFiles(const FString& Path)
	{
		bool bHoldsAny = false;
		if (IFileManager::Get().DirectoryExists(*Path))
		{
			IFileManager::Get().IterateDirectory(*Path, [&bHoldsAny](const TCHAR*, bool) {
				bHoldsAny = true;
				// Returning false ends the listing at the first entry, which already settles the
				// answer.
				return false;
			});
		}
		return bHoldsAny;
	}

	FString LockUnreadableMessage(const FString& Path)
	{
		if (IsFolderWithFiles(Path))
		{
			return FString::Printf(TEXT("The library's lock file cannot be read: a folder that holds files stands in its place (%s). No editor removes it: ")
								   TEXT("move it out of the library and try again."),
				*Path);
		}
		return FString::Printf(TEXT("The library's lock file cannot be read: %s. If no other editor is working on this library, delete that file and try again. ")
							   TEXT("It also clears by itself once it has not been written for %d minutes."),
			*Path, WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
	}

	FString WorkNotMarkedMessage(const FString& Root)
	{
		const FString Folder = FZellvaneLibraryLock::WorkMarksFolder(Root);
		// True only for a file, so a marks folder that exists as it should falls through to the
		// general message.
		if (FPaths::FileExists(Folder))
		{
			return FString::Printf(TEXT("Saving was not started: the library keeps the marks of saves in flight in the folder %s, and a file of that name ")
								   TEXT("stands there. Move that file away and try again."),
				*Folder);
		}
		return FString::Printf(TEXT("Saving was not started: its mark could not be written in %s, so another editor could move the folders it writes ")
							   TEXT("into. Check that the library can be written and try again."),
			*Folder);
	}
}
