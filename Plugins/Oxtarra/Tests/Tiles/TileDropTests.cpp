#include "TileDragTestSupport.h"
#include "Zellvane.h"

#include "ZellvaneImportJournal.h"

#include "ContentBrowserDelegates.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LevelEditorTestHooks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
	// Lets a held file call go should the game thread still be blocked on it after a long while, so that a drop that
	// waits for it fails its test instead of hanging it. Whether it had to is what the test asks.
	class FHeldCallWatch
	{
	public:
		explicit FHeldCallWatch(FFaultInjectingPlatformFile& Faults)
			: Thread([this, &Faults]() {
				std::unique_lock<std::mutex> Lock(Mutex);
				if (!Ended.wait_for(Lock, std::chrono::seconds(60), [this]() { return bEnded; }))
				{
					bReleased = true;
					Faults.ReleaseHeld();
				}
			})
		{
		}
		~FHeldCallWatch()
		{
			{
				const std::lock_guard<std::mutex> Lock(Mutex);
				bEnded = true;
			}
			Ended.notify_all();
			Thread.join();
		}
		bool HadToRelease()
		{
			const std::lock_guard<std::mutex> Lock(Mutex);
			return bReleased;
		}

	private:
		std::mutex Mutex;
		std::condition_variable Ended;
		bool bEnded = false;
		bool bReleased = false;
		std::thread Thread;
	};

	// A scene viewport whose widget was never laid out: it has a size and a mouse position but no geometry.
	class FUnlaidViewport : public FSceneViewport
	{
	public:
		FUnlaidViewport(FViewportClient* Client, const FIntPoint& Size, const FIntPoint& Mouse) : FSceneViewport(Client, nullptr)
		{
			SetSizeXY(Size);
			MousePosition = Mouse;
		}
	};
}

// The drop handling, driven from the state a drag leaves behind (the op, the tile's members and the drag memory).
class FTileDropTest : public FTileDragTest
{
protected:
	void SetUp() override
	{
		FTileDragTest::SetUp();
		Entry = SaveThenRemoveFromProject(TEXT("/Game/Props/SM_Late"));
		ASSERT_TRUE(Entry.IsValid());
		OpenPanelAndViewport();
		Tile = FindTile(TEXT("SM_Late"));
		ASSERT_TRUE(Tile.IsValid());
	}

	void TearDown() override
	{
		Operation.Reset();
		Tile.Reset();
		FTileDragTest::TearDown();
	}

	// The tile as a drag that left the panel with an empty op leaves it at the drop.
	void ArmDroppedDrag(const FVector2D& Screen, FLevelEditorViewportClient* Client, int32 CountAtStart)
	{
		Operation = FZellvaneTileDragDropOp::New({}, FSlateBrush(), false, TEXT("StaticMesh"), FText::FromString(Entry->DisplayName), Entry, Tile);
		Tile->ActiveDragOp = Operation;
		Tile->bDropHandled = false;
		Tile->bDragLeftPanel = true;
		Tile->LevelActorCountAtDragStart = CountAtStart;
		ZellvaneTileDrag::SetLastDragScreenPosition(Screen);
		ZellvaneTileDrag::SetLastDragViewportClient(Client);
	}

	// A drop on the viewport whose entry is not in the project (its folder there removed), with nothing imported by the
	// drag yet: its release imports. The level's actors before it.
	int32 ArmDropThatImports()
	{
		const FString Content = FPaths::GetPath(FPackageName::LongPackageNameToFilename(TEXT("/Game/Props/SM_Late"), TEXT(".uasset")));
		IFileManager::Get().DeleteDirectory(*Content, false, true);
		const int32 ActorsBefore = LevelActors(false).Num();
		Log.Clear();
		ArmDroppedDrag(ViewportPoint(), &Viewport->GetLevelViewportClient(), SZellvaneTile::CountLevelActors(EditorWorld()));
		Tile->bDragImportedEntry = false;
		return ActorsBefore;
	}

	// The drop, and the frames until the import its catch-up started has ended (its copies run on the pool).
	void Drop()
	{
		Tile->HandleViewportDrop();
		ASSERT_TRUE(WaitForDragImport(Tile));
	}

