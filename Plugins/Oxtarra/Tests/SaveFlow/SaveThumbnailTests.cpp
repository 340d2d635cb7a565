#include "SaveFlow/SaveFlowTestProject.h"

#include "Engine/StaticMesh.h"
#include "Testing/StaticMeshCompilingTestHooks.h"
#include "Testing/TestClock.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneThumbnails.h"

using SaveThumbnails = FSaveFlowProject;

TEST_F(SaveThumbnails, SmallSavesRenderAndLargeSavesQueuePlaceholders)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_T"), 4);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Assets[0]}, Saved), 1);
	const FZellvaneEntry& Rendered = *Saved[0];
	EXPECT_EQ(Rendered.ThumbnailFile, FString::Printf(TEXT("Thumbnails/%s.png"), *Rendered.Id));
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(Rendered.Id)));
	EXPECT_FALSE(Rendered.bThumbnailIsPlaceholder);
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 0) << "a fresh render is not queued";
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-save] quick synchronous render for \"SM_T00\"")));

	Log.Clear();
	ASSERT_EQ(Save(Assets, Saved), 4);
	for (const FZellvaneEntryPtr& Entry : Saved)
	{
		EXPECT_TRUE(Entry->bThumbnailIsPlaceholder) << TCHAR_TO_UTF8(*Entry->DisplayName);
		EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(Entry->Id))) << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 4);
	EXPECT_FALSE(Log.Contains(TEXT("quick synchronous render"))) << "saves of more than 3 items never render on the game thread";
	EXPECT_EQ(Log.Count(TEXT("queued for background generation (4 asset(s) in this batch)")), 4);
}

TEST_F(SaveThumbnails, StoredEngineThumbnailIsTakenAndStillQueued)
{
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/SM_Stored");
	Desc.LODs.Add(UE::StandIn::Testing::MakeCubeLOD());
	Desc.ThumbnailPNG = UE::StandIn::Testing::MakeSolidPNG(64, 64, FColor(10, 200, 30, 255));
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	Scan();
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Asset(Desc.PackageName)}, Saved), 1);
	EXPECT_FALSE(Saved[0]->bThumbnailIsPlaceholder);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-save] used the engine's stored thumbnail for \"SM_Stored\"")));
	EXPECT_FALSE(Log.Contains(TEXT("quick synchronous render"))) << "the stored picture comes before any render";
	EXPECT_EQ(FZellvaneManager::Get().GetPendingThumbnailCount(), 1) << "the background renderer may still replace it";
}

namespace
{
	// The wait for a mesh build, stepped on a frozen test clock: each pause of the wait moves the clock on by a
	// fixed amount instead of sleeping, and the build can end at a chosen point of the wait.
	class FSteppedMeshBuildWait
	{
	public:
		explicit FSteppedMeshBuildWait(double InClockPerPause)
			: ClockPerPause(InClockPerPause)
		{
			FTestClock::Freeze();
			FZellvaneManagerTestAccess::SetMeshBuildPollSleep([this](float Seconds) { Pause(Seconds); });
		}
		~FSteppedMeshBuildWait()
		{
			FZellvaneManagerTestAccess::SetMeshBuildPollSleep(nullptr);
			FTestClock::Unfreeze();
		}

		// The mesh's build ends once the wait has lasted this long (by the clock).
		void FinishBuildAfter(UStaticMesh* InMesh, double Seconds)
		{
			Mesh = InMesh;
			FinishAfterSeconds = Seconds;
		}

		const double ClockPerPause;
		double ClockWaited = 0.0;
		double PausesAsked = 0.0;
		int32 Pauses = 0;

	private:
		// A wait that never ends would hang the test; past this many pauses the build is ended and the test fails.
		static constexpr int32 RunawayPauses = 1000;

		void Pause(float Seconds)
		{
			++Pauses;
			PausesAsked += Seconds;
			ClockWaited += ClockPerPause;
			FTestClock::Advance(ClockPerPause);
			if (Mesh && (ClockWaited >= FinishAfterSeconds - 1e-9 || Pauses > RunawayPauses))
			{
				UE::StandIn::Testing::FinishCompiling(Mesh);
				Mesh = nullptr;
			}
		}

		UStaticMesh* Mesh = nullptr;
		double FinishAfterSeconds = 0.0;
	};
}

