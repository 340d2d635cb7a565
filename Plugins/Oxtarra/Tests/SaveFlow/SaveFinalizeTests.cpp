#include "SaveFlow/SaveFlowTestProject.h"

#include "ZellvaneCopyRunner.h"
#include "ZellvaneWorkMarker.h"
#include "Testing/TestPlatform.h"

class SaveFinalize : public FSaveFlowProject
{
protected:
	static FZellvaneSaveOptions NoThumbnails()
	{
		FZellvaneSaveOptions Options = QuietOptions();
		Options.bGenerateThumbnail = false;
		return Options;
	}

	// Plans a save of the assets; the copy and the finalisation are the test's.
	static FZellvaneManager::FSavePlan Plan(const TArray<FAssetData>& Assets)
	{
		FZellvaneManager::FSavePlan Plan;
		EXPECT_TRUE(FZellvaneManagerTestAccess::BuildSavePlan(Assets, NoThumbnails(), Plan));
		return Plan;
	}
};

// Changes the "entry.json" of one entry right after its writer moved it into place, as another program
// writing into the library at that moment would.
class FTamperedEntryJson : public FFaultInjectingPlatformFile
{
public:
	FTamperedEntryJson(const FString& InFolderMarker, bool bInAppend) : FolderMarker(InFolderMarker), bAppend(bInAppend) {}

	bool MoveFile(const TCHAR* To, const TCHAR* From) override { return Tamper(To, FFaultInjectingPlatformFile::MoveFile(To, From)); }
	bool ReplaceFile(const TCHAR* To, const TCHAR* From) override { return Tamper(To, FFaultInjectingPlatformFile::ReplaceFile(To, From)); }

	std::atomic<int32> Tampered{0};

private:
	bool Tamper(const TCHAR* To, bool bMoved)
	{
		const FString Target(To);
		if (!bMoved || !Target.EndsWith(TEXT("/entry.json")) || !Target.Contains(FolderMarker))
		{
			return bMoved;
		}
		TArray<uint8> Bytes;
		{
			const TUniquePtr<IFileHandle> Reader(GetLowerLevel()->OpenRead(To));
			if (!Reader.IsValid())
			{
				return bMoved;
			}
			Bytes.SetNumUninitialized((int32)Reader->Size());
			Reader->Read(Bytes.GetData(), Bytes.Num());
		}
		if (bAppend)
		{
			Bytes.Add((uint8)'\n');
		}
		else
		{
			Bytes[0] = (uint8)'[';
		}
		const TUniquePtr<IFileHandle> Writer(GetLowerLevel()->OpenWrite(To));
		if (Writer.IsValid() && Writer->Write(Bytes.GetData(), Bytes.Num()))
		{
			++Tampered;
		}
		return bMoved;
	}

	const FString FolderMarker;
	const bool bAppend;
};

TEST_F(SaveFinalize, PrimaryThatDidNotArriveLeavesDependenciesAndAWarningPerFile)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Lost"), 1);
	FZellvaneManager::FSavePlan Planned = Plan(Assets);
	ASSERT_EQ(Planned.Items.Num(), 1);
	ASSERT_TRUE(IFileManager::Get().Delete(*ContentFile(TEXT("/Game/Props/SM_Lost00"))));
	const FZellvaneCopyResult Copy = FZellvaneCopyRunner::RunSync(Planned.Jobs);
	TArray<FZellvaneEntryPtr> Created;
	ASSERT_EQ(FZellvaneManagerTestAccess::FinalizeSavePlan(Planned, NoThumbnails(), Copy, false, Created), 1);

	const FZellvaneEntry& Entry = *Created[0];
	ASSERT_EQ(Entry.Files.Num(), 1);
	EXPECT_EQ(Entry.Files[0].PackageName, TEXT("/Game/Props/M_SM_Lost00"));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"))));
	EXPECT_EQ(FZellvaneManager::Get().GetLastWarnings().FilterByPredicate([](const FString& W) { return W.Contains(TEXT("was not copied")); }).Num(), 1);
	EXPECT_TRUE(HasWarning(TEXT("SM_Lost00.uasset\" was not copied into \"SM_Lost00\" (the source file is missing)")));

	// Every entry exists, yet the save is reported as partial with the lost file as its reason.
	FSlateTestDriver Driver;
	FZellvaneManagerTestAccess::ShowSaveResult(1, 1, false, false);
	const FString Reason = FZellvaneManager::Get().GetLastWarnings()[0];
	EXPECT_TRUE(HasNotification(Driver, TEXT("选中 1，实际保存 1。原因：\n") + Reason, SNotificationItem::CS_None));
	EXPECT_FALSE(HasNotification(Driver, TEXT("已把 1 个素材存入本地Oxtarra"), SNotificationItem::CS_Success));
}

TEST_F(SaveFinalize, RecordsFollowTheDiskExcludedFilesGoAndMissingSizesAreFilledIn)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Rec"), 1);
	FZellvaneManager::FSavePlan Planned = Plan(Assets);
	ASSERT_EQ(Planned.Items[0].Files.Num(), 2);
	Planned.Items[0].Files[0].SizeBytes = 0;
	const FZellvaneCopyResult Copy = FZellvaneCopyRunner::RunSync(Planned.Jobs);
	FZellvaneSaveOptions Options = NoThumbnails();
	// The picker's names are compared without regard to case.
	Options.ExcludedPackages.Add(TEXT("/game/props/m_sm_rec00"));
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Created;
	ASSERT_EQ(FZellvaneManagerTestAccess::FinalizeSavePlan(Planned, Options, Copy, false, Created), 1);

	const FZellvaneEntry& Entry = *Created[0];
	ASSERT_EQ(Entry.Files.Num(), 1);
	EXPECT_EQ(Listing(Entry.EntryFolder), TEXT("entry.json, SM_Rec00.uasset"));
	const int64 PrimarySize = IFileManager::Get().FileSize(*ContentFile(TEXT("/Game/Props/SM_Rec00")));
	EXPECT_EQ(Entry.Files[0].SizeBytes, PrimarySize) << "a record of size 0 takes the copied file's size";
	EXPECT_EQ(Entry.TotalSizeBytes, PrimarySize) << "the excluded file no longer counts";
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] removing \"Materials/M_SM_Rec00.uasset\" (pkg /Game/Props/M_SM_Rec00, on disk=1)")));
	EXPECT_TRUE(Log.Contains(TEXT("[dep-picker] removed 1 excluded file(s) from \"SM_Rec00\" (now 1 file(s))")));
	EXPECT_TRUE(Log.Contains(TEXT("Filled in 1 file size(s) for \"SM_Rec00\" after the copy")));
	EXPECT_FALSE(HasWarning(TEXT("was not copied"))) << "an excluded file is left out on purpose";
}