	FZellvaneEntryPtr Entry;
	TSharedPtr<SZellvaneTile> Tile;
	TSharedPtr<FZellvaneTileDragDropOp> Operation;
};

TEST_F(FTileDropTest, AnEmptyOpIsCaughtUpByImportingAndPlacingAtTheConvertedPixelOnceForTwoCalls)
{
	const FVector2D Screen = ViewportPoint(0.5, 0.6);
	FIntPoint Expected;
	ASSERT_TRUE(SZellvaneTile::ScreenToViewportPixel(&Viewport->GetLevelViewportClient(), Screen, Expected));
	ArmDroppedDrag(Screen, &Viewport->GetLevelViewportClient(), SZellvaneTile::CountLevelActors(EditorWorld()));
	Drop();
	Drop();
	EXPECT_EQ(Log.Count(TEXT("drop point")), 1) << "the op and the tracking ticker both call it; it runs once";
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("viewport pixel (%d, %d) [converted=yes, viewport size=X=420 Y=320, drag moves=0]"), Expected.X, Expected.Y)));
	EXPECT_TRUE(Log.Contains(TEXT("[drag] \"SM_Late\": nothing was placed and the drag object was still empty -> catch-up import + place")));
	EXPECT_TRUE(Log.Contains(TEXT("[drag] \"SM_Late\": catch-up placed 1 actor(s) from 1 object(s) (viewport said ok)")));
	EXPECT_TRUE(IsInProjectFolder(TEXT("/Game/Props/SM_Late")));
	EXPECT_EQ(LevelActors(false).Num(), 1);
	EXPECT_FALSE(Tile->ActiveDragOp.IsValid());
	EXPECT_EQ(ZellvaneTileDrag::GetLastDragScreenPosition(), FVector2D(-1.0, -1.0));
	Pump(10);
	EXPECT_FALSE(Log.Contains(TEXT("catch-up retry")));
}

// The catch-up of a drag whose op stayed empty imports the whole Blueprint entry, once: the placed actor shows its
// meshes and their material, and no note calls a file that the catch-up wrote itself one that was already there.
TEST_F(FTileDropTest, TheCatchUpImportsTheWholeEntryOnceBeforeItPlaces)
{
	Entry = SaveStandThenRemoveFromProject();
	ASSERT_TRUE(Entry.IsValid());
	Panel->RefreshFromLibrary();
	Driver->Frame(3);
	Tile = FindTile(TEXT("BP_Stand"));
	ASSERT_TRUE(Tile.IsValid());
	Log.Clear();
	ArmDroppedDrag(ViewportPoint(), &Viewport->GetLevelViewportClient(), SZellvaneTile::CountLevelActors(EditorWorld()));
	Drop();
	for (const FString& Package : StandPackages())
	{
		EXPECT_TRUE(IsInProjectFolder(Package)) << TCHAR_TO_UTF8(*Package);
	}
	const TArray<AActor*> Placed = LevelActors(false);
	ASSERT_EQ(Placed.Num(), 1);
	EXPECT_EQ(ShownMeshesAndMaterials(Placed[0]), StandAsPlaced);
	EXPECT_EQ(Log.Count(TEXT("[perf] import-to-project (copied on the pool)")), 1);
	EXPECT_FALSE(Log.Contains(TEXT("already exists in this project")));
}

TEST_F(FTileDropTest, AnActorCountThatChangedMeansTheEnginePlacedAndNothingMoreHappens)
{
	ArmDroppedDrag(ViewportPoint(), &Viewport->GetLevelViewportClient(), SZellvaneTile::CountLevelActors(EditorWorld()) + 1);
	Drop();
	EXPECT_FALSE(Log.Contains(TEXT("drop point")));
	EXPECT_FALSE(IsInProjectFolder(TEXT("/Game/Props/SM_Late")));
	EXPECT_EQ(Tile->LevelActorCountAtDragStart, -1);
	EXPECT_EQ(ZellvaneTileDrag::GetLastDragViewportClient(), nullptr);
}

