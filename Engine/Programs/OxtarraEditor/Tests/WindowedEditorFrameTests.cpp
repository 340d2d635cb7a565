/*
 * Runs the whole editor in a real window on a virtual X server and plays scripted sessions against
 * it with pointer, key and text events. A test builds a list of FStep and hands it to
 * FScriptedEditorRun, whose frame hook works through the steps in order while the editor's own
 * loop is running. Steps look up shown widgets by tag or text, turn their cached geometry into
 * desktop coordinates, push events there and wait for the effect in widgets, pixels or the world.
 * They share measurements through locals captured by reference, so a step relies on those before
 * it. The fixture has to prepare the display, the project copy and the settings before a run
 * starts.
 */
#include "HostEditor.h"
#include "SZellvaneBrowser.h"

#include "ZellvaneSubsystem.h"
#include "ZellvaneTypes.h"

#include "Editor.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/LayoutService.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/FileManager.h"
#include "LevelEditor.h"
#include "LevelEditorViewport.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "SceneView.h"
#include "Selection.h"
#include "StandIn/SlateWindowedHost.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "Testing/TestPlatform.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"
#include "Types/ISlateMetaData.h"
#include "UObject/Package.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STileView.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The widgets of every window that are on screen now (collapsed and hidden branches left out).
	void CollectShown(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<SWidget>>& Out)
	{
		// Returning here skips the children as well. They have to be skipped with the parent,
		// because a child of a collapsed widget can still report itself as visible.
		if (!Widget->GetVisibility().IsVisible())
		{
			return;
		}
		// A parent is added before its children, so searches that take the first match find the
		// outermost widget, and siblings come in child order.
		Out.Add(Widget);
		if (FChildren* Children = Widget->GetChildren())
		{
			for (int32 Index = 0; Index < Children->Num(); ++Index)
			{
				CollectShown(Children->GetChildAt(Index), Out);
			}
		}
	}

	TArray<TSharedRef<SWidget>> ShownWidgets()
	{
		TArray<TSharedRef<SWidget>> Out;
		TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetTopLevelWindows();
		// The array grows while it is walked, so Num() has to be read again on each pass and a
		// ranged for would not do. With one main window that has one menu window, Num() goes from
		// 1 to 2 on the first pass and the menu is collected on the second; windows nested deeper
		// are reached the same way.
		for (int32 Index = 0; Index < Windows.Num(); ++Index)
		{
			Windows.Append(Windows[Index]->GetChildWindows());
			CollectShown(Windows[Index], Out);
		}
		return Out;
	}

	TSharedPtr<SWidget> FindShown(TFunctionRef<bool(const TSharedRef<SWidget>&)> Predicate)
	{
		for (const TSharedRef<SWidget>& Widget : ShownWidgets())
		{
			// A widget that has just been created has an empty cached geometry until it is laid
			// out. The width test keeps it out, so callers do not click at a position that is not
			// yet real.
			if (Predicate(Widget) && Widget->GetCachedGeometry().GetLocalSize().X > 0.0)
			{
				return Widget;
			}
		}
		return nullptr;
	}

	TSharedPtr<SWidget> FindTagged(FName Tag)
	{
		return FindShown([Tag](const TSharedRef<SWidget>& Widget) {
			// Widgets without tag metadata give a null pointer here and are passed over. If
			// several shown widgets carry the tag, the first in tree order wins.
			const TSharedPtr<FTagMetaData> Meta = Widget->GetMetaData<FTagMetaData>();
			return Meta.IsValid() && Meta->Tag == Tag;
		});
	}

	TSharedPtr<SWidget> FindText(const FString& Text)
	{
		return FindShown([&Text](const TSharedRef<SWidget>& Widget) {
			// The type name is compared first because the static cast checks nothing itself. The
			// text has to match as a whole, unlike in FindShownTextUnder.
			return Widget->GetType() == FName(TEXT("STextBlock")) && StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString() == Text;
		});
	}

	FSlateRect RectOf(const TSharedPtr<SWidget>& Widget)
	{
		if (!Widget.IsValid())
		{
			// A missing widget gives a rectangle of no size whose centre is (-1, -1). A step that
			// looks for a widget that is not there therefore runs into its frame limit instead of
			// dereferencing null.
			return FSlateRect(-1.0, -1.0, -1.0, -1.0);
		}
		const FGeometry& Geometry = Widget->GetCachedGeometry();
		// The rectangle is in absolute desktop units, the same space in which the steps push their
		// pointer events.
		return FSlateRect(Geometry.GetAbsolutePosition(), Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize());
	}

	FVector2D CentreOfRect(const FSlateRect& Rect)
	{
		return FVector2D((Rect.Left + Rect.Right) * 0.5, (Rect.Top + Rect.Bottom) * 0.5);
	}

	FIntPoint CentreOf(const TSharedPtr<SWidget>& Widget)
	{
		const FVector2D Centre = CentreOfRect(RectOf(Widget));
		// The casts cut off fractions: a widget from 10 to 31 has its centre at 20.5 and is
		// clicked at 20.
		return FIntPoint((int32)Centre.X, (int32)Centre.Y);
	}

	// One step of a person's session: it may act once when it starts, then it waits, frame by frame, until its
	// condition holds. A step that does not come true within its frames fails the test and ends the run.
	struct FStep
	{
		FString Name;
		TFunction<void()> Act;
		TFunction<bool()> Done;
		// Tick compares after counting, so Done is asked up to MaxFrames + 1 times: a limit of 1
		// allows two checks, the default 601.
		int32 MaxFrames = 600;
	};

	// Runs the host's whole editor (its own frame loop) and the steps from a frame hook inside it.
	class FScriptedEditorRun
	{
	public:
		int32 Run(const FString& ProjectFile, TArray<FStep> InSteps)
		{
			Steps = MoveTemp(InSteps);
			// The hook captures this, so it has to be removed before Run returns and the object
			// can go away.
			const int32 Hook = UE::StandIn::AddFrameHook([this](float) { Tick(); });
			// An exit request left by an earlier run in this process would otherwise end the new
			// frame loop at once.
			FTestPlatform::ClearEngineExitRequest();
			FHostEditor Host;
			const int32 ExitCode = Host.Run({ProjectFile, TEXT("-window")});
			UE::StandIn::RemoveFrameHook(Hook);
			// The last step may be the quit itself, whose frame was the loop's last.
			if (!bFailed && Current == Steps.Num() - 1 && Steps[Current].Done())
			{
				// Done is asked here after the editor has shut down, so the condition of a final
				// step has to rest on state that outlives the editor, such as the exit request
				// flags, and not on widgets.
				++Current;
			}
			// A failed step has already been reported by Tick, so bFailed keeps this check from
			// adding a second failure. What it catches is an editor that quit early, with steps
			// still to go.
			EXPECT_TRUE(bFailed || Current == Steps.Num()) << "the run ended at step \"" << (Current < Steps.Num() ? TCHAR_TO_UTF8(*Steps[Current].Name) : "") << "\"";
			return ExitCode;
		}

	private:
		void Tick()
		{
			// Frames before the host window opens are not counted, so a slow start does not use up
			// the first step's limit.
			if (bFailed || Current >= Steps.Num() || !IsHostWindowOpen())
			{
				return;
			}
			FStep& Step = Steps[Current];
			// Frames is 0 just on the first tick of a step, which is what makes Act run once. Done
			// is then asked in that same tick.
			if (Frames == 0 && Step.Act)
			{
				Step.Act();
			}
			++Frames;
			if (Step.Done())
			{
				// At most one step is finished per tick, so the next step acts a frame later at
				// the earliest. Steps whose Done is simply true use this to let a frame pass.
				++Current;
				Frames = 0;
			}
			else if (Frames > Step.MaxFrames)
			{
				ADD_FAILURE() << "step \"" << TCHAR_TO_UTF8(*Step.Name) << "\" did not come true in " << Step.MaxFrames << " frames";
				bFailed = true;
				// Without this request the editor's loop would go on with no steps left to end it,
				// and Run would not return.
				RequestEngineExit(TEXT("a scripted step failed"));
			}
		}

		static bool IsHostWindowOpen() { return UE::StandIn::Slate::IsHostWindowOpen(); }

		TArray<FStep> Steps;
		int32 Current = 0;
		int32 Frames = 0;
		bool bFailed = false;
	};

	// Gives each test its own display and a temporary folder that holds the project copy, the
	// settings, the home folder and a library with one entry. ProjectFile and Screenshots are
	// filled in by SetUp for the test bodies.
	class WindowedEditorFrame : public testing::Test
	{
	protected:
		void SetUp() override
		{
			FString Reason;
			if (!Xvfb.Start(Reason, 1400, 900))
			{
				// The skip leaves SetUp here, and the test body is not run. TearDown still is, so
				// it has to cope with an empty Root.
				GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
			}
			// mkdtemp writes the chosen name over the X characters, so this has to be a writable
			// array and not a pointer to a literal.
			char Template[] = "/tmp/oxtarra-frame-XXXXXX";
			ASSERT_NE(mkdtemp(Template), nullptr);
			Root = Template;
			const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject";
			std::filesystem::create_directories(Root / "DemoProject");
			// Just these three parts are copied. A Saved folder in the sample would stay behind,
			// so a test's first run does not start from a layout kept there.
			for (const char* Part : {"DemoProject.uproject", "Config", "Content"})
			{
				std::filesystem::copy(Sample / Part, Root / "DemoProject" / Part, std::filesystem::copy_options::recursive);
			}
			std::filesystem::create_directories(Root / "config/Oxtarra");
			std::filesystem::create_directories(Root / "home");
			// The last argument, 1, replaces values that are already set, including those of an
			// earlier test in this process, whose folder is gone by now.
			setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
			setenv("HOME", (Root / "home").c_str(), 1);
			const FString Library = UTF8_TO_TCHAR((Root / "Library").c_str());
			// The editor has to find this file when it starts, so it is written before a run. The
			// Output Log test relies on its content: one library, named Demo, which is the active
			// one.
			ASSERT_TRUE(FFileHelper::SaveStringToFile(FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Demo\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Demo\"}"), *Library),
				UTF8_TO_TCHAR((Root / "config/Oxtarra/settings.json").c_str())));
			// The crate of the sample project, kept in the library: dragged out, it is placed from the project's copy.
			FZellvaneEntry Entry;
			Entry.Id = TEXT("C0C0C0C0000000000000000000000001");
			Entry.DisplayName = TEXT("SM_Crate");
			Entry.Category = TEXT("Props");
			// The tests count placed actors by this same object path, so the two have to stay
			// equal.
			Entry.PrimaryObjectPath = TEXT("/Game/Props/SM_Crate.SM_Crate");
			Entry.PrimaryPackage = TEXT("/Game/Props/SM_Crate");
			Entry.PrimaryClass = TEXT("StaticMesh");
			Entry.EngineVersion = TEXT("5.3");
			// The folder name ends in the first eight characters of Id, so the two change
			// together.
			Entry.EntryFolder = FPaths::Combine(Library, TEXT("Assets"), TEXT("Props"), TEXT("SM_Crate__C0C0C0C0"));
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
			ProjectFile = UTF8_TO_TCHAR((Root / "DemoProject/DemoProject.uproject").c_str());
			// The pictures go to the build folder and not under Root, so they are still there
			// after TearDown.
			Screenshots = FString(TEXT(OXTARRA_BINARY_DIR)) + TEXT("/Screenshots");
			IFileManager::Get().MakeDirectory(*Screenshots, true);
		}

		void TearDown() override
		{
			// The server is stopped before the wait below: waitpid(-1) waits for whatever child
			// there is, and one that keeps running would hold it up forever.
			Xvfb.Stop();
			// A background thumbnail pass the editor started for another project goes on after the editor's exit
			// and writes into this folder: every child of the run is waited for before the folder goes.
			while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR)
			{
			}
			// Root is still empty when SetUp was left before the folder was made.
			if (!Root.empty())
			{
				std::filesystem::remove_all(Root);
			}
		}

		FStep Shot(const FString& Name)
		{
			// Name is captured by value because Act runs long after Shot has returned. A picture
			// that cannot be saved is recorded as a failure, but the step still counts as done and
			// the session goes on.
			return FStep{TEXT("screenshot ") + Name, [this, Name]() { EXPECT_TRUE(SaveHostWindowPng(Screenshots + TEXT("/EditorFrame_") + Name + TEXT(".png"))) << TCHAR_TO_UTF8(*Name); },
				[]() { return true; }, 1};
		}

		UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
		std::filesystem::path Root;
		FString ProjectFile;
		FString Screenshots;
	};

	TSharedPtr<SLevelViewport> LevelViewport()
	{
		// GetModulePtr does not load the module; it gives null while the module is not loaded,
		// which steps can meet in the first frames.
		FLevelEditorModule* Module = FModuleManager::GetModulePtr<FLevelEditorModule>(FName(TEXT("LevelEditor")));
		return Module != nullptr ? Module->GetFirstActiveLevelViewport() : nullptr;
	}

	TArray<AStaticMeshActor*> ActorsOf(const FString& MeshPath)
	{
		TArray<AStaticMeshActor*> Found;
		UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
		if (!World || !World->PersistentLevel)
		{
			return Found;
		}
		// The level's order is kept in the result, which is why a test can take Last() as the
		// actor placed most recently.
		for (AActor* Actor : World->PersistentLevel->Actors)
		{
			AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor);
			// Transient actors are left out, so one that exists just for the time of a drag would
			// not be taken for a placed crate. Cast passes null entries of the array through as
			// null.
			const UStaticMesh* Mesh = MeshActor && !MeshActor->HasAnyFlags(RF_Transient) ? MeshActor->GetStaticMeshComponent()->GetStaticMesh() : nullptr;
			if (Mesh && Mesh->GetPathName() == MeshPath)
			{
				Found.Add(MeshActor);
			}
		}
		return Found;
	}

	// Where an actor's origin is drawn on the desktop, or (-1, -1).
	FVector2D ScreenPointOf(const AActor* Actor)
	{
		const TSharedPtr<SLevelViewport> Viewport = LevelViewport();
		if (!Viewport.IsValid() || Actor == nullptr)
		{
			return FVector2D(-1.0, -1.0);
		}
		// The family context deletes its views when it goes out of scope, so View must not be kept
		// beyond this function.
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Viewport->GetSceneViewport().Get(), nullptr, FEngineShowFlags(ESFIM_Editor)));
		const FSceneView* View = Viewport->GetLevelViewportClient().CalcSceneView(&Family);
		FVector2D Pixel;
		// The projection fails for a point behind the camera, and the caller then gets (-1, -1).
		if (View == nullptr || !View->WorldToPixel(Actor->GetActorLocation(), Pixel))
		{
			return FVector2D(-1.0, -1.0);
		}
		// WorldToPixel counts from the viewport's corner, so the viewport's desktop position is
		// added: a viewport at (200, 100) and a pixel (350, 240) give (550, 340).
		return Viewport->GetSceneViewport()->GetCachedGeometry().GetAbsolutePosition() + Pixel;
	}

	FColor HostPixel(const FVector2D& Point)
	{
		TArray<FColor> Pixels;
		int32 Width = 0, Height = 0;
		// An unreadable window or a point outside it, such as the (-1, -1) of ScreenPointOf, gives
		// a black pixel with no alpha. The colour conditions of the steps are false for it, so
		// they keep waiting.
		if (!ReadHostWindowPixels(Pixels, Width, Height) || Point.X < 0 || Point.Y < 0 || Point.X >= Width || Point.Y >= Height)
		{
			return FColor(0, 0, 0, 0);
		}
		// Pixels are stored row by row: in a window 1400 wide, the point (550, 340) is index 340 *
		// 1400 + 550 = 476550. The desktop point is used without an offset, which holds while the
		// window's corner is at the desktop's origin.
		return Pixels[(int32)Point.Y * Width + (int32)Point.X];
	}

	TSharedPtr<SWidget> PanelTabContent()
	{
		const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("ZellvaneBrowserNext")));
		// A tab that is open but behind another one, or not yet laid out, counts as not there, so
		// callers get content that is really on screen.
		return Tab.IsValid() && Tab->IsForeground() && Tab->GetContent()->GetCachedGeometry().GetLocalSize().X > 0.0 ? Tab->GetContent().ToSharedPtr() : nullptr;
	}

	// The project's startup map is the editor's world, its actors placed.
	bool IsStartupMapOpen()
	{
		UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
		// The package name is compared, not the world's own name, so a map of the same name in
		// another folder does not match.
		return World && !World->IsGarbage() && World->GetOutermost()->GetName() == TEXT("/Game/Maps/L_Showroom") && World->PersistentLevel
			&& World->PersistentLevel->Actors.Num() > 0;
	}

	TSharedPtr<SWidget> ViewportWidget()
	{
		const TSharedPtr<SLevelViewport> Viewport = LevelViewport();
		// Null until the first layout has given the viewport a width, so a valid result can be
		// measured and clicked right away.
		return Viewport.IsValid() && Viewport->GetCachedGeometry().GetLocalSize().X > 0.0 ? TSharedPtr<SWidget>(Viewport) : nullptr;
	}
}