// The sizes the copy read just after each copy stand for the disk's: the records, totals and signatures are those a
// look at the disk gives. A file whose copy was not measured (or was changed since) is read again.
TEST_F(SaveFinalize, SizesReadByTheCopyAreTheDisksAndUnmeasuredFilesAreReadAgain)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Sz"), 3);
	FZellvaneManager::FSavePlan Planned = Plan(Assets);
	ASSERT_EQ(Planned.Items.Num(), 3);
	FZellvaneCopyResult Copy = FZellvaneCopyRunner::RunSync(Planned.Jobs);
	ASSERT_EQ(Copy.CopiedSizes.Num(), Planned.Jobs.Num()) << "the plan's jobs ask for their sizes";
	// The second item's files grow after the copy and their sizes are forgotten: those are read from the disk.
	const FZellvaneManager::FSavePlanItem& Grown = Planned.Items[1];
	for (int32 Index = 0; Index < Grown.Jobs.Num(); ++Index)
	{
		Copy.CopiedSizes[Grown.FirstJobIndex + Index] = FZellvaneCopyJobResult::NotMeasured;
		WriteText(Grown.Jobs[Index].DestFile, ReadText(Grown.Jobs[Index].DestFile) + TEXT("grown"));
		Planned.Items[1].Files[Index].SizeBytes = 0;
	}
	TArray<FZellvaneEntryPtr> Created;
	ASSERT_EQ(FZellvaneManagerTestAccess::FinalizeSavePlan(Planned, NoThumbnails(), Copy, false, Created), 3);
	for (const FZellvaneEntryPtr& Entry : Created)
	{
		int64 Total = 0;
		for (const FZellvaneFileRecord& File : Entry->Files)
		{
			const int64 OnDisk = IFileManager::Get().FileSize(*FPaths::Combine(Entry->EntryFolder, File.FileNameInEntry));
			EXPECT_EQ(File.SizeBytes, OnDisk) << TCHAR_TO_UTF8(*File.FileNameInEntry);
			Total += OnDisk;
		}
		EXPECT_EQ(Entry->TotalSizeBytes, Total) << TCHAR_TO_UTF8(*Entry->DisplayName);
		EXPECT_EQ(Entry->ContentSignature, FZellvaneManager::Get().ComputeEntrySignature(*Entry)) << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
}

TEST_F(SaveFinalize, EntryFolderThatVanishedBeforeTheWriteIsNotCreatedAndLeavesNoPicture)
{
	FZellvaneManager::Get().RefreshLibrary();
	FZellvaneManager::FSavePlan Planned;
	FZellvaneManager::FSavePlanItem& Item = Planned.Items.AddDefaulted_GetRef();
	Item.Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
	Item.Entry->Id = TEXT("feedfacefeedfacefeedfacefeedface");
	Item.Entry->DisplayName = TEXT("Gone");
	Item.Entry->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), TEXT("Gone__feedface"));
	FZellvaneFileRecord& File = Item.Files.AddDefaulted_GetRef();
	File.PackageName = TEXT("/Game/Gone");
	File.RelativePath = TEXT("Game/Gone.uasset");
	File.FileNameInEntry = TEXT("Gone.uasset");
	File.SizeBytes = 10;
	Item.Jobs.AddDefaulted();
	Planned.Jobs = Item.Jobs;
	// The copy reported the file as arrived; the folder was deleted from the panel in the meantime.
	FZellvaneCopyResult Copy;
	Copy.CopiedJobIndices.Add(0);
	TArray<FZellvaneEntryPtr> Created;
	FLogCapture Log;
	EXPECT_EQ(FZellvaneManagerTestAccess::FinalizeSavePlan(Planned, QuietOptions(), Copy, false, Created), 0);
	EXPECT_TRUE(Created.IsEmpty());
	ASSERT_TRUE(Log.Contains(TEXT("thumbnail of \"Gone\" queued for background generation")));
	EXPECT_FALSE(FPaths::FileExists(ThumbnailPath(Item.Entry->Id))) << "the placeholder written for it goes too";
	EXPECT_EQ(FZellvaneManager::Get().GetPendingThumbnailCount(), 0);
	EXPECT_FALSE(IsListed(Item.Entry->Id));
	EXPECT_TRUE(HasWarning(FString::Printf(TEXT("Failed to write entry.json for \"Gone\" ([delete-race] the entry folder does not exist: %s); the entry was not created"),
		*Item.Entry->EntryFolder)));
	EXPECT_FALSE(FPaths::DirectoryExists(Item.Entry->EntryFolder));
}

TEST_F(SaveFinalize, SavedEntryReplacesItsListedNamesakeAtTheFront)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Front"), 2);
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save(Assets, Saved, NoThumbnails()), 2);
	const FString Id = Saved[0]->Id;
	FZellvaneManager::FSavePlan Planned = Plan({Assets[0]});
	const FZellvaneCopyResult Copy = FZellvaneCopyRunner::RunSync(Planned.Jobs);
	TArray<FZellvaneEntryPtr> Created;
	ASSERT_EQ(FZellvaneManagerTestAccess::FinalizeSavePlan(Planned, NoThumbnails(), Copy, false, Created), 1);
	const TArray<FZellvaneEntryPtr>& Listed = FZellvaneManager::Get().GetEntries();
	ASSERT_EQ(Listed.Num(), 2);
	EXPECT_EQ(Listed[0], Created[0]);
	EXPECT_EQ(Listed[0]->Id, Id) << "an update keeps the entry's id";
	EXPECT_NE(Listed[1]->Id, Id);
}