TEST_F(FTileDropTest, ACountUnknownAtTheStartAlwaysRunsTheCatchUp)
{
	ArmDroppedDrag(ViewportPoint(), &Viewport->GetLevelViewportClient(), -1);
	Drop();
	EXPECT_TRUE(Log.Contains(TEXT("catch-up placed 1 actor(s)")));
}

TEST_F(FTileDropTest, AViewportWithoutGeometryTakesItsOwnMousePosition)
{
	const TSharedPtr<FLevelEditorViewportClient> Client = MakeShared<FLevelEditorViewportClient>();
	FUnlaidViewport Unlaid(Client.Get(), FIntPoint(300, 200), FIntPoint(150, 120));
	Client->Viewport = &Unlaid;
	ArmDroppedDrag(FVector2D(5000.0, 5000.0), Client.Get(), SZellvaneTile::CountLevelActors(EditorWorld()));
	Drop();
	EXPECT_TRUE(Log.Contains(TEXT("viewport pixel (150, 120) [converted=no, viewport size=X=300 Y=200")));
	EXPECT_TRUE(Log.Contains(TEXT("catch-up placed 1 actor(s)")));
	Client->Viewport = nullptr;
}

// The viewport a drag last crossed is not where it ends: a release below it (on the Content Browser), back over the
// panel or beside it maps to a pixel off the viewport, and nothing is placed, neither there nor by a retry. The user
// meant that: the drop point and one line saying so are all it logs, no warning. A viewport never laid out whose own
// mouse position is off it gives no place either, which is worth a warning.
TEST_F(FTileDropTest, AReleaseOffTheViewportPlacesNothing)
{
	struct FCase
	{
		const char* Name;
		FVector2D Screen;
	};
	const FCase Cases[] = {{"below the viewport", ViewportPoint(0.5, 1.4)}, {"back over the panel", PanelPoint(Tile)}, {"beside it", ViewportPoint(1.05, 0.5)}};
	for (const FCase& Case : Cases)
	{
		Log.Clear();
		ArmDroppedDrag(Case.Screen, &Viewport->GetLevelViewportClient(), SZellvaneTile::CountLevelActors(EditorWorld()));
		Drop();
		EXPECT_TRUE(Log.Contains(TEXT("[converted=no, viewport size=X=420 Y=320"))) << Case.Name;
		EXPECT_TRUE(Log.Contains(TEXT("[drag] \"SM_Late\": released outside the level viewport -> no place to drop on"))) << Case.Name;
		TArray<FString> DropLines;
		for (const FCapturedLogLine& Line : Log.Find(TEXT("[drag")))
		{
			DropLines.Add(Line.Message.Left(Line.Message.Find(TEXT(" ->"))));
			EXPECT_EQ(Line.Verbosity, ELogVerbosity::Display) << Case.Name << ": " << TCHAR_TO_UTF8(*Line.Message);
		}
		EXPECT_EQ(DropLines, TArray<FString>({TEXT("[drag] \"SM_Late\": drop point"), TEXT("[drag] \"SM_Late\": released outside the level viewport")}))
			<< Case.Name;
	}

	const TSharedPtr<FLevelEditorViewportClient> Client = MakeShared<FLevelEditorViewportClient>();
	FUnlaidViewport Unlaid(Client.Get(), FIntPoint(300, 200), FIntPoint(340, 120));
	Client->Viewport = &Unlaid;
	Log.Clear();
	ArmDroppedDrag(ViewportPoint(), Client.Get(), SZellvaneTile::CountLevelActors(EditorWorld()));
	Drop();
	EXPECT_TRUE(Log.Contains(TEXT("viewport pixel (340, 120) [converted=no, viewport size=X=300 Y=200")));
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Late\": no level viewport under the cursor -> nothing was placed")), 1);
	Client->Viewport = nullptr;
	Pump(10);
	EXPECT_EQ(LevelActors(false).Num(), 0);
	EXPECT_FALSE(Log.Contains(TEXT("catch-up retry")));
}