// A person's session in the editor window, through real SDL pointer events: the sample level in the viewport, an
// actor selected and its context menu, the Oxtarra panel opened from the toolbar beside the viewport, a tile dragged
// into the level, the window closed with its close button. Screenshots of each step are kept in the build folder
// (Screenshots/EditorFrame_*.png).
TEST_F(WindowedEditorFrame, APersonSelectsACrateOpensThePanelBesideTheViewportAndDragsATileIn)
{
	const FString Crate = TEXT("/Game/Props/SM_Crate.SM_Crate");
	// The lambdas run later, inside Run, and capture these locals by reference: what one step
	// stores is read by those after it.
	int32 CratesBefore = 0;
	FSlateRect PanelRect, ViewportRect;
	FIntPoint DropPoint;
	FIntPoint TilePoint;
	FColor CrateBefore;
	TArray<FStep> Steps = {
		{TEXT("the sample level is drawn in the viewport"), nullptr, [&]() {
			const TSharedPtr<SWidget> Viewport = ViewportWidget();
			// Counted again on each frame until the map is loaded. The value that passes, 1, is
			// what the drop is measured against later.
			CratesBefore = ActorsOf(Crate).Num();
			return Viewport.IsValid() && CratesBefore == 1 && LevelViewport()->GetSceneViewport()->GetCachedGeometry().GetLocalSize().X > 0.0;
		}},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 3},
		Shot(TEXT("1_Level")),
		{TEXT("the crate shows its wood, not the ground"), nullptr, [&]() {
			// Index 0 exists because the first step waited for exactly one crate. The pixel of the
			// frame that passes stays in CrateBefore as the base for the highlight check.
			CrateBefore = HostPixel(ScreenPointOf(ActorsOf(Crate)[0]));
			// Wood has clearly more red than blue. A pixel of R 150, B 100 passes, while a black
			// pixel of a frame not yet drawn does not, so the step waits for the mesh to appear.
			return CrateBefore.R > CrateBefore.B + 25;
		}, 120},
		{TEXT("a click on the crate selects it"), [&]() {
			const FVector2D Point = ScreenPointOf(ActorsOf(Crate)[0]);
			PushHostMouseClick((int32)Point.X, (int32)Point.Y);
		}, [&]() { return GEditor->GetSelectedActors()->IsSelected(ActorsOf(Crate)[0]); }},
		{TEXT("the selected crate is drawn highlighted"), nullptr, [&]() {
			const FColor Shown = HostPixel(ScreenPointOf(ActorsOf(Crate)[0]));
			// The lead of red over blue has to grow by more than 20: from R 150, B 100, a lead of
			// 50, the highlighted pixel needs more than 70. The casts keep the signs, as the lead
			// may be negative.
			return (int32)Shown.R - (int32)Shown.B > (int32)CrateBefore.R - (int32)CrateBefore.B + 20;
		}, 120},
		Shot(TEXT("2_Selected")),
		{TEXT("a right click opens the actor menu with the module's entries"), [&]() {
			const FVector2D Point = ScreenPointOf(ActorsOf(Crate)[0]);
			// The last argument asks for the right button; the clicks without it are left clicks.
			PushHostMouseClick((int32)Point.X, (int32)Point.Y, true);
		}, []() { return FindText(TEXT("导出到Oxtarra")).IsValid() && FindText(TEXT("导出所有到Oxtarra")).IsValid(); }},
		Shot(TEXT("3_ActorMenu")),
		{TEXT("a click elsewhere closes the menu"), []() {
			const FSlateRect Status = RectOf(FindTagged(TEXT("MainFrame.Status")));
			PushHostMouseClick((int32)CentreOfRect(Status).X, (int32)CentreOfRect(Status).Y);
		}, []() { return !FindText(TEXT("导出到Oxtarra")).IsValid(); }},
		{TEXT("the toolbar button opens the panel beside the still visible viewport"), []() {
			const FIntPoint Button = CentreOf(FindTagged(TEXT("Oxtarra.Open")));
			PushHostMouseClick(Button.X, Button.Y);
		}, [&]() {
			const TSharedPtr<SWidget> Panel = PanelTabContent();
			const TSharedPtr<SWidget> Viewport = ViewportWidget();
			// The tile's text is part of the condition because the panel can be laid out before
			// its entries are, and the next steps press that tile.
			if (!Panel.IsValid() || !Viewport.IsValid() || !FindText(TEXT("SM_Crate")).IsValid())
			{
				return false;
			}
			// The rectangles of the frame that passes are kept: the drop point is computed from
			// ViewportRect.
			PanelRect = RectOf(Panel);
			ViewportRect = RectOf(Viewport);
			// The panel has to begin where the viewport ends or further right, and their tops may
			// differ by less than 2 pixels, so a panel docked below or floating over the viewport
			// does not pass.
			return ViewportRect.GetSize().X > 300.0 && PanelRect.Left >= ViewportRect.Right && FMath::Abs(PanelRect.Top - ViewportRect.Top) < 2.0;
		}},
		Shot(TEXT("4_PanelDocked")),
		{TEXT("the crate's tile is pressed"), [&]() {
			TilePoint = CentreOf(FindText(TEXT("SM_Crate")));
			// Just the press is sent; the button stays down until the release step after the drag
			// moves.
			PushHostMouseButton(TilePoint.X, TilePoint.Y, true);
			// The drop point is 40% across and 60% down the viewport: with Left 100 and a width of
			// 800 the X is 420.
			DropPoint = FIntPoint((int32)(ViewportRect.Left + ViewportRect.GetSize().X * 0.4), (int32)(ViewportRect.Top + ViewportRect.GetSize().Y * 0.6));
		}, []() { return true; }, 1},
	};
	// The tile is dragged across the panel into the viewport a step per frame, and let go there.
	for (int32 Step = 1; Step <= 12; ++Step)
	{
		// Step is captured by value, as the loop variable is gone when the lambda runs; the rest
		// is captured by reference because TilePoint and DropPoint are not set until the press.
		Steps.Add({FString::Printf(TEXT("drag move %d"), Step), [&, Step]() {
			const FVector2D From(TilePoint.X, TilePoint.Y);
			const FVector2D To(DropPoint.X, DropPoint.Y);
			// Dividing by 12.0 keeps the fraction; Step / 12 in integers would be 0 up to the last
			// move. From (1000, 300) to (400, 420), move 3 is a quarter of the way, at (850, 330),
			// and move 12 is the drop point itself.
			const FVector2D At = From + (To - From) * (Step / 12.0);
			PushHostPointerMove((int32)At.X, (int32)At.Y, true);
		}, []() { return true; }, 1});
	}
	Steps.Append({
		Shot(TEXT("5_Dragging")),
		{TEXT("the release places a crate at the drop point"), [&]() { PushHostMouseButton(DropPoint.X, DropPoint.Y, false); }, [&]() {
			const TArray<AStaticMeshActor*> Crates = ActorsOf(Crate);
			// Exactly one more is asked for, so a drop that places the crate twice does not pass
			// either.
			if (Crates.Num() != CratesBefore + 1)
			{
				return false;
			}
			const FVector2D Placed = ScreenPointOf(Crates.Last());
			// The actor's origin is projected back to the screen and has to land within 60 pixels
			// of the release point, which ties the placement to the pointer and not just to the
			// level.
			return FVector2D::Distance(Placed, FVector2D(DropPoint.X, DropPoint.Y)) < 60.0;
		}},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 3},
		Shot(TEXT("6_Dropped")),
		{TEXT("the window's close button quits"), []() {
			// This has to be the last step, as the click ends the frame loop. Run asks its Done
			// once more after the loop for that reason.
			const FIntPoint Close = CentreOf(FindTagged(TEXT("SWindow.CloseButton")));
			PushHostMouseClick(Close.X, Close.Y);
		}, []() { return IsEngineExitRequested() || UE::StandIn::Slate::IsHostWindowCloseRequested(); }},
	});
	FScriptedEditorRun Run;
	EXPECT_EQ(Run.Run(ProjectFile, Steps), 0);
}