TEST_F(SaveFinalize, EntryJsonWritersFollowBatchSizeSettingAndCores)
{
	struct FCase
	{
		int32 Entries;
		int32 Setting;
		int32 LogicalCores;
		int32 Writers;
	};
	const FCase Cases[] = {
		{7, 0, 16, 1},
		{8, 0, 16, 6},
		{8, 20, 16, 8},
		{8, 3, 16, 3},
		{8, 0, 2, 2},
		{8, 1, 16, 1},
	};
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_W"), 8);
	CVarOxtarraFinalizeByteCheck->Set(1);
	for (const FCase& Case : Cases)
	{
		FTestPlatform::SetNumberOfCores(Case.LogicalCores / 2, Case.LogicalCores);
		CVarOxtarraFinalizeWriteWorkers->Set(Case.Setting);
		const FString Label = FString::Printf(TEXT("%d entries, setting %d, %d cores"), Case.Entries, Case.Setting, Case.LogicalCores);
		FLogCapture Log;
		TArray<FZellvaneEntryPtr> Saved;
		ASSERT_EQ(Save(TArray<FAssetData>(Assets.GetData(), Case.Entries), Saved, NoThumbnails()), Case.Entries) << TCHAR_TO_UTF8(*Label);
		const FString Line = FString::Printf(TEXT("[perf] save-finalize entry.json: %d write(s) in "), Case.Entries);
		const TArray<FCapturedLogLine> Lines = Log.Find(Line);
		ASSERT_EQ(Lines.Num(), 1) << TCHAR_TO_UTF8(*Label);
		EXPECT_TRUE(Lines[0].Message.EndsWith(FString::Printf(TEXT(" with %d worker(s) (failed=0)"), Case.Writers))) << TCHAR_TO_UTF8(*Label);
		EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[perf] save-finalize byte-check: %d/%d identical"), Case.Entries, Case.Entries))) << TCHAR_TO_UTF8(*Label);
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			FZellvaneEntry Read;
			ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), Read)) << TCHAR_TO_UTF8(*Label);
			EXPECT_EQ(Read.Id, Entry->Id);
			EXPECT_EQ(Entry->EntryJsonSize, IFileManager::Get().FileSize(*FPaths::Combine(Entry->EntryFolder, TEXT("entry.json"))));
		}
	}
	FTestPlatform::ResetNumberOfCores();
}

TEST_F(SaveFinalize, OnlySmallSavesScheduleTheSelfContainedUpgrade)
{
	WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\", \"SelfContainedOnSave\": true}"),
		*LibraryDir));
	RestartPluginIfStartedBefore();
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_SC"), 4);
	UE_SET_LOG_VERBOSITY(LogOxtarra, Verbose);
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save(Assets, Saved, NoThumbnails()), 4);
	EXPECT_EQ(Log.Count(TEXT("as a verbatim copy (SelfContainedOnSave=1, 4 item(s) in this save)")), 4);
	Log.Clear();
	ASSERT_EQ(Save({Assets[0]}, Saved, NoThumbnails()), 1);
	EXPECT_FALSE(Log.Contains(TEXT("as a verbatim copy"))) << "a save of at most 3 items is upgraded shortly after";
	LogOxtarra.ResetToDefault();
}

TEST_F(SaveFinalize, ByteCheckNamesAnEntryJsonThatDiffersFromItsRecord)
{
	struct FCase
	{
		const TCHAR* Prefix;
		bool bAppend;
	};
	// One byte more, and the same length with one byte changed: the check compares bytes, not only sizes.
	const FCase Cases[] = {{TEXT("SM_BA"), true}, {TEXT("SM_BC"), false}};
	CVarOxtarraFinalizeByteCheck->Set(1);
	CVarOxtarraFinalizeWriteWorkers->Set(4);
	for (const FCase& Case : Cases)
	{
		const TArray<FAssetData> Assets = MakeMeshes(Case.Prefix, 8);
		const FString Changed = FString::Printf(TEXT("%s03"), Case.Prefix);
		FLogCapture Log;
		TArray<FZellvaneEntryPtr> Saved;
		{
			FTamperedEntryJson Tamper(TEXT("/") + Changed + TEXT("__"), Case.bAppend);
			ASSERT_EQ(Save(Assets, Saved, NoThumbnails()), 8) << "the check changes nothing: " << TCHAR_TO_UTF8(Case.Prefix);
			ASSERT_EQ(Tamper.Tampered.load(), 1) << TCHAR_TO_UTF8(Case.Prefix);
		}
		EXPECT_TRUE(Log.Contains(TEXT("with 4 worker(s) (failed=0)"))) << "the parallel writers wrote them";
		const FZellvaneEntryPtr* Entry = Saved.FindByPredicate([&Changed](const FZellvaneEntryPtr& Each) { return Each->DisplayName == Changed; });
		ASSERT_TRUE(Entry != nullptr);
		const int64 OnDisk = IFileManager::Get().FileSize(*FPaths::Combine((*Entry)->EntryFolder, TEXT("entry.json")));
		const int64 Expected = Case.bAppend ? OnDisk - 1 : OnDisk;
		const TArray<FCapturedLogLine> Mismatches = Log.Find(TEXT("[perf] save-finalize byte-check MISMATCH for "));
		ASSERT_EQ(Mismatches.Num(), 1) << TCHAR_TO_UTF8(Case.Prefix);
		EXPECT_EQ(Mismatches[0].Message, FString::Printf(TEXT("[perf] save-finalize byte-check MISMATCH for \"%s\" (%lld on disk vs %lld expected)"), *Changed,
			(long long)OnDisk, (long long)Expected));
		EXPECT_EQ(Mismatches[0].Verbosity, ELogVerbosity::Warning);
		EXPECT_TRUE(Log.Contains(TEXT("[perf] save-finalize byte-check: 7/8 identical (parallel writes vs serial re-serialization)"))) << TCHAR_TO_UTF8(Case.Prefix);
		EXPECT_TRUE(IsListed((*Entry)->Id));
	}
}