// The Content Browser takes the drop of a tile whose entry the drag has not brought: the entry comes into the project
// once and is shown there, named with the folder it is in; the drag's own drop handling then places nothing, even
// where the release point would lie on the viewport.
TEST_F(FTileDropTest, ADropTheContentBrowserTookImportsAndShowsTheEntryAndPlacesNothing)
{
	ArmDroppedDrag(ViewportPoint(), &Viewport->GetLevelViewportClient(), SZellvaneTile::CountLevelActors(EditorWorld()));
	EXPECT_TRUE(FZellvaneModule::OnContentBrowserDrop(FAssetViewDragAndDropExtender::FPayload(Operation, {FName(TEXT("/Game/Elsewhere"))}, {})));
	ASSERT_TRUE(WaitForDragImport(Tile));
	EXPECT_TRUE(IsInProjectFolder(TEXT("/Game/Props/SM_Late")));
	EXPECT_TRUE(Log.Contains(TEXT("[cb-drop] took over the content-browser drop for \"SM_Late\" (no engine asset move)")));
	TArray<FString> Texts;
	for (const TSharedRef<SNotificationItem>& Note : Driver->GetNotifications())
	{
		Texts.Add(Note->GetText().ToString());
	}
	EXPECT_EQ(Texts, TArray<FString>{TEXT("「SM_Late」已经在本工程里（Content/Props）—— 已在内容浏览器里定位它，而不是搬动资产")});

	Drop();
	EXPECT_TRUE(Log.Contains(TEXT("[drag] \"SM_Late\": dropped on the Content Browser -> shown there, nothing placed in the level")));
	EXPECT_FALSE(Log.Contains(TEXT("drop point")));
	Pump(10);
	EXPECT_EQ(LevelActors(false).Num(), 0);
	EXPECT_EQ(Log.Count(TEXT("[perf] import-to-project (copied on the pool)")), 1);
}

TEST_F(FTileDropTest, ARefusedDropGetsExactlyOneRetryAfterFiftyMilliseconds)
{
	Viewport->GetLevelViewportClient().SetCurrentViewport();
	ArmDroppedDrag(ViewportPoint(), &Viewport->GetLevelViewportClient(), SZellvaneTile::CountLevelActors(EditorWorld()));
	UE::StandIn::Testing::FailNextDropObjectsAtCoordinates();
	Drop();
	EXPECT_TRUE(Log.Contains(TEXT("catch-up placed 0 actor(s) from 1 object(s) (viewport said no)")));
	Pump(1);
	EXPECT_FALSE(Log.Contains(TEXT("catch-up retry"))) << "not before 0.05 s";
	Pump(4);
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Late\": catch-up retry placed 1 actor(s) (viewport said ok)")), 1);
	Pump(20);
	EXPECT_EQ(Log.Count(TEXT("catch-up retry")), 1);
	EXPECT_EQ(LevelActors(false).Num(), 1);
}