// The panel's tab closed and reopened from the Window menu, the splitter dragged, the window closed with its close
// button; the next start shows the same layout, and File > Exit quits.
TEST_F(WindowedEditorFrame, APersonClosesAndReopensThePanelMovesTheSplitAndFindsTheLayoutAgain)
{
	FSlateRect PanelRect, ViewportRect;
	// Carried from the first run to the second, which checks that the split has been restored.
	double ViewportWidthAfterResize = 0.0;
	TArray<FStep> FirstRun = {
		{TEXT("the startup map is open"), nullptr, []() { return IsStartupMapOpen(); }, 1},
		{TEXT("the viewport is laid out"), nullptr, [&]() { return ViewportWidget().IsValid(); }},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 1},
		{TEXT("the toolbar button opens the panel beside the viewport"), []() {
			const FIntPoint Button = CentreOf(FindTagged(TEXT("Oxtarra.Open")));
			PushHostMouseClick(Button.X, Button.Y);
		}, [&]() {
			const TSharedPtr<SWidget> Panel = PanelTabContent();
			const TSharedPtr<SWidget> Viewport = ViewportWidget();
			if (!Panel.IsValid() || !Viewport.IsValid())
			{
				return false;
			}
			// Kept as the base for the later steps: where the reopened panel should be, and where
			// the splitter handle is.
			PanelRect = RectOf(Panel);
			ViewportRect = RectOf(Viewport);
			return ViewportRect.GetSize().X > 300.0 && PanelRect.Left >= ViewportRect.Right;
		}},
		{TEXT("the close button of the panel's tab closes it and the viewport takes the room"), []() {
			const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("ZellvaneBrowserNext")));
			TSharedPtr<SWidget> Close;
			TArray<TSharedRef<SWidget>> InTab;
			// The search stays inside this tab. FindTagged would take the first close button on
			// screen, which may belong to another tab.
			CollectShown(Tab.ToSharedRef(), InTab);
			for (const TSharedRef<SWidget>& Widget : InTab)
			{
				const TSharedPtr<FTagMetaData> Meta = Widget->GetMetaData<FTagMetaData>();
				// The match found so far is kept when a widget has another tag; with several
				// matches the last one wins.
				Close = Meta.IsValid() && Meta->Tag == FName(TEXT("DockTab.CloseButton")) ? Widget.ToSharedPtr() : Close;
			}
			const FIntPoint Point = CentreOf(Close);
			PushHostMouseClick(Point.X, Point.Y);
		}, [&]() {
			const TSharedPtr<SWidget> Viewport = ViewportWidget();
			// Two things are asked for: the tab is gone, and the viewport is more than 300 wider
			// than beside the panel, so an empty area left behind does not pass.
			return !FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("ZellvaneBrowserNext"))).IsValid() && Viewport.IsValid()
				&& RectOf(Viewport).GetSize().X > ViewportRect.GetSize().X + 300.0;
		}},
		Shot(TEXT("7_PanelClosed")),
		{TEXT("the Window menu lists the panel"), []() {
			const FIntPoint Menu = CentreOf(FindTagged(TEXT("LevelEditor.MainMenu.Window")));
			PushHostMouseClick(Menu.X, Menu.Y);
		}, []() { return FindTagged(TEXT("ZellvaneBrowserNext")).IsValid(); }},
		Shot(TEXT("8_WindowMenu")),
		{TEXT("its entry reopens the panel where it was"), []() {
			// The menu entry carries the same name as its tag that the tab has as its id.
			const FIntPoint Entry = CentreOf(FindTagged(TEXT("ZellvaneBrowserNext")));
			PushHostMouseClick(Entry.X, Entry.Y);
		}, [&]() {
			const TSharedPtr<SWidget> Panel = PanelTabContent();
			// Both the left edge and the width have to be within 2 pixels of the values from
			// before the tab was closed.
			return Panel.IsValid() && FMath::Abs(RectOf(Panel).Left - PanelRect.Left) < 2.0 && FMath::Abs(RectOf(Panel).GetSize().X - PanelRect.GetSize().X) < 2.0;
		}},
		{TEXT("the splitter handle is pressed"), [&]() { PushHostMouseButton((int32)(ViewportRect.Right + 2.0), (int32)CentreOfRect(ViewportRect).Y, true); }, []() { return true; }, 1},
		{TEXT("the splitter handle is dragged"), [&]() { PushHostPointerMove((int32)(ViewportRect.Right - 58.0), (int32)CentreOfRect(ViewportRect).Y, true); }, []() { return true; }, 1},
		{TEXT("the splitter gives the viewport less room"), [&]() { PushHostMouseButton((int32)(ViewportRect.Right - 118.0), (int32)CentreOfRect(ViewportRect).Y, false); }, [&]() {
			const TSharedPtr<SWidget> Viewport = ViewportWidget();
			// The measured width is stored, not the expected one, so the second run compares with
			// what the first really left.
			ViewportWidthAfterResize = Viewport.IsValid() ? RectOf(Viewport).GetSize().X : 0.0;
			// The handle is pressed at Right + 2 and released at Right - 118, a move of 120 to the
			// left. A viewport that was 900 wide should now be 780, give or take less than 6.
			return FMath::Abs(ViewportWidthAfterResize - (ViewportRect.GetSize().X - 120.0)) < 6.0;
		}},
		Shot(TEXT("9_Resized")),
		{TEXT("the window's close button quits"), []() {
			const FIntPoint Close = CentreOf(FindTagged(TEXT("SWindow.CloseButton")));
			PushHostMouseClick(Close.X, Close.Y);
		}, []() { return IsEngineExitRequested() || UE::StandIn::Slate::IsHostWindowCloseRequested(); }},
	};
	FScriptedEditorRun First;
	EXPECT_EQ(First.Run(ProjectFile, FirstRun), 0);
	const FString LayoutFile = FPaths::Combine(FPaths::GetPath(ProjectFile), TEXT("Saved/Config/LinuxEditor/EditorLayout.ini"));
	ASSERT_TRUE(FPaths::FileExists(LayoutFile)) << "the layout is kept under the project's Saved folder";
	// After a failure the stored width may still be 0, and the second run would compare with a
	// value that means nothing.
	if (HasFailure())
	{
		return;
	}

	// The next start in this process, as a fresh one: the startup map open again, the panel beside the viewport,
	// the split where it was left; File > Exit quits.
	TArray<FStep> SecondRun = {
		{TEXT("the startup map is open again"), nullptr, []() { return IsStartupMapOpen(); }, 1},
		{TEXT("the panel and the viewport stand as they were left"), nullptr, [&]() {
			// No step of this run opens the panel, so finding it here shows that it came back with
			// the kept layout.
			const TSharedPtr<SWidget> Panel = PanelTabContent();
			const TSharedPtr<SWidget> Viewport = ViewportWidget();
			return Panel.IsValid() && Viewport.IsValid() && FMath::Abs(RectOf(Viewport).GetSize().X - ViewportWidthAfterResize) < 3.0
				&& RectOf(Panel).Left >= RectOf(Viewport).Right;
		}},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 3},
		Shot(TEXT("10_Restarted")),
		{TEXT("the File menu opens"), []() {
			const FIntPoint Menu = CentreOf(FindTagged(TEXT("LevelEditor.MainMenu.File")));
			PushHostMouseClick(Menu.X, Menu.Y);
		}, []() { return FindTagged(TEXT("Exit")).IsValid(); }},
		{TEXT("File > Exit quits"), []() {
			// Exit has to raise the engine's exit request itself; a close request of the window
			// does not count here, unlike in the runs that end with the close button.
			const FIntPoint Exit = CentreOf(FindTagged(TEXT("Exit")));
			PushHostMouseClick(Exit.X, Exit.Y);
		}, []() { return IsEngineExitRequested(); }},
	};
	FScriptedEditorRun Second;
	EXPECT_EQ(Second.Run(ProjectFile, SecondRun), 0);
}