// Refuses the work marker of the entry folders whose path holds the given text, as a folder the user cannot write
// into would.
class FRefusedWorkMark : public FFaultInjectingPlatformFile
{
public:
	explicit FRefusedWorkMark(const FString& InFolderMarker) : FolderMarker(InFolderMarker) {}

	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
	{
		const FString Path(Filename);
		if (ZellvaneWorkMarker::IsMarkerName(FPaths::GetCleanFilename(Path)) && Path.Contains(FolderMarker))
		{
			return nullptr;
		}
		return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
	}

private:
	const FString FolderMarker;
};

// The folders of a large save are marked side by side: one that cannot be marked stops the whole save, and none of
// its folders or marks is left, those marked before or after it included. A save that goes through leaves no mark.
TEST_F(SaveFinalize, EntryFolderThatCannotBeMarkedStopsTheSaveAndLeavesNoFolderOrMark)
{
	CVarOxtarraFinalizeWriteWorkers->Set(4);
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_MK"), 12);
	const auto FoldersAndMarks = [this]() {
		TArray<FString> Found;
		IFileManager::Get().IterateDirectoryRecursively(*FPaths::Combine(LibraryDir, TEXT("Assets")), [&Found](const TCHAR* Path, bool bIsDirectory) {
			const FString Name = FPaths::GetCleanFilename(FString(Path));
			if ((bIsDirectory && Name.StartsWith(TEXT("SM_MK"))) || ZellvaneWorkMarker::IsMarkerName(Name))
			{
				Found.Add(Path);
			}
			return true;
		});
		return Found;
	};
	// The save's claim on the library (which keeps another editor's clean-up out) goes with it.
	const auto WorkClaims = [this]() {
		TArray<FString> Claims;
		IFileManager::Get().FindFiles(Claims, *FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("*")), true, false);
		return Claims;
	};
	TArray<FZellvaneEntryPtr> Saved;
	for (const bool bAsync : {false, true})
	{
		{
			FRefusedWorkMark Refused(TEXT("/SM_MK05__"));
			if (bAsync)
			{
				int32 Finished = -1;
				FZellvaneManager::Get().SaveAssetsToLibraryAsync(Assets, QuietOptions(), [&Finished](int32 Created, bool) { Finished = Created; });
				EXPECT_EQ(Finished, 0);
			}
			else
			{
				EXPECT_EQ(Save(Assets, Saved), 0);
			}
		}
		EXPECT_EQ(FoldersAndMarks(), TArray<FString>()) << (bAsync ? "async" : "sync");
		EXPECT_EQ(WorkClaims(), TArray<FString>()) << (bAsync ? "async" : "sync");
		EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().ContainsByPredicate(
			[](const FString& Warning) { return Warning.StartsWith(TEXT("could not prepare the save of \"SM_MK05\" in the library; nothing was saved")); }))
			<< (bAsync ? "async" : "sync");
	}

	ASSERT_EQ(Save(Assets, Saved), 12);
	const TArray<FString> Left = FoldersAndMarks();
	EXPECT_EQ(Left.Num(), 12) << "the entry folders, without a mark";
	EXPECT_FALSE(Left.ContainsByPredicate([](const FString& Path) { return ZellvaneWorkMarker::IsMarkerName(FPaths::GetCleanFilename(Path)); }));
}

// Turns down, in the entry folders whose path holds the given text, either the record's write over the work mark
// (every open of the mark after the one that made it) or the mark's rename into the record.
// Where the library keeps the marks of saves in flight stands a file of the user's: no save can mark its work there,
// so none goes ahead (a reorganisation in another editor would not see it), the file is left as it is, and the user is
// told which file stands in the way (a notification, the warning list and the log). Once it is moved away, saves go
// ahead.
TEST_F(SaveFinalize, SaveThatCannotMarkItsWorkInTheLibraryDoesNotStart)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Busy"), 1);
	const FString Busy = FPaths::Combine(LibraryDir, TEXT("_library.busy"));
	WriteText(Busy, TEXT("notes of the user"));
	FSlateTestDriver Driver;
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	EXPECT_EQ(FZellvaneManager::Get().SaveAssetsToLibrary(Assets, QuietOptions(), Saved), 0);
	int32 Finished = -1;
	FZellvaneManager::Get().SaveAssetsToLibraryAsync(Assets, QuietOptions(), [&Finished](int32 Created, bool) { Finished = Created; });
	EXPECT_EQ(Finished, 0) << "the asynchronous save ends at once";
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 0);

	const FString Why = FString::Printf(TEXT("Saving was not started: the library keeps the marks of saves in flight in the folder %s, and a file of that name ")
										TEXT("stands there. Move that file away and try again."),
		*Busy);
	EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().Contains(Why)) << TCHAR_TO_UTF8(*FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT("\n")));
	EXPECT_TRUE(Log.Contains(TEXT("[lock] ") + Why));
	const TArray<TSharedRef<SNotificationItem>> Shown = Driver.GetNotifications();
	EXPECT_TRUE(Shown.ContainsByPredicate([&Why](const TSharedRef<SNotificationItem>& Item) {
		return Item->GetText().ToString().Equals(TEXT("这次保存没有开始：") + Why, ESearchCase::CaseSensitive);
	}));
	FString Kept;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Kept, *Busy) && Kept == TEXT("notes of the user"));

	IFileManager::Get().Delete(*Busy);
	EXPECT_EQ(FZellvaneManager::Get().SaveAssetsToLibrary(Assets, QuietOptions(), Saved), 1);
}

class FMarkNotTurnedIntoRecord : public FFaultInjectingPlatformFile
{
public:
	enum class EStep
	{
		None,
		WriteOverMark,
		RenameOfMark
	};

	FMarkNotTurnedIntoRecord(const FString& InFolderMarker, EStep InRefused) : FolderMarker(InFolderMarker), Refused(InRefused) {}

	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
	{
		if (Refused == EStep::WriteOverMark && IsMarkInFolder(Filename) && FPaths::FileExists(FString(Filename)))
		{
			return nullptr;
		}
		return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
	}