TEST_F(FTileDropTest, NoViewportAtAllPlacesNothingWithAWarning)
{
	ArmDroppedDrag(FVector2D(-1.0, -1.0), nullptr, SZellvaneTile::CountLevelActors(EditorWorld()));
	GCurrentLevelEditingViewportClient = nullptr;
	Drop();
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("[drag] \"SM_Late\": no level viewport under the cursor -> nothing was placed"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(LevelActors(false).Num(), 0);
}

// A drop that imports takes the import's journal to the storage device and copies on the pool: with that flush held,
// the drop on the viewport and the one the Content Browser takes return at once and the frames go on, nothing copied
// yet; once the flush is through, the entry comes in and is placed, or shown in the Content Browser.
TEST_F(FTileDropTest, ADropThatImportsNeverWaitsOnTheGameThreadForItsJournalToReachTheDevice)
{
	struct FRoad
	{
		const char* Name;
		bool bOnContentBrowser;
	};
	const FRoad Roads[] = {{"the drop on the viewport", false}, {"the drop the Content Browser took", true}};
	for (const FRoad& Road : Roads)
	{
		const int32 ActorsBefore = ArmDropThatImports();
		FFaultInjectingPlatformFile Faults;
		Faults.HoldNth(EFileFault::Flush, 1);
		{
			FHeldCallWatch Watch(Faults);
			if (Road.bOnContentBrowser)
			{
				EXPECT_TRUE(FZellvaneModule::OnContentBrowserDrop(FAssetViewDragAndDropExtender::FPayload(Operation, {FName(TEXT("/Game/Elsewhere"))}, {})));
			}
			else
			{
				Tile->HandleViewportDrop();
			}
			ASSERT_FALSE(Watch.HadToRelease()) << Road.Name << ": the game thread waited for the journal's flush";
			ASSERT_TRUE(FTestFrames::PumpUntil([&Faults]() { return Faults.IsHolding(); })) << Road.Name;
			Pump(3);
			EXPECT_FALSE(IsInProjectFolder(TEXT("/Game/Props/SM_Late"))) << Road.Name << ": nothing is copied before the journal is on the device";
			EXPECT_EQ(LevelActors(false).Num(), ActorsBefore) << Road.Name;
			Faults.ReleaseHeld();
		}
		ASSERT_TRUE(WaitForDragImport(Tile)) << Road.Name;
		Pump(3);
		EXPECT_TRUE(IsInProjectFolder(TEXT("/Game/Props/SM_Late"))) << Road.Name;
		const TArray<FFaultInjectingPlatformFile::FFullFlush> Flushes = Faults.GetFullFlushes();
		ASSERT_FALSE(Flushes.IsEmpty()) << Road.Name;
		EXPECT_TRUE(Flushes[0].Path.StartsWith(FZellvaneImportJournal::GetFolder() + TEXT("/"))) << Road.Name << ": the held flush was the journal's";
		EXPECT_EQ(Flushes[0].CopiesBefore, 0) << Road.Name;
		EXPECT_EQ(LevelActors(false).Num(), ActorsBefore + (Road.bOnContentBrowser ? 0 : 1)) << Road.Name;
		EXPECT_EQ(Log.Count(TEXT("[cb-drop] took over the content-browser drop for \"SM_Late\"")), Road.bOnContentBrowser ? 1 : 0) << Road.Name;
	}
}

// The drop's import ends frames after the release (a large entry copies for seconds): the level viewport it was
// released over may be gone by then, its tab closed or the layout changed. Held at the import's journal flush, the
// viewport stays open or is closed; once the import ends the entry is placed in the viewport that stayed, and in
// none that went, which is said once.
TEST_F(FTileDropTest, AViewportClosedWhileTheDropsImportIsHeldPlacesNothingAndSaysSoOnce)
{
	struct FCase
	{
		const char* Name;
		bool bCloseViewport;
	};
	const FCase Cases[] = {{"the viewport stays open", false}, {"the viewport's tab is closed meanwhile", true}};
	for (const FCase& Case : Cases)
	{
		const int32 ActorsBefore = ArmDropThatImports();
		FFaultInjectingPlatformFile Faults;
		Faults.HoldNth(EFileFault::Flush, 1);
		{
			FHeldCallWatch Watch(Faults);
			Tile->HandleViewportDrop();
			ASSERT_TRUE(FTestFrames::PumpUntil([&Faults]() { return Faults.IsHolding(); })) << Case.Name;
			if (Case.bCloseViewport)
			{
				Window->SetContent(Panel.ToSharedRef());
				Viewport.Reset();
				Driver->Frame(2);
				ASSERT_TRUE(GEditor->GetLevelViewportClients().IsEmpty()) << "the viewport's client is gone";
			}
			Faults.ReleaseHeld();
			ASSERT_FALSE(Watch.HadToRelease()) << Case.Name;
		}
		ASSERT_TRUE(WaitForDragImport(Tile)) << Case.Name;
		Pump(10);
		EXPECT_TRUE(IsInProjectFolder(TEXT("/Game/Props/SM_Late"))) << Case.Name << ": the import itself is kept";
		EXPECT_EQ(LevelActors(false).Num(), ActorsBefore + (Case.bCloseViewport ? 0 : 1)) << Case.Name;
		EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Late\": the level viewport it was released over was closed while the entry came in -> nothing was placed")),
			Case.bCloseViewport ? 1 : 0) << Case.Name;
		EXPECT_FALSE(Log.Contains(TEXT("no level viewport under the cursor"))) << Case.Name << ": one line says what happened";
		EXPECT_FALSE(Log.Contains(TEXT("catch-up retry"))) << Case.Name;
	}
}