// On a screen of 1280 x 800 the window opens maximized, filling the screen, and the panel docked beside the viewport
// has room for three columns of tiles next to its details. The window's place is kept with the layout: a window
// that was left smaller opens again at that size and place.
TEST_F(WindowedEditorFrame, TheWindowOpensMaximizedOnItsScreenAndAgainWhereItWasLeft)
{
	// SetUp has started a screen of 1400 x 900. It is replaced before an editor runs, so the
	// window meets the smaller screen from its start.
	Xvfb.Stop();
	FString Reason;
	ASSERT_TRUE(Xvfb.Start(Reason, 1280, 800)) << TCHAR_TO_UTF8(*Reason);
	FIntPoint Shown;
	const auto WindowSize = [&Shown]() {
		TArray<FColor> Pixels;
		// The read fills Shown through its reference arguments before the result is chosen. A
		// failed read gives (0, 0), which does not equal an expected size, so the step fails or
		// waits.
		return ReadHostWindowPixels(Pixels, Shown.X, Shown.Y) ? Shown : FIntPoint(0, 0);
	};
	const auto WallColumns = []() {
		const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
		// The panel is held by a weak pointer, so it may be gone; 0 columns then keeps the
		// condition false.
		return Panel.IsValid() && Panel->TileView.IsValid() ? Panel->TileView->GetNumItemsPerLine() : 0;
	};
	// The step captures nothing, so copies of it can end both runs.
	const FStep Quit{TEXT("the window's close button quits"), []() {
		const FIntPoint Close = CentreOf(FindTagged(TEXT("SWindow.CloseButton")));
		PushHostMouseClick(Close.X, Close.Y);
	}, []() { return IsEngineExitRequested() || UE::StandIn::Slate::IsHostWindowCloseRequested(); }};
	// The size step has a limit of 1, so it is checked at most twice: the window has to fill the
	// screen by the time the viewport is laid out, not grow into it later.
	TArray<FStep> FirstRun = {
		{TEXT("the viewport is laid out"), nullptr, [&]() { return ViewportWidget().IsValid(); }},
		{TEXT("the window fills the screen"), nullptr, [&]() { return WindowSize() == FIntPoint(1280, 800); }, 1},
		{TEXT("the toolbar button docks the panel with three columns of tiles beside the viewport"), []() {
			const FIntPoint Button = CentreOf(FindTagged(TEXT("Oxtarra.Open")));
			PushHostMouseClick(Button.X, Button.Y);
		}, [&]() {
			const TSharedPtr<SWidget> Panel = PanelTabContent();
			const TSharedPtr<SWidget> Viewport = ViewportWidget();
			return Panel.IsValid() && Viewport.IsValid() && RectOf(Panel).Left >= RectOf(Viewport).Right && WallColumns() >= 3;
		}},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 3},
		Shot(TEXT("17_Maximized1280")),
		Quit,
	};
	FScriptedEditorRun First;
	EXPECT_EQ(First.Run(ProjectFile, FirstRun), 0);
	const FString LayoutFile = FPaths::Combine(FPaths::GetPath(ProjectFile), TEXT("Saved/Config/LinuxEditor/EditorLayout.ini"));
	FString Kept;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Kept, *LayoutFile));
	// The raw text is searched, so the match depends on the layout being written without a space
	// after the colon.
	EXPECT_TRUE(Kept.Contains(TEXT("\"bIsMaximized\":true"))) << "the window's place is kept with the layout: " << TCHAR_TO_UTF8(*Kept);
	if (HasFailure())
	{
		return;
	}

	// The window as a person left it, smaller than the screen, in the kept layout.
	TSharedPtr<FTabManager::FLayout> Layout;
	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *LayoutFile));
	for (const FString& Line : Lines)
	{
		FString Name, Text;
		// Split cuts at the first equals sign, so further ones stay in Text. For
		// "MainFrame_Layout_A={...}" Name is the part before the sign and Text the whole layout.
		if (Line.Split(TEXT("="), &Name, &Text) && Name.StartsWith(TEXT("MainFrame_Layout")))
		{
			Layout = FTabManager::FLayout::NewFromString(Text);
		}
	}
	ASSERT_TRUE(Layout.IsValid() && Layout->GetPrimaryArea().IsValid());
	const TSharedPtr<FTabManager::FArea> Area = Layout->GetPrimaryArea().Pin();
	// At (60, 40) with 1000 x 700 the window ends at 1060 and 740, inside the 1280 x 800 screen,
	// so its size need not be cut to fit. The flag turns maximizing off, since a maximized window
	// would fill the screen instead.
	Area->SetWindow(FVector2D(60.0, 40.0), false);
	Area->UnscaledWindowSize = FVector2D(1000.0, 700.0);
	// Written back to the file the first run left, before the second editor starts and reads it.
	ASSERT_TRUE(FLayoutSaveRestore::SaveToConfig(LayoutFile, Layout.ToSharedRef()));
	// The size step again has a limit of 1, so the window has to open at 1000 x 700 and not shrink
	// to it after a while.
	TArray<FStep> SecondRun = {
		{TEXT("the viewport is laid out"), nullptr, [&]() { return ViewportWidget().IsValid(); }},
		{TEXT("the window opens at the size it was left at"), nullptr, [&]() { return WindowSize() == FIntPoint(1000, 700); }, 1},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 3},
		Shot(TEXT("18_WhereItWasLeft")),
		Quit,
	};
	FScriptedEditorRun Second;
	EXPECT_EQ(Second.Run(ProjectFile, SecondRun), 0);
}