	bool MoveFile(const TCHAR* To, const TCHAR* From) override
	{
		return !(Refused == EStep::RenameOfMark && IsMarkInFolder(From)) && FFaultInjectingPlatformFile::MoveFile(To, From);
	}

	bool DeleteFile(const TCHAR* Filename) override
	{
		MarksDeleted += ZellvaneWorkMarker::IsMarkerName(FPaths::GetCleanFilename(FString(Filename))) ? 1 : 0;
		return FFaultInjectingPlatformFile::DeleteFile(Filename);
	}

	std::atomic<int32> MarksDeleted{0};

private:
	bool IsMarkInFolder(const TCHAR* Path) const
	{
		const FString File(Path);
		return ZellvaneWorkMarker::IsMarkerName(FPaths::GetCleanFilename(File)) && File.Contains(FolderMarker);
	}

	const FString FolderMarker;
	const EStep Refused;
};

// A new entry's work mark becomes its record: the save makes no file of its own for the record and removes no mark.
// When the mark cannot take the record or cannot be renamed, the record takes the usual way, and the mark still goes.
TEST_F(SaveFinalize, NewEntryMarkBecomesItsRecordOrGoesWhenItCannot)
{
	CVarOxtarraFinalizeWriteWorkers->Set(4);
	using EStep = FMarkNotTurnedIntoRecord::EStep;
	struct FCase
	{
		const TCHAR* Prefix;
		EStep Refused;
		// The marks the save removes: that of the one folder whose record took the usual way.
		int32 MarksDeleted;
	};
	const FCase Cases[] = {
		{TEXT("SM_MA"), EStep::None, 0},
		{TEXT("SM_MB"), EStep::WriteOverMark, 1},
		{TEXT("SM_MC"), EStep::RenameOfMark, 1},
	};
	for (const FCase& Case : Cases)
	{
		const FString Prefix(Case.Prefix);
		const TArray<FAssetData> Assets = MakeMeshes(Prefix, 8);
		TArray<FZellvaneEntryPtr> Saved;
		{
			FMarkNotTurnedIntoRecord Layer(FString::Printf(TEXT("/%s03__"), Case.Prefix), Case.Refused);
			ASSERT_EQ(Save(Assets, Saved, NoThumbnails()), 8) << TCHAR_TO_UTF8(Case.Prefix);
			EXPECT_EQ(Layer.MarksDeleted.load(), Case.MarksDeleted) << TCHAR_TO_UTF8(Case.Prefix);
		}
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			FZellvaneEntry OnDisk;
			ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), OnDisk)) << TCHAR_TO_UTF8(*Entry->EntryFolder);
			EXPECT_EQ(OnDisk.Id, Entry->Id);
			EXPECT_EQ(OnDisk.Files.Num(), Entry->Files.Num());
			EXPECT_EQ(OnDisk.EntryJsonSize, Entry->EntryJsonSize);
			EXPECT_TRUE(ZellvaneWorkMarker::FindMarkers(Entry->EntryFolder).IsEmpty()) << TCHAR_TO_UTF8(*Entry->EntryFolder);
			EXPECT_FALSE(FPaths::FileExists(ZellvaneWorkMarker::TemporaryPathFor(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")))));
		}
	}
}

// A save that asks nothing marks its folders while it plans; one that asks writes nothing before the answer. Either
// way the library gets the same entries: the same files in the same places, the same records, and no mark.
TEST_F(SaveFinalize, SaveThatAsksNothingLeavesTheLibraryAsOneThatAsksBeforeItWrites)
{
	CVarOxtarraFinalizeWriteWorkers->Set(4);
	// Everything of the save's entries that does not depend on their ids or times, with the prefix of their names
	// taken out.
	const auto Describe = [this](const TCHAR* Prefix, const TArray<FZellvaneEntryPtr>& Saved) {
		TArray<FString> Lines;
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			FZellvaneEntry Record;
			EXPECT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), Record));
			FString Line = FString::Printf(TEXT("%s in %s [%s] %s:"), *Record.DisplayName, *Record.Category, *FString::Join(Record.Tags, TEXT(",")), *Record.PrimaryPackage);
			for (const FZellvaneFileRecord& File : Record.Files)
			{
				Line += FString::Printf(TEXT(" %s=%lld(%s)"), *File.FileNameInEntry, (long long)File.SizeBytes, *File.PackageName);
			}
			TArray<FString> OnDisk;
			IFileManager::Get().IterateDirectoryRecursively(*Entry->EntryFolder, [&OnDisk, &Entry](const TCHAR* Path, bool bIsDirectory) {
				FString Relative(Path);
				FPaths::MakePathRelativeTo(Relative, *(Entry->EntryFolder + TEXT("/")));
				OnDisk.Add(bIsDirectory ? Relative + TEXT("/") : FString::Printf(TEXT("%s=%lld"), *Relative, (long long)IFileManager::Get().FileSize(Path)));
				return true;
			});
			OnDisk.Sort();
			Line += TEXT(" | disk:") + FString::Join(OnDisk, TEXT(" "));
			Lines.Add(Line.Replace(Prefix, TEXT("<P>"), ESearchCase::CaseSensitive));
		}
		Lines.Sort();
		return Lines;
	};
	const auto NewFoldersOf = [this](const TCHAR* Prefix) {
		TArray<FString> Found;
		IFileManager::Get().IterateDirectoryRecursively(*FPaths::Combine(LibraryDir, TEXT("Assets")), [&Found, Prefix](const TCHAR* Path, bool) {
			if (FPaths::GetCleanFilename(FString(Path)).StartsWith(Prefix))
			{
				Found.Add(Path);
			}
			return true;
		});
		return Found;
	};

	TArray<FZellvaneEntryPtr> Quiet;
	ASSERT_EQ(Save(MakeMeshes(TEXT("SM_QA"), 12), Quiet), 12);
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty());

	FZellvaneSaveOptions Asking = QuietOptions();
	Asking.bSkipSavePreview = false;
	FZellvaneSettings::Get().ShowSavePreview = true;
	TArray<FString> WrittenBeforeTheAnswer{TEXT("(not asked)")};
	FMessageDialogTestHooks::SetPresenter([&WrittenBeforeTheAnswer, &NewFoldersOf](EAppMsgType::Type, const FText&, const FText&) {
		WrittenBeforeTheAnswer = NewFoldersOf(TEXT("SM_QB"));
		return EAppReturnType::Yes;
	});
	TArray<FZellvaneEntryPtr> Asked;
	const int32 Created = Save(MakeMeshes(TEXT("SM_QB"), 12), Asked, Asking);
	FMessageDialogTestHooks::SetPresenter(nullptr);
	ASSERT_EQ(Created, 12);
	EXPECT_EQ(WrittenBeforeTheAnswer, TArray<FString>());

	const TArray<FString> QuietLibrary = Describe(TEXT("SM_QA"), Quiet);
	ASSERT_EQ(QuietLibrary.Num(), 12);
	EXPECT_EQ(QuietLibrary, Describe(TEXT("SM_QB"), Asked));
	for (const FString& Line : QuietLibrary)
	{
		EXPECT_FALSE(Line.Contains(TEXT("_oxtarra_unfinished"))) << TCHAR_TO_UTF8(*Line);
		EXPECT_TRUE(Line.Contains(TEXT("Materials/M_<P>"))) << TCHAR_TO_UTF8(*Line);
	}
}

