/*
 * Moves assets between the project, the library and zip files on console command. The handlers
 * turn their words into a package, a library entry or a zip path, hand the work to the manager and
 * log the outcome; the upgrade command takes the whole library instead. Some operations finish
 * within the call, while others report later through a callback. The background bundle import
 * marks its work on the game thread, unpacks on a pool thread and returns to the game thread,
 * where FinishBundleImport commits the result.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Async/Async.h"
#include "AssetRegistry/AssetData.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneCommands"

namespace
{
	// The first entry in the manager's order whose name holds the fragment, ignoring case.
	FZellvaneEntryPtr FindEntryByFragment(const FString& Fragment)
	{
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (Entry.IsValid() && Entry->DisplayName.Contains(Fragment, ESearchCase::IgnoreCase))
			{
				return Entry;
			}
		}
		return nullptr;
	}

	const TCHAR* OkOrFailed(bool bOk)
	{
		return bOk ? TEXT("ok") : TEXT("FAILED");
	}

	// Shared start of the commands that take a name fragment: their usage and no-match lines.
	FZellvaneEntryPtr EntryFromWords(const TArray<FString>& Words, const TCHAR* Command, const TCHAR* Usage)
	{
		const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("%s: usage: %s"), Command, Usage);
			return nullptr;
		}
		// No rescan happens here, unlike in HandleExportZip: with an empty entry list the lookup
		// ends in the no-match line.
		FZellvaneEntryPtr Entry = FindEntryByFragment(Args[0]);
		if (!Entry.IsValid())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("%s: no library entry matches \"%s\""), Command, *Args[0]);
		}
		return Entry;
	}

	// Last step of the background import, run on the game thread because the commit changes the
	// library. Prepared and Error are owned here, moved in from the worker.
	void FinishBundleImport(FZellvaneManager::FZellvanePreparedBundle Prepared, bool bPrepared, FString Error)
	{
		FString Name;
		FString Version;
		// After a failed unpacking the commit below is never reached, so the mark set by
		// BeginZipBundleWork is ended here. Error then still holds the worker's reason.
		if (!bPrepared)
		{
			FZellvaneManager::EndZipBundleWork(Prepared);
		}
		// bPrepared is tested first, so an incomplete bundle is not committed. If the commit
		// itself fails, it reports through the same Error and falls to the warning below.
		if (bPrepared && FZellvaneManager::Get().CommitZipBundle(Prepared, Name, Version, Error))
		{
			UE_LOG(LogOxtarra, Display, TEXT("ImportBundleAsync: ok, \"%s\" (version %s)"), *Name, *Version);
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("ImportBundleAsync: failed - %s"), *Error);
	}
}

namespace ZellvaneCommands
{
	void HandleExport(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Usage: Oxtarra.Export <package path>   e.g. Oxtarra.Export /Game/Props/Chair/SM_Chair"));
			return;
		}
		const TArray<FAssetData> Assets = FindPackageAssets(Args[0]);
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.Export: no asset found for \"%s\""), *Args[0]);
			return;
		}
		UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.Export: exporting %s (%d asset(s) matched)"), *Args[0], Assets.Num());
		FZellvaneManager::Get().SaveAssetsAndNotify(Assets);
	}

	void HandleExportZip(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ExportZip: usage: Oxtarra.ExportZip <part of the library asset name> [output.zip]"));
			return;
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// The list can still be empty when no scan has run, so the library is read once before the
		// name lookup.
		if (Manager.GetEntries().IsEmpty())
		{
			Manager.RefreshLibrary();
		}
		const FZellvaneEntryPtr Entry = FindEntryByFragment(Args[0]);
		if (!Entry.IsValid())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ExportZip: no library entry matches \"%s\""), *Args[0]);
			return;
		}
		// A path given as the second argument is used as it stands. Otherwise the zip goes into
		// ZellvaneShares under the project's Saved folder, and the display name passes through
		// SanitizePathSegment because it becomes a file name.
		const FString Output = Args.Num() > 1 && !Args[1].IsEmpty() ? Args[1]
			: FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneShares"), ZellvanePaths::SanitizePathSegment(Entry->DisplayName) + TEXT(".zip"));
		FString Error;
		if (Manager.ExportEntryToZip(*Entry, Output, Error))
		{
			UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.ExportZip: \"%s\" -> %s "), *Entry->DisplayName, *Output);
			ZellvaneNotify::Success(FText::Format(LOCTEXT("ZipExportedFmt", "已打包 {0} 到 {1}"), FText::FromString(Entry->DisplayName), FText::FromString(Output)), 5.0f);
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ExportZip: failed - %s"), *Error);
		ZellvaneNotify::Error(FText::Format(LOCTEXT("ZipFailedFmt", "打包 {0} 失败: {1}"), FText::FromString(Entry->DisplayName), FText::FromString(Error)), 12.0f);
	}

	void HandleImport(const TArray<FString>& Words)
	{
		const FZellvaneEntryPtr Entry = EntryFromWords(Words, TEXT("Oxtarra.Import"), TEXT("Oxtarra.Import <part of the library asset name>"));
		if (!Entry.IsValid())
		{
			return;
		}
		TArray<FAssetData> Assets;
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const bool bOk = Manager.CopyEntryIntoProjectFolder(*Entry, Assets, true);
		// Refusal is a kind of failure, so it is asked about only when the copy failed, and
		// straight away, since the manager's answer concerns its latest copy. Success logs ok, a
		// refused copy REFUSED, any other failure FAILED.
		const TCHAR* Outcome = !bOk && Manager.WasLastProjectCopyRefused() ? TEXT("REFUSED") : OkOrFailed(bOk);
		UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.Import: \"%s\" -> %s, %d asset(s)"), *Entry->DisplayName, Outcome, Assets.Num());
	}

	void HandleImportAsync(const TArray<FString>& Words)
	{
		const FZellvaneEntryPtr Entry = EntryFromWords(Words, TEXT("Oxtarra.ImportAsync"), TEXT("Oxtarra.ImportAsync <part of the library asset name>"));
		if (!Entry.IsValid())
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.ImportAsync: importing \"%s\" ..."), *Entry->DisplayName);
		const FZellvaneImportOptions Options = FZellvaneManager::MakeImportOptionsFromSettings();
		// The callback may run after this function has returned, so it carries its own copy of the
		// name instead of using Entry.
		FZellvaneManager::Get().ImportEntryAsync(*Entry, Options, [Name = Entry->DisplayName](bool bOk, bool bCancelled, int32 Count)
		{
			UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.ImportAsync: \"%s\" -> %s (cancelled=%d, %d asset(s))"), *Name, OkOrFailed(bOk), bCancelled ? 1 : 0, Count);
		});
	}

	void HandleImportBundle(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.ImportBundle <path to .zip>"));
			return;
		}
		FString Name;
		FString Version;
		FString Error;
		// The blocking counterpart of HandleImportBundleAsync: the result is known when this call
		// returns, so the game thread waits for all of it.
		if (FZellvaneManager::Get().ImportZipBundle(Args[0], Name, Version, Error))
		{
			UE_LOG(LogOxtarra, Display, TEXT("ImportBundle: ok, \"%s\" (version %s)"), *Name, *Version);
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("ImportBundle: failed - %s"), *Error);
	}

	void HandleImportBundleAsync(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 1 || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.ImportBundleAsync <path to .zip>"));
			return;
		}
		const FString Root = FZellvaneManager::Get().GetLibraryRoot();
		UE_LOG(LogOxtarra, Display, TEXT("ImportBundleAsync: start '%s' (library %s)"), *Args[0], *Root);
		// Marked in the library before anything is unpacked there.
		FZellvaneManager::FZellvanePreparedBundle Marked;
		FString Refused;
		if (!FZellvaneManager::Get().BeginZipBundleWork(Marked, Refused))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("ImportBundleAsync: failed - %s"), *Refused);
			return;
		}
		// The worker only unpacks into a temporary folder; the entry list changes on the game thread alone.
		Async(EAsyncExecution::ThreadPool, [Path = Args[0], Root, Marked]()
		{
			// Captures of a lambda that is not mutable are const, so the worker fills in a copy of
			// the marked bundle. The copy carries the mark on to the final step.
			FZellvaneManager::FZellvanePreparedBundle Prepared = Marked;
			FString Error;
			const bool bPrepared = FZellvaneManager::PrepareZipBundle(Path, Root, Prepared, Error);
			// Being mutable lets the captured bundle and error be moved on to FinishBundleImport.
			// The task is queued for failures too, because the mark has to be ended and the reason
			// logged.
			AsyncTask(ENamedThreads::GameThread, [Prepared = MoveTemp(Prepared), bPrepared, Error = MoveTemp(Error)]() mutable
			{
				FinishBundleImport(MoveTemp(Prepared), bPrepared, MoveTemp(Error));
			});
		});
	}

	void HandleMakeSelfContained(const TArray<FString>& Words)
	{
		const FZellvaneEntryPtr Entry = EntryFromWords(Words, TEXT("Oxtarra.MakeSelfContained"), TEXT("Oxtarra.MakeSelfContained <part of the library asset name>"));
		if (!Entry.IsValid())
		{
			return;
		}
		const double Start = FPlatformTime::Seconds();
		FString Message;
		// Runs to the end before returning, so the logged time covers the whole conversion.
		// Message is logged for success and failure alike.
		const bool bOk = FZellvaneManager::Get().MakeEntrySelfContained(*Entry, Message, false);
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.MakeSelfContained: \"%s\" -> %s in %.1f s %s"), *Entry->DisplayName, OkOrFailed(bOk), FPlatformTime::Seconds() - Start, *Message);
	}

	void HandleUpgradeAllEntries(const TArray<FString>& Words)
	{
		const double Start = FPlatformTime::Seconds();
		TArray<FString> Failed;
		bool bCancelled = false;
		// Three results come back and are reported separately: a run that upgraded 5, failed on 2
		// and was then cancelled shows all three notices, and the log line gives the same figures.
		const int32 Upgraded = FZellvaneManager::Get().UpgradeAllEntriesToSelfContained(Failed, bCancelled);
		if (Upgraded > 0)
		{
			ZellvaneNotify::Success(FText::Format(LOCTEXT("UpgradeAllDoneFmt", "自包含升级完成：{0} 条素材已升级"), FText::AsNumber(Upgraded)), 20.0f);
		}
		if (!Failed.IsEmpty())
		{
			ZellvaneNotify::Warning(FText::Format(LOCTEXT("UpgradeAllFailedFmt", "自包含升级：{0} 条失败 —— 详见 Output Log（过滤 LogOxtarra）"), FText::AsNumber(Failed.Num())), 20.0f);
		}
		if (bCancelled)
		{
			ZellvaneNotify::Warning(LOCTEXT("UpgradeAllCancelled", "自包含升级已取消（已完成的条目保持不变）"), 20.0f);
		}
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.UpgradeAllEntries: %d upgraded, %d failed, cancelled=%d, total %.1f s"),
			Upgraded, Failed.Num(), bCancelled ? 1 : 0, FPlatformTime::Seconds() - Start);
	}

	void HandleSaveWithExclusion(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.Num() < 2)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.SaveWithExclusion <package> <excluded package> [more...]"));
			return;
		}
		const TArray<FAssetData> Assets = FindPackageAssets(Args[0]);
		if (Assets.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("SaveWithExclusion: nothing found for \"%s\""), *Args[0]);
			return;
		}
		FZellvaneSaveOptions Options;
		Options.bIncludeEngineContent = false;
		Options.bOneEntryPerAsset = true;
		Options.bShallowDependencies = false;
		// The thumbnail choice follows the user's setting, while the other options are fixed for
		// this command.
		Options.bGenerateThumbnail = FZellvaneSettings::Get().GenerateThumbnail;
		Options.ThumbnailSize = 256;
		for (int32 Index = 1; Index < Args.Num(); ++Index)
		{
			Options.ExcludedPackages.Add(Args[Index]);
		}
		UE_LOG(LogOxtarra, Display, TEXT("SaveWithExclusion: root=%s excluded=%d"), *Args[0], Options.ExcludedPackages.Num());
		// The save goes on after this handler returns; the callback captures nothing, so it
		// depends on no local that is gone by then.
		FZellvaneManager::Get().SaveAssetsToLibraryAsync(Assets, Options, [](int32 Created, bool bCancelled)
		{
			UE_LOG(LogOxtarra, Display, TEXT("SaveWithExclusion done: created=%d cancelled=%d"), Created, bCancelled ? 1 : 0);
		});
	}
}

#undef LOCTEXT_NAMESPACE