namespace
{
	// A shown text block under the widget that holds the text.
	TSharedPtr<SWidget> FindShownTextUnder(const TSharedPtr<SWidget>& Root, const FString& Part)
	{
		// Null is accepted so that callers can pass the result of a tab or tag lookup straight in;
		// a closed tab then simply has no such text.
		if (!Root.IsValid())
		{
			return nullptr;
		}
		TArray<TSharedRef<SWidget>> Under;
		CollectShown(Root.ToSharedRef(), Under);
		for (const TSharedRef<SWidget>& Widget : Under)
		{
			// A part of the text is enough, and Contains ignores case by default. Log lines can so
			// be found whatever stands before or after the part.
			if (Widget->GetType() == FName(TEXT("STextBlock")) && StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString().Contains(Part)
				&& Widget->GetCachedGeometry().GetLocalSize().X > 0.0)
			{
				return Widget;
			}
		}
		return nullptr;
	}

	TSharedPtr<SWidget> LiveTabContent(const TCHAR* TabName)
	{
		const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TabName));
		// The same conditions as in PanelTabContent, for a tab of a given name: live, in front and
		// laid out.
		return Tab.IsValid() && Tab->IsForeground() && Tab->GetContent()->GetCachedGeometry().GetLocalSize().X > 0.0 ? Tab->GetContent().ToSharedPtr() : nullptr;
	}

	// The status bar's Cmd line (the Output Log tab has a console line of its own).
	TSharedPtr<SEditableTextBox> StatusBarLine()
	{
		// The lookup takes two steps because the tag of the inner input may occur elsewhere on
		// screen; searching under the status bar's box picks the right one.
		const TSharedPtr<SWidget> Box = FindTagged(TEXT("StatusBar.ConsoleInput"));
		if (!Box.IsValid())
		{
			return nullptr;
		}
		TArray<TSharedRef<SWidget>> Under;
		CollectShown(Box.ToSharedRef(), Under);
		for (const TSharedRef<SWidget>& Widget : Under)
		{
			const TSharedPtr<FTagMetaData> Meta = Widget->GetMetaData<FTagMetaData>();
			if (Meta.IsValid() && Meta->Tag == FName(TEXT("Console.Input")))
			{
				// The cast is unchecked, so the tag has to sit on the SEditableTextBox itself and
				// not on a wrapper around it.
				return StaticCastSharedRef<SEditableTextBox>(Widget);
			}
		}
		return nullptr;
	}

	FString ConsoleLineText()
	{
		const TSharedPtr<SEditableTextBox> Line = StatusBarLine();
		// The placeholder is not empty on purpose of the steps that wait for an empty line: a
		// missing line must not pass for an emptied one.
		return Line.IsValid() ? Line->GetText().ToString() : FString(TEXT("<no console line>"));
	}

	bool IsConsoleLineFocused()
	{
		const TSharedPtr<SEditableTextBox> Line = StatusBarLine();
		return Line.IsValid() && Line->HasKeyboardFocus();
	}

	FStep QuitByCloseButton()
	{
		// For the end of a step list: the click ends the frame loop, and steps after it would not
		// be run.
		return {TEXT("the window's close button quits"), []() {
			const FIntPoint Close = CentreOf(FindTagged(TEXT("SWindow.CloseButton")));
			PushHostMouseClick(Close.X, Close.Y);
		}, []() { return IsEngineExitRequested() || UE::StandIn::Slate::IsHostWindowCloseRequested(); }};
	}
}

