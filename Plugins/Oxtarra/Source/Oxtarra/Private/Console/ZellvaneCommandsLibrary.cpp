/*
 * Implements the console commands that manage libraries, entries and tags, store one setting and
 * open the browser panel. Handlers that take a path, a tag or a name pass their words through
 * JoinQuotedArguments before they read them by position. Library work goes to the FZellvaneManager
 * singleton, and the handlers here mostly check input and write the outcome to LogOxtarra. Opening
 * the panel is the one command that may finish later: it leaves a ticker behind that waits for the
 * panel and then selects an entry.
 */
#include "ZellvaneCommands.h"

#include "SZellvaneBrowser.h"
#include "Zellvane.h"
#include "ZellvaneLog.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "Containers/Ticker.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

namespace
{
	// The console's count of one name per entry; keys ignore case as FString keys do.
	TPair<int32, int32> CountDuplicateNames(const TArray<FZellvaneEntryPtr>& List)
	{
		TMap<FString, int32> Counter;
		for (const FZellvaneEntryPtr& Entry : List)
		{
			if (Entry.IsValid())
			{
				// FindOrAdd starts a new name at zero, so the first entry with it brings the count
				// to 1. Null entries are skipped and never count as duplicates.
				++Counter.FindOrAdd(Entry->DisplayName);
			}
		}
		int32 Names = 0;
		int32 Extra = 0;
		for (const TPair<FString, int32>& Pair : Counter)
		{
			if (Pair.Value > 1)
			{
				++Names;
				// One entry may keep the name, the others are extra: entries called Rock, rock,
				// ROCK and Tree give Rock a count of 3 and Tree 1, so the result is {1, 2}.
				Extra += Pair.Value - 1;
			}
		}
		return {Names, Extra};
	}

	// Shared ending of the tag commands. Count is what the manager call returned, and zero is
	// logged too, so a command that changed nothing still answers.
	void LogUpdated(const TCHAR* Command, int32 Count)
	{
		UE_LOG(LogOxtarra, Display, TEXT("%s: %d entr(ies) updated"), Command, Count);
	}

	void OpenPanelIfLoaded()
	{
		if (FModuleManager::Get().IsModuleLoaded(TEXT("Oxtarra")))
		{
			FZellvaneModule::OpenPanel();
		}
	}

	// Waits without a limit: the command may run before the editor has any window to dock the panel into.
	bool SelectWhenPanelExists(float DeltaTime, FString Fragment)
	{
		// The panel is held only weakly, so each tick has to pin it again. Fragment is bound to
		// the delegate by value and outlives the command's argument array.
		const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
		if (!Panel.IsValid())
		{
			// True keeps the ticker registered for another try, false removes it. Once the panel
			// exists there is exactly one selection attempt, whether or not an entry matches.
			return true;
		}
		Panel->SelectEntryByName(Fragment);
		return false;
	}

	// A tag is any word, also one that begins with "-"; only a word too many is unknown.
	ZellvaneCommands::FZellvaneKnownWords TagWords(int32 Count)
	{
		ZellvaneCommands::FZellvaneKnownWords Known;
		Known.MaxValues = Count;
		Known.bValuesMayBeginWithDash = true;
		return Known;
	}
}