// Refuses to write the copy of one file (its temporary name included), as a full disk or a file the user cannot
// replace would.
class FRefusedCopy : public FFaultInjectingPlatformFile
{
public:
	explicit FRefusedCopy(const FString& InFileName) : FileName(InFileName) {}

	bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags) override
	{
		return !FPaths::GetCleanFilename(FString(To)).StartsWith(FileName) && FFaultInjectingPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
	}

private:
	const FString FileName;
};

// An entry folder that someone else makes, with a file of theirs, just before the save looks for it; and the work
// marker refused in another entry folder.
class FFolderMadeMeanwhile : public FRefusedWorkMark
{
public:
	FFolderMadeMeanwhile(const FString& InMadeFolder, const FString& InRefusedFolder) : FRefusedWorkMark(InRefusedFolder), MadeFolder(InMadeFolder) {}

	bool DirectoryExists(const TCHAR* Directory) override
	{
		MakeOnce(Directory);
		return FRefusedWorkMark::DirectoryExists(Directory);
	}

	bool CreateDirectory(const TCHAR* Directory) override
	{
		MakeOnce(Directory);
		return FRefusedWorkMark::CreateDirectory(Directory);
	}

private:
	void MakeOnce(const TCHAR* Directory)
	{
		const FString Path(Directory);
		if (FPaths::GetCleanFilename(Path).Contains(MadeFolder) && !bMade.exchange(true))
		{
			GetLowerLevel()->CreateDirectoryTree(Directory);
			const TUniquePtr<IFileHandle> File(GetLowerLevel()->OpenWrite(*FPaths::Combine(Path, TEXT("theirs.txt"))));
			File->Write((const uint8*)"theirs", 6);
		}
	}

	const FString MadeFolder;
	std::atomic<bool> bMade{false};
};