// A command typed into the status bar's Cmd line runs as -ExecCmds would run it; the Output Log tab, opened from the
// Window menu, shows its lines among the session's others, and its filter box narrows them.
TEST_F(WindowedEditorFrame, APersonRunsACommandFromTheStatusBarAndReadsItInTheOutputLog)
{
	TArray<FStep> Steps = {
		{TEXT("the viewport is laid out"), nullptr, []() { return IsStartupMapOpen() && ViewportWidget().IsValid(); }},
		{TEXT("a click puts the caret in the status bar's Cmd line"), []() {
			const FIntPoint Line = CentreOf(StatusBarLine());
			PushHostMouseClick(Line.X, Line.Y);
		}, []() { return IsConsoleLineFocused(); }},
		{TEXT("the command is typed"), []() { PushHostText(TEXT("Oxtarra.ListLibraries")); }, []() { return ConsoleLineText() == TEXT("Oxtarra.ListLibraries"); }},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 2},
		Shot(TEXT("11_CmdTyped")),
		{TEXT("Enter runs it and empties the line"), []() { PushHostKey(EKeys::Enter); }, []() { return ConsoleLineText().IsEmpty(); }},
		{TEXT("the Window menu lists the Output Log"), []() {
			const FIntPoint Menu = CentreOf(FindTagged(TEXT("LevelEditor.MainMenu.Window")));
			PushHostMouseClick(Menu.X, Menu.Y);
		}, []() { return FindTagged(TEXT("OutputLog")).IsValid(); }},
		{TEXT("its entry opens the Output Log with the command's lines"), []() {
			const FIntPoint Entry = CentreOf(FindTagged(TEXT("OutputLog")));
			PushHostMouseClick(Entry.X, Entry.Y);
		}, []() {
			const TSharedPtr<SWidget> Log = LiveTabContent(TEXT("OutputLog"));
			// The count of 1 and the name Demo come from the settings file that SetUp writes;
			// another library added there changes this line.
			return FindShownTextUnder(Log, TEXT("ListLibraries: 1 library(ies), active = Demo")).IsValid()
				&& FindShownTextUnder(Log, TEXT("* Demo -> ")).IsValid();
		}},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 2},
		Shot(TEXT("12_OutputLog")),
		{TEXT("the filter box takes the caret"), []() {
			const FIntPoint Filter = CentreOf(FindTagged(TEXT("OutputLog.Filter")));
			PushHostMouseClick(Filter.X, Filter.Y);
		}, []() { return StaticCastSharedPtr<SEditableTextBox>(FindTagged(TEXT("OutputLog.Filter")))->HasKeyboardFocus(); }},
		{TEXT("a filter leaves only the matching lines"), []() { PushHostText(TEXT("ListLibraries")); }, []() {
			const TSharedPtr<SWidget> Log = LiveTabContent(TEXT("OutputLog"));
			// The first check also guards the second: with the tab closed, no "Engine Version"
			// line would be found either, and the absence alone would pass.
			return FindShownTextUnder(Log, TEXT("Executing console command: Oxtarra.ListLibraries")).IsValid()
				&& !FindShownTextUnder(Log, TEXT("Engine Version")).IsValid();
		}},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 2},
		Shot(TEXT("13_OutputLogFiltered")),
		QuitByCloseButton(),
	};
	FScriptedEditorRun Run;
	EXPECT_EQ(Run.Run(ProjectFile, Steps), 0);
	FString History;
	// Read after the run has ended, so this checks the history on disk and not what the editor
	// held in memory.
	EXPECT_TRUE(FFileHelper::LoadFileToString(History, *FPaths::Combine(FPaths::GetPath(ProjectFile), TEXT("Saved/Config/ConsoleHistory.ini"))));
	EXPECT_TRUE(History.Contains(TEXT("History=Oxtarra.ListLibraries"))) << TCHAR_TO_UTF8(*History);
}

