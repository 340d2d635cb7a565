/*
 * Imports a library entry into the open project, with the file copying done in the background.
 * ImportEntryAsync first looks for a byte-identical copy in the project, then may convert the
 * entry to its self-contained form, and only then maps packages and plans the copy jobs. The copy
 * runner reports to OnImportCopyFinished, which completes the import. State that must outlast the
 * first call travels in one shared object held by the completion lambda. Every path that ends the
 * import, early or late, reports through the caller's callback.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneImportJournal.h"
#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSelfContained.h"
#include "ZellvaneSettings.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Framework/Application/SlateApplication.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/MessageDialog.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

// What the completion of one background import needs; it owns copies, so the caller's objects may go away once
// ImportEntryAsync returns.
struct FZellvaneAsyncImportState
{
	// The entry as it stood after a possible conversion, which may name other packages than the
	// one the caller passed in.
	FZellvaneEntry Entry;
	FZellvaneImportOptions Options;
	TSharedPtr<FZellvaneImportPlan> Plan;
	FZellvaneManager::FOnImportFinished OnFinished;
	// Taken before the reuse check, while PlannedSeconds is taken once the plan is ready. Their
	// difference therefore includes any wait for the user's answer and the conversion itself.
	double StartSeconds = 0.0;
	double PlannedSeconds = 0.0;
	// Kept until the import has finished (its completion may still put files back).
	TUniquePtr<FZellvaneImportJournal> Journal;
};

namespace
{
	// Upper limit of one read and of each of the two buffers, so a comparison holds at most 2 MiB
	// whatever the file size.
	constexpr int64 CompareChunkBytes = 1048576;

	void CallBack(const FZellvaneManager::FOnImportFinished& OnFinished, bool bSucceeded, bool bCancelled, int32 NumAssets)
	{
		if (OnFinished)
		{
			OnFinished(bSucceeded, bCancelled, NumAssets);
		}
	}

	bool ReadChunk(IFileHandle& Handle, TArray<uint8>& Buffer, int64 Bytes)
	{
		return Handle.Read(Buffer.GetData(), Bytes);
	}

	// Both handles must stand at the start of their files, since reading goes on from the current
	// position. Differing sizes settle the matter without reading; two empty files skip the loop
	// and count as identical.
	bool CompareOpenFiles(IFileHandle& A, IFileHandle& B)
	{
		const int64 Size = A.Size();
		if (Size < 0 || Size != B.Size())
		{
			return false;
		}
		TArray<uint8> BufferA;
		TArray<uint8> BufferB;
		// The minimum is taken in 64 bits before the cast, so a file beyond the int32 range still
		// gives a valid buffer size.
		BufferA.SetNumUninitialized((int32)FMath::Min<int64>(Size, CompareChunkBytes));
		BufferB.SetNumUninitialized(BufferA.Num());
		for (int64 Done = 0; Done < Size;)
		{
			// The last chunk may be short: 2621440 bytes are read as 1048576, 1048576 and 524288.
			// Only that many bytes are compared, so what the previous chunk left in the buffers
			// does not count.
			const int64 Bytes = FMath::Min<int64>(CompareChunkBytes, Size - Done);
			if (!ReadChunk(A, BufferA, Bytes) || !ReadChunk(B, BufferB, Bytes) || FMemory::Memcmp(BufferA.GetData(), BufferB.GetData(), Bytes) != 0)
			{
				return false;
			}
			Done += Bytes;
		}
		return true;
	}

	// The library's file of a record: the older layout's place first, as the import reads it. Empty when a path of
	// the record leaves the entry folder: the import refuses such a record, so nothing outside is compared.
	FString LibraryFileForReuse(const FString& EntryFolder, const FZellvaneFileRecord& Record)
	{
		if (ZellvanePaths::IsUnsafeRelativePath(Record.RelativePath) || ZellvanePaths::IsUnsafeRelativePath(Record.FileNameInEntry))
		{
			return FString();
		}
		const FString OlderLayout = FPaths::Combine(EntryFolder, TEXT("Files"), Record.RelativePath);
		if (!Record.RelativePath.IsEmpty() && FPaths::FileExists(OlderLayout))
		{
			return OlderLayout;
		}
		if (!Record.FileNameInEntry.IsEmpty())
		{
			return FPaths::Combine(EntryFolder, Record.FileNameInEntry.Replace(TEXT("/"), TEXT("\\")));
		}
		// The path is returned without a check that it exists; CheckProjectCopyReusable does that.
		return FPaths::Combine(EntryFolder, Record.RelativePath);
	}
}

bool ZellvaneSubsystem::AreFilesIdentical(const FString& PathA, const FString& PathB)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	TUniquePtr<IFileHandle> A(PlatformFile.OpenRead(*PathA));
	TUniquePtr<IFileHandle> B(PlatformFile.OpenRead(*PathB));
	return A.IsValid() && B.IsValid() && CompareOpenFiles(*A, *B);
}

// The primary package file alone decides; the entry's other files are not compared. Whatever
// prevents the comparison gives false, which leads to an ordinary import.
bool FZellvaneManager::CheckProjectCopyReusable(const FString& EntryFolder, const FZellvaneEntry& Entry, const FString& ProjectPackageName) const
{
	// The package file itself: a companion listed first would never compare equal to the project's package file.
	const FZellvaneFileRecord* Primary = Entry.Files.FindByPredicate([&Entry](const FZellvaneFileRecord& Record)
		{ return Record.IsAssetPackageFile() && Record.PackageName.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase); });
	if (!Primary)
	{
		return false;
	}
	const FString LibraryFile = LibraryFileForReuse(EntryFolder, *Primary);
	// A level's copy is a ".umap"; the record's own extension finds it.
	const FString ProjectFile = FPackageName::LongPackageNameToFilename(ProjectPackageName, TEXT(".") + Primary->GetExtension());
	if (!FPaths::FileExists(LibraryFile) || ProjectFile.IsEmpty() || !FPaths::FileExists(ProjectFile))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[reuse] cannot compare content (missing file): library=%s project=%s -> NOT reusing"), *LibraryFile, *ProjectFile);
		return false;
	}
	const bool bIdentical = ZellvaneSubsystem::AreFilesIdentical(LibraryFile, ProjectFile);
	UE_LOG(LogOxtarra, Display, TEXT("[reuse] content check for \"%s\": %s"), *Entry.DisplayName, bIdentical ? TEXT("byte-identical -> reuse") : TEXT("content differs -> import instead"));
	return bIdentical;
}

// True means the import is over and the callback has already run with one asset, so the caller
// must stop. False leaves the callback uncalled.
bool FZellvaneManager::TryReuseProjectCopy(const FZellvaneEntry& Entry, const FOnImportFinished& OnFinished)
{
	if (Entry.PrimaryPackage.IsEmpty())
	{
		return false;
	}
	TArray<FAssetData> Assets;
	FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*Entry.PrimaryPackage), Assets, false);
	const FString EntryFolder = GetEntryFolder(Entry);
	for (const FAssetData& Asset : Assets)
	{
		const FString Package = Asset.PackageName.ToString();
		// The lookup uses the entry's own primary package name, so only an entry whose primary
		// package lies below /Game/Oxtarra/ can be reused. One still named "/Game/Props/Chair"
		// goes on to the import.
		if (Asset.PackageName.IsNone() || Asset.AssetName.IsNone() || !Package.StartsWith(TEXT("/Game/Oxtarra/"), ESearchCase::IgnoreCase))
		{
			continue;
		}
		if (CheckProjectCopyReusable(EntryFolder, Entry, Package))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[reuse] \"%s\" already exists in this project (%s) AND the content is identical - reusing it, no second copy"),
				*Entry.DisplayName, *Package);
			CallBack(OnFinished, true, false, 1);
			return true;
		}
	}
	return false;
}

// May change Entry in place: a successful conversion gives its records new package names and
// paths. No outcome stops the import, so nothing is returned.
void FZellvaneManager::OfferAutoUpgradeOnImport(FZellvaneEntry& Entry)
{
	FZellvaneSettings& Settings = FZellvaneSettings::Get();
	// IsEntrySelfContained also requires the package to exist in the project. An entry converted
	// earlier whose copy is gone can thus pass this check, and the conversion then brings it back
	// instead of rewriting it again.
	if (IsEntrySelfContained(Entry) || !Settings.AutoUpgradeOnImport)
	{
		return;
	}
	// With AskAutoUpgrade off there is no question to answer, so an unattended run still converts.
	if (Settings.AskAutoUpgrade && (FApp::IsUnattended() || IsRunningCommandlet() || !FSlateApplication::IsInitialized()))
	{
		// Nobody could answer: this import stays as it is, and the user's settings too (an unanswered question is no
		// "No to all").
		UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] auto-upgrade of \"%s\" not asked: nobody can answer here (unattended or no window); importing the usual way"),
			*Entry.DisplayName);
		return;
	}
	if (Settings.AskAutoUpgrade)
	{
		const FText Question = FText::Format(LOCTEXT("AskAutoUpgradeFmt",
			"Importing \"{0}\" for the first time needs to rewrite its package references so that the asset can live in Content/Oxtarra/<name>/.\n\n"
			"The engine does this in one blocking step and it can take up to a minute for assets with heavy dependencies (the window will look frozen - it is working).\n\n"
			"After this, importing this asset is instant.\n\nDo it now?"), FText::FromString(Entry.DisplayName));
		const EAppReturnType::Type Answer = ZellvaneModalWait::Ask(EAppMsgType::YesNoYesAllNoAll, Question);
		if (Answer == EAppReturnType::YesAll)
		{
			// Stops only the question; this entry and later ones are converted without asking.
			Settings.AskAutoUpgrade = false;
			Settings.Save();
		}
		else if (Answer == EAppReturnType::NoAll)
		{
			Settings.AutoUpgradeOnImport = false;
			Settings.Save();
			ZellvaneNotify::Info(LOCTEXT("AutoUpgradeOff", "自包含升级已关闭 —— 导入保持秒级（想打开请改 settings.json 里的 AutoUpgradeOnImport）"), 5.0f);
			return;
		}
		else if (Answer != EAppReturnType::Yes)
		{
			// A plain "No" changes no setting, so the next such import asks again.
			return;
		}
	}
	const double Start = FPlatformTime::Seconds();
	FString Error;
	// The result takes the place of the conversion's start toast.
	if (ConvertEntryToSelfContained(Entry, Error, false))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[selfcontained] auto-upgrade of \"%s\" took %.1f s"), *Entry.DisplayName, FPlatformTime::Seconds() - Start);
		// The same key and text are used in the same LOCTEXT namespace by MakeEntrySelfContained;
		// change both together, or one key would stand for two source texts.
		ShowSelfContainedResult(FText::Format(LOCTEXT("UpgradeSelfContainedDoneFmt", "「{0}」现在是自包含的了 —— 之后导入它是秒级"), FText::FromString(Entry.DisplayName)),
			SNotificationItem::CS_Success, 5.0f);
		return;
	}
	UE_LOG(LogOxtarra, Warning, TEXT("[selfcontained] auto-upgrade skipped for \"%s\": %s (importing the usual way instead)"), *Entry.DisplayName, *Error);
	ShowSelfContainedResult(FText::Format(LOCTEXT("UpgradeSelfContainedFailedFmt", "无法把「{0}」做成自包含（{1}）—— 改用平常的方式导入"),
		FText::FromString(Entry.DisplayName), FText::FromString(Error)), SNotificationItem::CS_None, 9.0f);
}

// The callback may run before this returns: on reuse, on a failed package map, or when there is
// nothing to copy. The completion lambda holds a plain pointer to this manager, which must
// therefore outlive the copy.
void FZellvaneManager::ImportEntryAsync(const FZellvaneEntry& InEntry, const FZellvaneImportOptions& Options, FOnImportFinished OnFinished)
{
	const double Start = FPlatformTime::Seconds();
	LastWarnings.Reset();
	if (TryReuseProjectCopy(InEntry, OnFinished))
	{
		return;
	}
	FZellvaneEntry Entry = InEntry;
	// Has to come before the package map and the plan, because a conversion renames packages and
	// moves files that both are built from.
	OfferAutoUpgradeOnImport(Entry);
	FZellvaneImportPackageMap Packages;
	if (!BuildImportPackageMap(Entry, Packages))
	{
		CallBack(OnFinished, false, false, 0);
		return;
	}
	const TSharedRef<FZellvaneImportPlan> Plan = MakeShared<FZellvaneImportPlan>();
	BuildImportPlan(Entry, Options, Packages, *Plan);
	// Nothing to copy still needs FinishImport, which gets a default copy result; no journal is
	// begun.
	if (Plan->Jobs.IsEmpty())
	{
		TArray<FAssetData> Assets;
		const bool bResult = FinishImport(Entry, Options, *Plan, FZellvaneCopyResult(), Assets);
		CallBack(OnFinished, bResult, false, Assets.Num());
		return;
	}
	const TSharedRef<FZellvaneAsyncImportState> State = MakeShared<FZellvaneAsyncImportState>();
	State->Entry = Entry;
	State->Options = Options;
	State->Plan = Plan;
	// Moved only here because the early exits above still need the callback.
	State->OnFinished = MoveTemp(OnFinished);
	State->StartSeconds = Start;
	State->PlannedSeconds = FPlatformTime::Seconds();
	// Begun before the runner starts. The runner's last argument is made from a raw pointer to
	// this journal, which stays valid because the lambda keeps State alive and only
	// OnImportCopyFinished resets it.
	State->Journal = FZellvaneImportJournal::Begin(Entry.DisplayName, Plan->Jobs);
	FZellvaneCopyRunner::StartAsync(FText::Format(LOCTEXT("ImportingEntryAsyncFmt", "正在把\"{0}\"导入本工程…"), FText::FromString(Entry.DisplayName)), Plan->Jobs,
		[this, State](const FZellvaneCopyResult& Result) { OnImportCopyFinished(Result, State); }, nullptr,
		FZellvaneImportJournal::BeforeCopiesOf(State->Journal.Get()));
}

void FZellvaneManager::OnImportCopyFinished(const FZellvaneCopyResult& Result, const TSharedRef<FZellvaneAsyncImportState>& State)
{
	const double F0 = FPlatformTime::Seconds();
	TArray<FAssetData> Assets;
	// Also runs after a cancelled or partly failed copy; FinishImport receives the copy result and
	// its return value decides success.
	const bool bResult = FinishImport(State->Entry, State->Options, *State->Plan, Result, Assets);
	State->Journal.Reset();
	const double F1 = FPlatformTime::Seconds();
	// With a start at 10.0 s, the plan ready at 10.2, the copy done at 12.7 and the finish at
	// 13.0, this logs plan=200, copy=2500 and finish=300 ms. Beginning the journal counts as copy
	// time.
	UE_LOG(LogOxtarra, Display, TEXT("[perf] import-to-project (async): plan=%.1f ms copy=%.1f ms finish=%.1f ms total=%.1f ms (jobs=%d ok=%d bytes=%.1f MB)"),
		(State->PlannedSeconds - State->StartSeconds) * 1000.0, (F0 - State->PlannedSeconds) * 1000.0, (F1 - F0) * 1000.0,
		(FPlatformTime::Seconds() - State->StartSeconds) * 1000.0, State->Plan->Jobs.Num(), Result.CopiedCount, Result.CopiedBytes / ZellvaneByteUnits::BytesPerMegabyte);
	CallBack(State->OnFinished, bResult, Result.bCancelled, Assets.Num());
}

#undef LOCTEXT_NAMESPACE