// A save that asks nothing copies the files of its new entries while it plans the entries after them; one that
// copies only once the whole plan is made leaves the same library: the same entries, records, files, warnings and
// log lines, also when a copy fails, when some items update entries, and when a folder cannot be marked (then
// neither leaves anything of its entries).
TEST_F(SaveFinalize, SaveThatCopiesWhilePlanningEndsAsOneThatCopiesAfterThePlan)
{
	CVarOxtarraCopyWorkers->Set(4);
	CVarOxtarraFinalizeWriteWorkers->Set(4);
	struct FCase
	{
		const TCHAR* Name;
		// Saved first, in the mode of the run, so that the save updates them.
		int32 Existing;
		// The faults while the save runs, for the prefix of the run.
		TFunction<TUniquePtr<FFaultInjectingPlatformFile>(const FString&)> Faults;
		int32 Created;
	};
	const auto NoFaults = [](const FString&) { return TUniquePtr<FFaultInjectingPlatformFile>(); };
	const FCase Cases[] = {
		{TEXT("new entries"), 0, NoFaults, 10},
		{TEXT("a copy that fails"), 0, [](const FString& Prefix) -> TUniquePtr<FFaultInjectingPlatformFile> { return MakeUnique<FRefusedCopy>(TEXT("M_") + Prefix + TEXT("03.uasset")); }, 9},
		{TEXT("updates among new entries"), 3, NoFaults, 10},
		{TEXT("a folder that cannot be marked"), 0, [](const FString& Prefix) -> TUniquePtr<FFaultInjectingPlatformFile> { return MakeUnique<FRefusedWorkMark>(TEXT("/") + Prefix + TEXT("05__")); }, 0},
		{TEXT("a folder someone made meanwhile, then one that cannot be marked"), 0,
			[](const FString& Prefix) -> TUniquePtr<FFaultInjectingPlatformFile> { return MakeUnique<FFolderMadeMeanwhile>(Prefix + TEXT("03__"), TEXT("/") + Prefix + TEXT("05__")); }, 0},
		{TEXT("a folder someone made meanwhile"), 0,
			[](const FString& Prefix) -> TUniquePtr<FFaultInjectingPlatformFile> { return MakeUnique<FFolderMadeMeanwhile>(Prefix + TEXT("03__"), TEXT("/no such folder/")); }, 10},
	};
	// Ids (in a folder's name after "__" too), the library's place and the run's prefix, which differ between the runs.
	const auto Plain = [this](const FString& Text, const FString& Prefix, const TArray<FZellvaneEntryPtr>& Saved) {
		FString Out = Text.Replace(*LibraryDir, TEXT("<L>"), ESearchCase::CaseSensitive);
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			Out = Out.Replace(*Entry->Id, TEXT("<ID>"), ESearchCase::CaseSensitive);
		}
		FString Kept;
		for (int32 Index = 0; Index < Out.Len(); ++Index)
		{
			Kept.AppendChar(Out[Index]);
			if (Out[Index] == TEXT('_') && Index > 0 && Out[Index - 1] == TEXT('_'))
			{
				while (Index + 1 < Out.Len() && FChar::IsAlnum(Out[Index + 1]))
				{
					++Index;
				}
				Kept += TEXT("<ID>");
			}
		}
		return Kept.Replace(*Prefix, TEXT("<P>"), ESearchCase::CaseSensitive);
	};
	const auto FoldersOf = [this](const FString& Prefix) {
		TArray<FString> Found;
		IFileManager::Get().IterateDirectoryRecursively(*FPaths::Combine(LibraryDir, TEXT("Assets")), [&Found, &Prefix](const TCHAR* Path, bool bIsDirectory) {
			const FString Name = FPaths::GetCleanFilename(FString(Path));
			if ((bIsDirectory && Name.StartsWith(Prefix)) || ZellvaneWorkMarker::IsMarkerName(Name))
			{
				Found.Add(Path);
			}
			return true;
		});
		return Found;
	};
	int32 Run = 0;
	for (const FCase& Case : Cases)
	{
		TArray<FString> Described[2];
		TArray<FString> Warnings[2];
		TArray<FString> Logged[2];
		TArray<FString> MarkLogged[2];
		for (const int32 Mode : {0, 1})
		{
			FZellvaneManagerTestAccess::SetSaveCopiesWhilePlanning(Mode == 1);
			const FString Prefix = FString::Printf(TEXT("SM_Ahead%c"), TEXT('A') + Run++);
			const TArray<FAssetData> Assets = MakeMeshes(Prefix, 10);
			TArray<FZellvaneEntryPtr> Saved;
			if (Case.Existing > 0)
			{
				ASSERT_EQ(Save(TArray<FAssetData>(Assets.GetData(), Case.Existing), Saved, NoThumbnails()), Case.Existing) << TCHAR_TO_UTF8(Case.Name);
			}
			const TArray<FZellvaneEntryPtr> Before = Saved;
			int32 Created = 0;
			FLogCapture Log;
			{
				const TUniquePtr<FFaultInjectingPlatformFile> Faults = Case.Faults(Prefix);
				Created = Save(Assets, Saved, NoThumbnails());
			}
			EXPECT_EQ(Created, Case.Created) << TCHAR_TO_UTF8(Case.Name) << (Mode == 1 ? " while planning" : " after the plan");
			TArray<FZellvaneEntryPtr> Known = Saved;
			Known.Append(Before);
			for (const FZellvaneEntryPtr& Entry : Saved)
			{
				FString Line = FString::Printf(TEXT("%s in %s [%s] %s total=%lld:"), *Entry->DisplayName, *Entry->Category, *FString::Join(Entry->Tags, TEXT(",")),
					*Entry->PrimaryPackage, (long long)Entry->TotalSizeBytes);
				for (const FZellvaneFileRecord& File : Entry->Files)
				{
					Line += FString::Printf(TEXT(" %s=%lld(%s)"), *File.FileNameInEntry, (long long)File.SizeBytes, *File.PackageName);
				}
				FZellvaneEntry OnDisk;
				EXPECT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), OnDisk)) << TCHAR_TO_UTF8(*Entry->EntryFolder);
				Line += FString::Printf(TEXT(" | record files=%d signature=%d | disk: "), OnDisk.Files.Num(), OnDisk.ContentSignature == Entry->ContentSignature ? 1 : 0)
					+ FString::Join(FilesBelow(Entry->EntryFolder), TEXT(" "));
				Described[Mode].Add(Plain(Line, Prefix, Known));
			}
			Described[Mode].Add(FString::Printf(TEXT("%d folder(s) or mark(s) of the save"), FoldersOf(Prefix).Num()));
			TArray<FString> Theirs;
			IFileManager::Get().FindFilesRecursive(Theirs, *LibraryDir, TEXT("theirs.txt"), true, false);
			Described[Mode].Add(FString::Printf(TEXT("%d file(s) of someone else's"), Theirs.FilterByPredicate([&Prefix](const FString& Path) { return Path.Contains(Prefix); }).Num()));
			for (const FString& Warning : FZellvaneManager::Get().GetLastWarnings())
			{
				Warnings[Mode].Add(Plain(Warning, Prefix, Known));
			}
			for (const FCapturedLogLine& Line : Log.GetLines())
			{
				// Times, and the thumbnail pass, which the run before may have left running, aside.
				if (Line.Category == FName(TEXT("LogOxtarra")) && Line.Verbosity <= ELogVerbosity::Log && !Line.Message.Contains(TEXT("[perf]"))
					&& !Line.Message.StartsWith(TEXT("[auto-repair]")))
				{
					// The marks are made on a pool thread while the game thread plans, in either mode: where a mark's
					// line falls among the game thread's lines is a matter of timing, so those lines are compared apart.
					const bool bFromMarking = Line.Message.StartsWith(TEXT("could not mark the folder as work in progress"));
					(bFromMarking ? MarkLogged[Mode] : Logged[Mode]).Add(Plain(Line.Message, Prefix, Known));
				}
			}
		}
		FZellvaneManagerTestAccess::SetSaveCopiesWhilePlanning(true);
		const auto Text = [](const TArray<FString>& Lines) { return std::string(TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")))); };
		EXPECT_EQ(Text(Described[1]), Text(Described[0])) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Text(Warnings[1]), Text(Warnings[0])) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Text(Logged[1]), Text(Logged[0])) << TCHAR_TO_UTF8(Case.Name);
		MarkLogged[0].Sort();
		MarkLogged[1].Sort();
		EXPECT_EQ(Text(MarkLogged[1]), Text(MarkLogged[0])) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_GE(Logged[0].Num(), Case.Created) << TCHAR_TO_UTF8(Case.Name);
	}
}