// The console key opens the Cmd line from the level; Tab completes "Oxtarra.ExtPr" from the registered commands
// shown with their help; the completed command browses a copy of the sample project, whose assets then show in the
// panel. Up brings the command back.
TEST_F(WindowedEditorFrame, APersonCompletesACommandWithTabAndBrowsesAnotherProject)
{
	// The copy lies under Root, so TearDown removes it, and its separate path is what makes it
	// another project than the one that is open.
	const std::filesystem::path Other = Root / "OtherCopy";
	std::filesystem::create_directories(Other);
	for (const char* Part : {"DemoProject.uproject", "Config", "Content"})
	{
		std::filesystem::copy(Root / "DemoProject" / Part, Other / Part, std::filesystem::copy_options::recursive);
	}
	const FString OtherProject = UTF8_TO_TCHAR((Other / "DemoProject.uproject").c_str());
	TArray<FStep> Steps = {
		{TEXT("the viewport is laid out"), nullptr, []() { return IsStartupMapOpen() && ViewportWidget().IsValid(); }},
		{TEXT("the toolbar button opens the panel"), []() {
			const FIntPoint Button = CentreOf(FindTagged(TEXT("Oxtarra.Open")));
			PushHostMouseClick(Button.X, Button.Y);
		}, []() { return PanelTabContent().IsValid(); }},
		{TEXT("a click in the viewport"), []() {
			// The click moves the focus away from the Cmd line, so that the focus found in the
			// next step is the work of the console key.
			const FIntPoint Point = CentreOf(ViewportWidget());
			PushHostMouseClick(Point.X, Point.Y);
		}, []() { return !IsConsoleLineFocused(); }, 10},
		{TEXT("the console key puts the caret in the Cmd line"), []() { PushHostKey(EKeys::Tilde); PushHostText(TEXT("`")); }, []() { return IsConsoleLineFocused(); }},
		{TEXT("the start of a command is typed, the key's character not"), []() { PushHostText(TEXT("Oxtarra.ExtPr")); }, []() {
			// The exact comparison shows that the console key's own character, pushed together
			// with the key, did not end up in the line. The suggestion is found by a tag that
			// contains the command's full name.
			return ConsoleLineText() == TEXT("Oxtarra.ExtPr") && FindTagged(TEXT("Console.Suggestion:Oxtarra.ExtProjDumpNow")).IsValid();
		}},
		{TEXT("the drop-down shows the help"), nullptr, []() {
			return FindShownTextUnder(FindTagged(TEXT("Console.Suggestions")), TEXT("Self-check: run the real 'browse external project' dump session")).IsValid();
		}, 10},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 2},
		Shot(TEXT("14_ConsoleSuggestions")),
		{TEXT("Tab completes the first name"), []() { PushHostKey(EKeys::Tab); }, []() { return ConsoleLineText() == TEXT("Oxtarra.ExtProjBakeThumbs"); }},
		{TEXT("Tab again the next"), []() { PushHostKey(EKeys::Tab); }, []() { return ConsoleLineText() == TEXT("Oxtarra.ExtProjDumpNow"); }},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 2},
		Shot(TEXT("15_ConsoleCompleted")),
		{TEXT("the project's path is typed"), [OtherProject]() {
			// A text event carries a few characters at a time, as a keyboard's do.
			const FString Typed = TEXT(" ") + OtherProject;
			// A path of 40 characters goes out as pieces of 16, 16 and 8; Mid stops at the end of
			// the string, so the last piece may be shorter.
			for (int32 At = 0; At < Typed.Len(); At += 16)
			{
				PushHostText(Typed.Mid(At, 16));
			}
		}, [OtherProject]() {
			// OtherProject is captured by value in these lambdas. The comparison covers the whole
			// line, so a lost or reordered piece keeps the step from passing.
			return ConsoleLineText() == TEXT("Oxtarra.ExtProjDumpNow ") + OtherProject;
		}},
		{TEXT("Enter browses the other project: its assets show in the panel"), []() { PushHostKey(EKeys::Enter); }, []() {
			// Both names have to show in the panel, each in a widget that is laid out. The limit
			// is 60 * 240 = 14400 frames instead of 600, as browsing another project takes far
			// longer than a widget's reaction.
			return FindShownTextUnder(PanelTabContent(), TEXT("BP_LampPost")).IsValid() && FindShownTextUnder(PanelTabContent(), TEXT("MI_Wood_Dark")).IsValid();
		}, 60 * 240},
		{TEXT("a frame painted"), nullptr, []() { return true; }, 3},
		Shot(TEXT("16_OtherProjectBrowsed")),
		{TEXT("Up in the Cmd line brings the command back"), []() {
			const FIntPoint Line = CentreOf(StatusBarLine());
			PushHostMouseClick(Line.X, Line.Y);
			// The click comes first so that the line has the focus when Up arrives; the key goes
			// to whatever widget is focused.
			PushHostKey(EKeys::Up);
		}, [OtherProject]() { return ConsoleLineText() == TEXT("Oxtarra.ExtProjDumpNow ") + OtherProject; }},
		{TEXT("Escape empties the line"), []() { PushHostKey(EKeys::Escape); }, []() { return ConsoleLineText().IsEmpty(); }},
		QuitByCloseButton(),
	};
	FScriptedEditorRun Run;
	EXPECT_EQ(Run.Run(ProjectFile, Steps), 0);
}