namespace ZellvaneCommands
{
	void HandleAddLibrary(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.AddLibrary <folder path>"));
			return;
		}
		// The path is made absolute and normalised before its last part becomes the proposed name:
		// D:/Libs/Rocks/ is added as Rocks.
		FString Path = FPaths::ConvertRelativePathToFull(Args[0]);
		FPaths::NormalizeDirectoryName(Path);
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// The returned name, not the proposed one, is used from here on to switch libraries and to
		// report.
		const FString Name = Manager.AddLibrary(FPaths::GetCleanFilename(Path), Path);
		const bool bSwitched = Manager.SetActiveLibrary(Name);
		Manager.EnsureLibraryLayout();
		UE_LOG(LogOxtarra, Display, TEXT("AddLibrary: \"%s\" -> %s (switched=%d, total %d)"), *Name, *Path, bSwitched ? 1 : 0, Manager.GetLibraries().Num());
	}

	void HandleListLibraries(const TArray<FString>& Args)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const TArray<FZellvaneSettings::FZellvaneLocation> Libraries = Manager.GetLibraries();
		const FString Active = Manager.GetActiveLibraryName();
		UE_LOG(LogOxtarra, Display, TEXT("ListLibraries: %d library(ies), active = %s"), Libraries.Num(), *Active);
		for (const FZellvaneSettings::FZellvaneLocation& Library : Libraries)
		{
			// Names are compared without case, and the marker is a star or a blank of the same
			// width so that the lines stay aligned.
			const TCHAR* Marker = Library.Name.Equals(Active, ESearchCase::IgnoreCase) ? TEXT("*") : TEXT(" ");
			UE_LOG(LogOxtarra, Display, TEXT("  %s %s -> %s"), Marker, *Library.Name, *Library.Path);
		}
	}

	void HandleCountEntries(const TArray<FString>& Args)
	{
		const TArray<FZellvaneEntryPtr>& List = FZellvaneManager::Get().GetEntries();
		// The entry total comes from List.Num() and includes null entries, while the duplicate
		// figures leave them out.
		const TPair<int32, int32> Duplicates = CountDuplicateNames(List);
		UE_LOG(LogOxtarra, Display, TEXT("[count] entries=%d  duplicate-names=%d (extra entries=%d)"), List.Num(), Duplicates.Key, Duplicates.Value);
	}

	void LogEntryCount(const FString& Label)
	{
		const TArray<FZellvaneEntryPtr>& List = FZellvaneManager::Get().GetEntries();
		const TPair<int32, int32> Duplicates = CountDuplicateNames(List);
		UE_LOG(LogOxtarra, Display, TEXT("[count] %s: entries=%d duplicate-names=%d extra=%d"), *Label, List.Num(), Duplicates.Key, Duplicates.Value);
	}

	// Gives each listed entry one outcome, in a fixed order: updated elsewhere, written elsewhere,
	// or checked for missing files. The first two must come first, or a half-replaced entry would
	// be reported as incomplete. Work items that matched no listed entry follow, then the summary
	// and the folders outside the list.
	void HandleVerifyLibrary()
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// Taken as a copy, so the loop does not depend on the manager's own array while it calls
		// the manager for each entry.
		const TArray<FZellvaneEntryPtr> List = Manager.GetEntries();
		UE_LOG(LogOxtarra, Display, TEXT("==== library integrity check (%d entries) ===="), List.Num());
		int32 Incomplete = 0;
		int32 MissingTotal = 0;
		// An entry that another editor, here or on another machine, is updating may hold old and new files side by
		// side until it ends: it is neither complete nor broken.
		TMap<FString, ZellvaneRecovery::FUpdateElsewhere> Elsewhere;
		for (ZellvaneRecovery::FUpdateElsewhere& Update : ZellvaneRecovery::FindUpdatesElsewhere(Manager.GetLibraryRoot()))
		{
			// Keyed by entry id for one look-up per entry; a second update with the same id would
			// replace the first.
			Elsewhere.Add(Update.EntryId, MoveTemp(Update));
		}
		// And those another editor writes into now (a save, a bundle import), by its mark in the library; a bundle's
		// swap may have the entry's folder set aside, so that it is not listed meanwhile.
		const TArray<FZellvaneLibraryLock::FWorkItemElsewhere> InFlight = FZellvaneLibraryLock::FindWorkItemsElsewhere(Manager.GetLibraryRoot());
		TSet<FString> InFlightSeen;
		// Returns a pointer into InFlight, so that array must not change while the result is used.
		// Empty ids and folders are excluded before comparing, because an item that names nothing
		// must not match an entry.
		const auto FindInFlight = [&InFlight](const FZellvaneEntry& Entry) {
			return InFlight.FindByPredicate([&Entry](const FZellvaneLibraryLock::FWorkItemElsewhere& Item) {
				return (!Item.Id.IsEmpty() && Item.Id.Equals(Entry.Id, ESearchCase::IgnoreCase))
					|| (!Item.Folder.IsEmpty() && FPaths::IsSamePath(Item.Folder, Entry.EntryFolder));
			});
		};
		int32 BeingChanged = 0;
		for (const FZellvaneEntryPtr& Entry : List)
		{
			// A null entry yields nullptr here and in the next test, then is dropped by the
			// IsValid check before VerifyEntryFiles. All dereferences therefore see a valid entry.
			if (const ZellvaneRecovery::FUpdateElsewhere* Update = Entry.IsValid() ? Elsewhere.Find(Entry->Id) : nullptr)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("  BEING CHANGED  \"%s\": %s"), *Entry->DisplayName, *Update->Describe());
				++BeingChanged;
				continue;
			}
			if (const FZellvaneLibraryLock::FWorkItemElsewhere* Writing = Entry.IsValid() ? FindInFlight(*Entry) : nullptr)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("  BEING CHANGED  \"%s\": another editor is writing it now (%s)"), *Entry->DisplayName, *Writing->Describe);
				// The key is the id, or the folder when there is no id. The loop over InFlight
				// below must build it the same way, or it would report this entry a second time.
				InFlightSeen.Add(Writing->Id.IsEmpty() ? Writing->Folder : Writing->Id);
				++BeingChanged;
				continue;
			}
			TArray<FString> Missing;
			if (!Entry.IsValid() || Manager.VerifyEntryFiles(*Entry, Missing) == 0)
			{
				continue;
			}
			UE_LOG(LogOxtarra, Warning, TEXT("  INCOMPLETE  \"%s\": missing %d of %d file(s)"), *Entry->DisplayName, Missing.Num(), Entry->Files.Num());
			for (const FString& Item : Missing)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("      - %s"), *Item);
			}
			++Incomplete;
			MissingTotal += Missing.Num();
		}
		bool bUnsaid = false;
		for (const FZellvaneLibraryLock::FWorkItemElsewhere& Item : InFlight)
		{
			// An item with neither id nor folder cannot be counted as an entry, but bUnsaid still
			// holds back the ALL COMPLETE line.
			if (Item.Id.IsEmpty() && Item.Folder.IsEmpty())
			{
				UE_LOG(LogOxtarra, Warning, TEXT("  BEING CHANGED  entries not named: %s"), *Item.Describe);
				bUnsaid = true;
			}
			else if (!InFlightSeen.Contains(Item.Id.IsEmpty() ? Item.Folder : Item.Id))
			{
				// Recorded at once, so that a second item with the same key is not reported or
				// counted again.
				InFlightSeen.Add(Item.Id.IsEmpty() ? Item.Folder : Item.Id);
				UE_LOG(LogOxtarra, Warning, TEXT("  BEING CHANGED  %s (%s): not listed while another editor writes it (%s)"), *FPaths::GetCleanFilename(Item.Folder),
					*Item.Id, *Item.Describe);
				++BeingChanged;
			}
		}
		if (Incomplete > 0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("  %d of %d entries incomplete, %d file(s) missing in total"), Incomplete, List.Num(), MissingTotal);
		}
		if (BeingChanged > 0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("  %d of %d entries being changed by another editor: not checked; check again once that has ended"), BeingChanged, List.Num());
		}
		if (Incomplete == 0 && BeingChanged == 0 && !bUnsaid)
		{
			UE_LOG(LogOxtarra, Display, TEXT("  ALL COMPLETE - every entry has all its files"));
		}
		// Folders the library does not list and leaves alone: the user decides what they are.
		TArray<FString> Unreadable;
		// One call delivers both lists: the returned folders and, through the pointer, the
		// unreadable records that the next loop prints.
		for (const FString& Folder : Manager.FindFoldersThatAreNotEntries(&Unreadable))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("  not an entry  %s (files without entry.json, left as they are)"), *Folder);
		}
		// A record that cannot be read leaves its entry out of the list above: say so rather than let it vanish.
		for (const FString& Record : Unreadable)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("  UNREADABLE  %s (this entry is not listed: its record cannot be read; the folder is left as it is)"), *Record);
		}
	}

	void HandleAutoTagLibrary(const TArray<FString>& Args)
	{
		LogUpdated(TEXT("Oxtarra.AutoTagLibrary"), FZellvaneManager::Get().AutoTagLibrary());
	}

	void HandleClearAutoTags(const TArray<FString>& Args)
	{
		LogUpdated(TEXT("Oxtarra.ClearAutoTags"), FZellvaneManager::Get().ClearAutoTags());
	}

	void HandleRebuildAutoTags(const TArray<FString>& Args)
	{
		LogUpdated(TEXT("Oxtarra.RebuildAutoTags"), FZellvaneManager::Get().RebuildAutoTags());
	}

	void HandleDeleteTag(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.DeleteTag <tag>"));
			return;
		}
		// Runs before the manager is called, so a surplus word ends the command with no tag
		// touched.
		if (!CheckKnownWords(TEXT("Oxtarra.DeleteTag"), Args, TagWords(1), TEXT("usage: Oxtarra.DeleteTag <tag>")))
		{
			return;
		}
		LogUpdated(TEXT("Oxtarra.DeleteTag"), FZellvaneManager::Get().DeleteTag(Args[0]));
	}

	void HandleRenameTag(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		// Too few words stop here and too many at CheckKnownWords, so RenameTag is reached with
		// exactly two.
		if (Args.Num() < 2)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.RenameTag <old> <new>"));
			return;
		}
		if (!CheckKnownWords(TEXT("Oxtarra.RenameTag"), Args, TagWords(2), TEXT("usage: Oxtarra.RenameTag <old> <new>")))
		{
			return;
		}
		LogUpdated(TEXT("Oxtarra.RenameTag"), FZellvaneManager::Get().RenameTag(Args[0], Args[1]));
	}

	void HandleSetPromptMissingDependencies(const TArray<FString>& Args)
	{
		if (Args.Num() < 1)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.SetPromptMissingDependencies <0|1>"));
			return;
		}
		// The manager loads the settings when it starts: saving before that would write the defaults over the file.
		FZellvaneManager::Get();
		FZellvaneSettings& Settings = FZellvaneSettings::Get();
		// Atoi decides: any non-zero number turns the prompt on, while 0 or text that does not
		// start with a number turns it off.
		Settings.PromptMissingDependencies = FCString::Atoi(*Args[0]) != 0;
		Settings.Save();
		UE_LOG(LogOxtarra, Display, TEXT("PromptMissingDependencies = %d (saved to settings.json)"), Settings.PromptMissingDependencies ? 1 : 0);
	}

	void HandleOpenPanel(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		OpenPanelIfLoaded();
		if (Args.Num() >= 1 && !Args[0].IsEmpty())
		{
			// Queued even if the panel is already open, so the selection comes on a later tick,
			// about a quarter of a second on. The handle is not kept because the ticker ends
			// itself.
			FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&SelectWhenPanelExists, Args[0]), 0.25f);
		}
	}
}