// A large save fills in the records of the items whose every file arrived side by side; the others take the serial
// pass with its warnings and roll-backs. Either way each record, the warnings and the library on disk are those of
// the serial pass over the same plan and copy.
TEST_F(SaveFinalize, RecordsFilledSideBySideAreThoseOfTheSerialPass)
{
	using FPlan = FZellvaneManager::FSavePlan;
	struct FCase
	{
		const TCHAR* Name;
		// Changes the plan, the copy's result or the options before the finalisation, as the copy could have left them.
		TFunction<void(FPlan&, FZellvaneCopyResult&, FZellvaneSaveOptions&)> Change;
		int32 Created;
	};
	const FCase Cases[] = {
		{TEXT("every file arrived"), [](FPlan&, FZellvaneCopyResult&, FZellvaneSaveOptions&) {}, 8},
		{TEXT("a size the plan did not know"), [](FPlan& Plan, FZellvaneCopyResult&, FZellvaneSaveOptions&) { Plan.Items[2].Files[0].SizeBytes = 0; }, 8},
		{TEXT("sizes the copy did not measure"),
			[](FPlan& Plan, FZellvaneCopyResult& Copy, FZellvaneSaveOptions&) {
				for (int32 Job = Plan.Items[3].FirstJobIndex; Job < Plan.Items[3].FirstJobIndex + Plan.Items[3].Jobs.Num(); ++Job)
				{
					Copy.CopiedSizes[Job] = FZellvaneCopyJobResult::NotMeasured;
				}
			},
			8},
		{TEXT("a copy that failed"),
			[](FPlan& Plan, FZellvaneCopyResult& Copy, FZellvaneSaveOptions&) {
				const int32 Job = Plan.Items[4].FirstJobIndex + 1;
				IFileManager::Get().Delete(*Plan.Jobs[Job].DestFile);
				Copy.CopiedJobIndices.Remove(Job);
				--Copy.CopiedCount;
				++Copy.FailedCount;
			},
			7},
		{TEXT("a package the user left out"),
			[](FPlan& Plan, FZellvaneCopyResult&, FZellvaneSaveOptions& Options) { Options.ExcludedPackages.Add(Plan.Items[5].Files[1].PackageName); }, 8},
	};
	// The records and the library's folders of the entries made, with the prefix of their names taken out.
	const auto Describe = [](const FString& Prefix, const TArray<FZellvaneEntryPtr>& Created) {
		TArray<FString> Lines;
		for (const FZellvaneEntryPtr& Entry : Created)
		{
			FString Line = FString::Printf(TEXT("%s in %s [%s] %s total=%lld signature-is-the-disks=%d:"), *Entry->DisplayName, *Entry->Category,
				*FString::Join(Entry->Tags, TEXT(",")), *Entry->PrimaryPackage, (long long)Entry->TotalSizeBytes,
				Entry->ContentSignature == FZellvaneManager::Get().ComputeEntrySignature(*Entry) ? 1 : 0);
			for (const FZellvaneFileRecord& File : Entry->Files)
			{
				Line += FString::Printf(TEXT(" %s=%lld(%s)"), *File.FileNameInEntry, (long long)File.SizeBytes, *File.PackageName);
			}
			Line += TEXT(" | disk: ") + FString::Join(FilesBelow(Entry->EntryFolder), TEXT(" "));
			Lines.Add(Line.Replace(*Prefix, TEXT("<P>"), ESearchCase::CaseSensitive));
		}
		return Lines;
	};
	int32 Run = 0;
	for (const FCase& Case : Cases)
	{
		TArray<FString> Described[2];
		TArray<FString> Warnings[2];
		TArray<FString> Logged[2];
		for (const int32 Writers : {1, 4})
		{
			const int32 Mode = Writers == 1 ? 0 : 1;
			CVarOxtarraFinalizeWriteWorkers->Set(Writers);
			const FString Prefix = FString::Printf(TEXT("SM_Fill%c"), TEXT('A') + Run++);
			FPlan Planned = Plan(MakeMeshes(Prefix, 8));
			ASSERT_EQ(Planned.Items.Num(), 8) << TCHAR_TO_UTF8(Case.Name);
			FZellvaneCopyResult Copy = FZellvaneCopyRunner::RunSync(Planned.Jobs);
			FZellvaneSaveOptions Options = NoThumbnails();
			Case.Change(Planned, Copy, Options);
			FZellvaneManagerTestAccess::SetWarnings({}, 0);
			TArray<FZellvaneEntryPtr> Created;
			FLogCapture Log;
			EXPECT_EQ(FZellvaneManagerTestAccess::FinalizeSavePlan(Planned, Options, Copy, false, Created), Case.Created) << TCHAR_TO_UTF8(Case.Name);
			// The lines of each item in the items' order (a folder's id left out).
			for (const FCapturedLogLine& Line : Log.GetLines())
			{
				if (Line.Message.StartsWith(TEXT("Filled in")) || Line.Message.StartsWith(TEXT("Asset stored")) || Line.Message.StartsWith(TEXT("[dep-picker]")))
				{
					FString Kept;
					Logged[Mode].Add((Line.Message.Split(TEXT(" -> "), &Kept, nullptr) ? Kept : Line.Message).Replace(*Prefix, TEXT("<P>"), ESearchCase::CaseSensitive));
				}
			}
			Described[Mode] = Describe(Prefix, Created);
			for (const FString& Warning : FZellvaneManager::Get().GetLastWarnings())
			{
				Warnings[Mode].Add(Warning.Replace(*Prefix, TEXT("<P>"), ESearchCase::CaseSensitive));
			}
			TArray<FString> Folders;
			IFileManager::Get().FindFiles(Folders, *FPaths::Combine(LibraryDir, TEXT("Assets"), Created[0]->Category, Prefix + TEXT("*")), false, true);
			EXPECT_EQ(Folders.Num(), Case.Created) << TCHAR_TO_UTF8(Case.Name) << ": the folder of an item that failed goes";
		}
		EXPECT_EQ(Described[0].Num(), Case.Created) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Described[1], Described[0]) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Warnings[1], Warnings[0]) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Logged[1], Logged[0]) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_GE(Logged[0].Num(), Case.Created) << TCHAR_TO_UTF8(Case.Name);
		for (const FString& Line : Described[0])
		{
			EXPECT_TRUE(Line.Contains(TEXT("signature-is-the-disks=1"))) << TCHAR_TO_UTF8(*Line);
		}
	}
}
