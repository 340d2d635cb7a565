#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "EntryCommandTestSupport.h"
#include "SZellvaneTile.h"
#include "ZellvaneStyle.h"

#include "StandIn/SlateWindowedHost.h"
#include "Testing/TestClock.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The docked panel over twelve entries, shown through SDL on a virtual display at the host's own pace.
	class FWindowedZoomTest : public FZellvaneEntryCommandTest
	{
	protected:
		void SetUp() override
		{
			FZellvaneEntryCommandTest::SetUp();
			FTestClock::Unfreeze();
			FString Reason;
			if (!Xvfb.Start(Reason, 1400, 900))
			{
				GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
			}
			// As in the editor, the module's style set is up before the panel.
			FZellvaneStyle::Initialize();
			bStyled = true;
			TArray<FString> Names;
			for (int32 Index = 0; Index < 12; ++Index)
			{
				Names.Add(FString::Printf(TEXT("Rock %02d"), Index));
			}
			OpenPanelWith(Names);
			FString Error;
			ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window.ToSharedRef(), Error)) << TCHAR_TO_UTF8(*Error);
			RunHostFrames(3);
		}

		void TearDown() override
		{
			if (UE::StandIn::Slate::IsHostWindowOpen())
			{
				UE::StandIn::Slate::CloseHostWindow();
			}
			Xvfb.Stop();
			FZellvaneEntryCommandTest::TearDown();
			if (bStyled)
			{
				FZellvaneStyle::Shutdown();
			}
		}

		// Ctrl + wheel over the middle of the tile wall, as a person zooms.
		void CtrlWheel(int32 Steps)
		{
			const FGeometry Wall = Driver->FindByTag("Zellvane.TileWall")->GetCachedGeometry();
			const FVector2D Middle = Wall.GetAbsolutePosition() + Wall.GetAbsoluteSize() * 0.5;
			SetHostControlKeyHeld(true);
			for (int32 Turn = 0; Turn < FMath::Abs(Steps); ++Turn)
			{
				PushHostMouseWheel((int32)Middle.X, (int32)Middle.Y, Steps > 0 ? 1 : -1);
				RunHostFrames(2);
			}
			SetHostControlKeyHeld(false);
			RunHostFrames(3);
		}

		// The distance between the first two tiles of a row, and between the first tiles of two rows: one wall item.
		FVector2D ItemStep() const
		{
			TArray<FVector2D> Origins;
			for (const TSharedRef<SWidget>& Tile : Driver->FindAllByType(TEXT("SZellvaneTile")))
			{
				Origins.Add(Tile->GetCachedGeometry().GetAbsolutePosition());
			}
			if (Origins.Num() < 2)
			{
				return FVector2D::ZeroVector;
			}
			const double RowY = Origins[0].Y;
			const FVector2D* NextRow = Origins.FindByPredicate([RowY](const FVector2D& Origin) { return Origin.Y > RowY + 1.0; });
			return FVector2D(Origins[1].X - Origins[0].X, NextRow != nullptr ? NextRow->Y - RowY : 0.0);
		}

		UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
		bool bStyled = false;
	};
}

TEST_F(FWindowedZoomTest, CtrlWheelZoomsTheWallToTheSmallestAndLargestTiles)
{
	ASSERT_EQ(Panel->ZoomLevel, 2);
	EXPECT_GE(Driver->FindAllByType(TEXT("SZellvaneTile")).Num(), 12) << "the wall shows every entry";

	CtrlWheel(-3);
	EXPECT_EQ(Panel->ZoomLevel, 0) << "the third turn down stays at the smallest";
	const FVector2D Small = ItemStep();
	EXPECT_NEAR(Small.X, 80.0, 0.5);
	EXPECT_NEAR(Small.Y, 125.0, 0.5);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedZoomLevel0.png")));

	CtrlWheel(5);
	EXPECT_EQ(Panel->ZoomLevel, 5);
	const FVector2D Large = ItemStep();
	EXPECT_NEAR(Large.X, 156.0, 0.5);
	EXPECT_NEAR(Large.Y, 201.0, 0.5);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedZoomLevel5.png")));
}