TEST_F(SaveThumbnails, MeshStillBuildingIsWaitedForAtMostOneAndAHalfSeconds)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Build"), 2);
	UStaticMesh* const Slow = LoadObject<UStaticMesh>(nullptr, *ObjectPath(TEXT("/Game/Props/SM_Build00")));
	UStaticMesh* const Quick = LoadObject<UStaticMesh>(nullptr, *ObjectPath(TEXT("/Game/Props/SM_Build01")));
	ASSERT_TRUE(Slow && Quick);
	UE::StandIn::Testing::StartCompiling(Slow, 0.0f);
	UE::StandIn::Testing::StartCompiling(Quick, 0.0f);
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	{
		// Pauses as long as asked: the wait gives up when 1.5 s have passed.
		FSteppedMeshBuildWait Wait(0.025);
		ASSERT_EQ(Save({Assets[0]}, Saved), 1);
		EXPECT_EQ(Wait.Pauses, 60);
		EXPECT_NEAR(Wait.ClockWaited, 1.5, 1e-6);
	}
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-save] quick render skipped for \"SM_Build00\" (render data still building after 1.5 s)")));
	EXPECT_TRUE(Saved[0]->bThumbnailIsPlaceholder);
	EXPECT_EQ(FZellvaneManager::Get().GetPendingThumbnailCount(), 1);

	// However the pauses and the clock relate, the wait ends by 1.5 s of the clock or of pauses asked for,
	// overshooting by at most the pause that crossed the limit.
	struct FCase
	{
		const char* What;
		double ClockPerPause;
		int32 MinPauses;
		int32 MaxPauses;
	};
	for (const FCase& Case : {FCase{"a loaded machine oversleeps each pause", 0.1, 15, 16}, FCase{"a clock that does not move", 0.0, 60, 60}})
	{
		FSteppedMeshBuildWait Wait(Case.ClockPerPause);
		Log.Clear();
		FZellvaneManagerTestAccess::MakeSaveTimeThumbnail(Saved[0], 128, 1);
		EXPECT_TRUE(Log.Contains(TEXT("(render data still building after 1.5 s)"))) << Case.What;
		EXPECT_GE(Wait.Pauses, Case.MinPauses) << Case.What;
		EXPECT_LE(Wait.Pauses, Case.MaxPauses) << Case.What;
		EXPECT_LE(Wait.ClockWaited, 1.5 + Case.ClockPerPause + 1e-6) << Case.What;
		EXPECT_LE(Wait.PausesAsked, 1.5 + 1e-4) << Case.What;
	}
	UE::StandIn::Testing::FinishCompiling(Slow);

	// The engine finishes mesh builds off the game thread while the wait pauses; here the build ends 0.3 s
	// into the wait, and the wait stops at its next look.
	FSteppedMeshBuildWait Wait(0.025);
	Wait.FinishBuildAfter(Quick, 0.3);
	Log.Clear();
	const int32 PendingBefore = FZellvaneManager::Get().GetPendingThumbnailCount();
	ASSERT_EQ(Save({Assets[1]}, Saved), 1);
	EXPECT_NEAR(Wait.ClockWaited, 0.3, 1e-6);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-save] quick synchronous render for \"SM_Build01\"")));
	EXPECT_FALSE(Saved[0]->bThumbnailIsPlaceholder);
	EXPECT_EQ(FZellvaneManager::Get().GetPendingThumbnailCount(), PendingBefore) << "the rendered one is not queued";
}

TEST_F(SaveThumbnails, EntryWithoutObjectPathGetsPlaceholderOrKeepsItsPictureWhenThumbnailsCannotBeWritten)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
	Entry->Id = TEXT("0123456789abcdef0123456789abcdef");
	Entry->DisplayName = TEXT("Pathless");
	Entry->PrimaryClass = TEXT("StaticMesh");
	Entry->ThumbnailFile = TEXT("Earlier/picture.png");
	FLogCapture Log;
	FZellvaneManagerTestAccess::MakeSaveTimeThumbnail(Entry, 128, 1);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-save] quick render skipped for \"Pathless\" (asset not loaded)")));
	EXPECT_TRUE(Entry->bThumbnailIsPlaceholder);
	EXPECT_EQ(Entry->ThumbnailFile, FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id));
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 1);

	// A file where the thumbnails folder should be: no picture can be written at all.
	IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("Thumbnails")), false, true);
	WriteText(FPaths::Combine(LibraryDir, TEXT("Thumbnails")), TEXT("not a folder"));
	Entry->ThumbnailFile = TEXT("Earlier/picture.png");
	Entry->bThumbnailIsPlaceholder = false;
	FZellvaneManagerTestAccess::MakeSaveTimeThumbnail(Entry, 128, 5);
	EXPECT_EQ(Entry->ThumbnailFile, TEXT("Earlier/picture.png"));
	EXPECT_FALSE(Entry->bThumbnailIsPlaceholder);
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 2) << "the last rung always queues";
}
