/*
 * Runs Slate windows through the SDL host on a virtual X server and checks both directions:
 * painted pixels reach the host window, and pushed mouse, wheel, key and text events reach the
 * widgets. A host test starts FXvfbServer, opens the window, runs a frame so that widgets have
 * geometry to aim at, pushes input, and runs another frame or pumps messages to deliver it.
 * CloseHostWindow ends the session. Without an X server these tests are skipped, and the headless
 * checks run without one.
 */
#include "SlateTestHelpers.h"
#include "TestWindow.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/WindowedHostTesting.h"
#include "StandIn/SlateWindowedHost.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/FrameLoop.h"
#include "StandIn/SlatePainting.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SWindow.h"
#include "GenericPlatform/GenericWindow.h"
#include "Misc/MessageDialog.h"

#include "Testing/XvfbServer.h"

using UE::StandIn::Slate::Testing::FXvfbServer;

TEST(SlateWindowedHost, ShowsTheTestWindowInAnSdlWindowAndFeedsItsInputBack)
{
	// The server is declared before the driver and the window, so it is destroyed after them and
	// outlives whatever still uses the display. The other host tests that start with it rely on
	// the same order.
	FXvfbServer Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FSlateTestDriver Driver;
	SlateTest::FTestWindow Test = SlateTest::MakeTestWindow();
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Test.Window, Error)) << TCHAR_TO_UTF8(*Error);
	UE::StandIn::RunFrame(0.016f);
	UE::StandIn::RunFrame(0.016f);

	TArray<FColor> Pixels;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(UE::StandIn::Slate::Testing::ReadHostWindowPixels(Pixels, Width, Height));
	EXPECT_EQ(Width, 420);
	// 292 is the client height of 260 plus 32 for the title bar, so the host shows the whole
	// painted window.
	EXPECT_EQ(Height, 292);
	int32 Distinct = 0;
	for (const FColor& Pixel : Pixels)
	{
		// The first pixel is the reference. The window has 420 * 292 = 122640 pixels, so 5000
		// different ones are about 4 percent, more than a blank or nearly blank picture could
		// give.
		Distinct += Pixel != Pixels[0] ? 1 : 0;
	}
	EXPECT_GT(Distinct, 5000) << "the painted window is presented";

	// A click through SDL reaches the button; typing through SDL reaches the focused text box.
	const FGeometry ButtonGeometry = Test.Button->GetCachedGeometry();
	// Geometry from the last frame gives the button's place on the screen. It exists only because
	// frames ran before this.
	const FVector2D ButtonCenter = ButtonGeometry.GetAbsolutePosition() + ButtonGeometry.GetAbsoluteSize() * 0.5;
	ASSERT_TRUE(UE::StandIn::Slate::Testing::PushHostMouseClick((int32)ButtonCenter.X, (int32)ButtonCenter.Y));
	UE::StandIn::RunFrame(0.016f);
	EXPECT_EQ(*Test.Clicks, 1);
	const FGeometry BoxGeometry = Test.TextBox->GetCachedGeometry();
	const FVector2D BoxCenter = BoxGeometry.GetAbsolutePosition() + BoxGeometry.GetAbsoluteSize() * 0.5;
	// The click has to be queued before the text, since it gives the box the focus that typing
	// needs. One frame then delivers both in that order.
	UE::StandIn::Slate::Testing::PushHostMouseClick((int32)BoxCenter.X, (int32)BoxCenter.Y);
	UE::StandIn::Slate::Testing::PushHostText(TEXT("素材"));
	UE::StandIn::RunFrame(0.016f);
	EXPECT_EQ(Test.TextBox->GetText().ToString(), TEXT("素材"));
	EXPECT_FALSE(UE::StandIn::Slate::IsHostWindowCloseRequested());

	// Only the shown window has an operating-system handle, and only while the host shows it.
	ASSERT_TRUE(Test.Window->GetNativeWindow().IsValid());
	EXPECT_NE(Test.Window->GetNativeWindow()->GetOSWindowHandle(), nullptr);
	// This window is never opened in the host, so its native window exists but has no handle.
	const TSharedRef<SWindow> Other = SNew(SWindow).ClientSize(FVector2D(100.0, 100.0));
	EXPECT_EQ(Other->GetNativeWindow()->GetOSWindowHandle(), nullptr);
	UE::StandIn::Slate::CloseHostWindow();
	EXPECT_FALSE(UE::StandIn::Slate::IsHostWindowOpen());
	// The native window object outlives the host window and goes back to a null handle, so a
	// handle kept from earlier must not be used after closing.
	EXPECT_EQ(Test.Window->GetNativeWindow()->GetOSWindowHandle(), nullptr);
}

TEST(SlateWindowedHost, HeadlessWindowsHaveANativeWindowWithoutAHandle)
{
	FSlateTestDriver Driver;
	SlateTest::FTestWindow Test = SlateTest::MakeTestWindow();
	// No host window is opened here. Callers may rely on a native window object being there, but
	// have to expect a null handle from it.
	const TSharedPtr<FGenericWindow> Native = Test.Window->GetNativeWindow();
	ASSERT_TRUE(Native.IsValid());
	EXPECT_EQ(Native, Test.Window->GetNativeWindow()) << "one native window per Slate window";
	EXPECT_EQ(Native->GetOSWindowHandle(), nullptr);
}

// Four clicks are sent: plain, with Control held, plain again after its release, and one with the
// right button. The third shows that the modifier does not stick once the key is up.
TEST(SlateWindowedHost, AClickWhileControlIsHeldArrivesAsACtrlClick)
{
	FXvfbServer Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FSlateTestDriver Driver;
	// Both arrays are filled by the handler in order of arrival, so entry n of each belongs to the
	// same press.
	TArray<bool> ControlDown;
	TArray<FKey> Buttons;
	TSharedRef<SWindow> Window = SNew(SWindow).Title(FText::FromString(TEXT("Ctrl"))).ClientSize(FVector2D(200.0, 120.0))
		[
			SNew(SBorder).OnMouseButtonDown_Lambda([&ControlDown, &Buttons](const FGeometry&, const FPointerEvent& Event)
			{
				ControlDown.Add(Event.IsControlDown());
				Buttons.Add(Event.GetEffectingButton());
				return FReply::Handled();
			})
		];
	FSlateApplication::Get().AddWindow(Window);
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window, Error)) << TCHAR_TO_UTF8(*Error);
	UE::StandIn::RunFrame(0.016f);
	ASSERT_TRUE(UE::StandIn::Slate::Testing::PushHostMouseClick(100, 60));
	UE::StandIn::RunFrame(0.016f);
	// The key stays held until it is set back to false, so the next click needs no modifier of its
	// own.
	ASSERT_TRUE(UE::StandIn::Slate::Testing::SetHostControlKeyHeld(true));
	UE::StandIn::Slate::Testing::PushHostMouseClick(100, 60);
	// The frame runs before the key is released, so the click is handled while Control is still
	// down.
	UE::StandIn::RunFrame(0.016f);
	UE::StandIn::Slate::Testing::SetHostControlKeyHeld(false);
	UE::StandIn::Slate::Testing::PushHostMouseClick(100, 60);
	UE::StandIn::RunFrame(0.016f);
	// The last argument selects the right button instead of the left.
	UE::StandIn::Slate::Testing::PushHostMouseClick(100, 60, true);
	UE::StandIn::RunFrame(0.016f);
	EXPECT_EQ(ControlDown, (TArray<bool>{false, true, false, false}));
	EXPECT_EQ(Buttons, (TArray<FKey>{EKeys::LeftMouseButton, EKeys::LeftMouseButton, EKeys::LeftMouseButton, EKeys::RightMouseButton}))
		<< "a right click arrives as the right button";
	UE::StandIn::Slate::CloseHostWindow();
}

namespace
{
	// Records every wheel turn that reaches it.
	class SWheelProbe : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SWheelProbe) {}
		SLATE_END_ARGS()

		void Construct(const FArguments&) {}
		// The probe has no children to measure, so it states a fixed size.
		FVector2D ComputeDesiredSize(float) const override { return FVector2D(200.0, 120.0); }
		FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
		{
			// The pointer position is stored relative to the widget, so a check does not depend on
			// where the window stands.
			Turns.Add({MouseEvent.GetWheelDelta(), MouseEvent.IsControlDown(), MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition())});
			// The turn is reported as handled, so it does not go on to parent widgets.
			return FReply::Handled();
		}

		struct FTurn
		{
			float Delta;
			bool bControl;
			FVector2D Local;
		};
		TArray<FTurn> Turns;
	};
}

TEST(SlateWindowedHost, AWheelTurnArrivesWhereThePointerIsWithItsModifiers)
{
	FXvfbServer Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FSlateTestDriver Driver;
	TSharedPtr<SWheelProbe> Probe;
	TSharedRef<SWindow> Window = SNew(SWindow).Title(FText::FromString(TEXT("Wheel"))).ClientSize(FVector2D(300.0, 200.0))
		[
			SAssignNew(Probe, SWheelProbe)
		];
	FSlateApplication::Get().AddWindow(Window);
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window, Error)) << TCHAR_TO_UTF8(*Error);
	UE::StandIn::RunFrame(0.016f);
	// The offsets below are measured from the probe's own corner. That leaves out the title bar
	// and the window's position, which both shift it on the screen.
	const FVector2D Origin = Probe->GetCachedGeometry().GetAbsolutePosition();
	// A pointer 40 right and 30 down from that corner should come back as local (40, 30).
	ASSERT_TRUE(UE::StandIn::Slate::Testing::PushHostMouseWheel((int32)Origin.X + 40, (int32)Origin.Y + 30, 1));
	UE::StandIn::RunFrame(0.016f);
	UE::StandIn::Slate::Testing::SetHostControlKeyHeld(true);
	UE::StandIn::Slate::Testing::PushHostMouseWheel((int32)Origin.X + 40, (int32)Origin.Y + 30, -1);
	UE::StandIn::RunFrame(0.016f);
	UE::StandIn::Slate::Testing::SetHostControlKeyHeld(false);
	// This stops the test when a turn is missing, since the lines below index both entries.
	ASSERT_EQ(Probe->Turns.Num(), 2);
	EXPECT_EQ(Probe->Turns[0].Delta, 1.0f);
	EXPECT_FALSE(Probe->Turns[0].bControl);
	// The origin was cut to whole pixels when the event was pushed, which can move the position by
	// less than one unit.
	EXPECT_NEAR(Probe->Turns[0].Local.X, 40.0, 1.0);
	EXPECT_NEAR(Probe->Turns[0].Local.Y, 30.0, 1.0);
	EXPECT_EQ(Probe->Turns[1].Delta, -1.0f);
	EXPECT_TRUE(Probe->Turns[1].bControl);
	UE::StandIn::Slate::CloseHostWindow();
}

TEST(SlateWindowedHost, ARightClickThroughTheHostArrivesWithTheRightButton)
{
	FXvfbServer Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FSlateTestDriver Driver;
	// True for each right press.
	TArray<bool> Buttons;
	TSharedPtr<SBorder> Area;
	TSharedRef<SWindow> Window = SNew(SWindow).Title(FText::FromString(TEXT("Right"))).ClientSize(FVector2D(200.0, 120.0))
		[
			SAssignNew(Area, SBorder).OnMouseButtonDown_Lambda([&Buttons](const FGeometry&, const FPointerEvent& Event)
			{
				Buttons.Add(Event.GetEffectingButton() == EKeys::RightMouseButton);
				return FReply::Handled();
			})
		];
	FSlateApplication::Get().AddWindow(Window);
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window, Error)) << TCHAR_TO_UTF8(*Error);
	UE::StandIn::Slate::Testing::RunHostFrames(2);
	// No frame is run between these two calls and the check, so each helper has to see its click
	// delivered before the next line.
	ASSERT_TRUE(UE::StandIn::Slate::Testing::RightClickWidgetThroughHost(Area));
	ASSERT_TRUE(UE::StandIn::Slate::Testing::ClickWidgetThroughHost(Area));
	EXPECT_EQ(Buttons, (TArray<bool>{true, false}));
	UE::StandIn::Slate::CloseHostWindow();
}

// The headless part comes before the server starts, so it is still checked on a machine where the
// rest is skipped.
TEST(SlateWindowedHost, PumpMessagesDeliversPendingInputWithoutAFrameAndDoesNothingHeadless)
{
	FSlateTestDriver Driver;
	SlateTest::FTestWindow Test = SlateTest::MakeTestWindow();
	FSlateApplication::Get().PumpMessages();
	EXPECT_EQ(*Test.Clicks, 0) << "headless there is no platform input";

	FXvfbServer Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Test.Window, Error)) << TCHAR_TO_UTF8(*Error);
	// One frame lays the window out, so the button's geometry can be read. After the click is
	// pushed no further frame runs: PumpMessages alone has to deliver it.
	UE::StandIn::RunFrame(0.016f);
	const FGeometry ButtonGeometry = Test.Button->GetCachedGeometry();
	const FVector2D ButtonCenter = ButtonGeometry.GetAbsolutePosition() + ButtonGeometry.GetAbsoluteSize() * 0.5;
	ASSERT_TRUE(UE::StandIn::Slate::Testing::PushHostMouseClick((int32)ButtonCenter.X, (int32)ButtonCenter.Y));
	FSlateApplication::Get().PumpMessages();
	EXPECT_EQ(*Test.Clicks, 1) << "a blocked loop that pumps still takes the click";
	UE::StandIn::Slate::CloseHostWindow();
	// After closing, pumping has to be harmless again, and the click already taken must not be
	// counted a second time.
	FSlateApplication::Get().PumpMessages();
	EXPECT_EQ(*Test.Clicks, 1);
}

// An idle editor draws nothing: a frame that would draw what the window shows is not drawn again, and whatever
// changes (a bound text, the pixels behind a brush's name) is drawn in the frame it changes in.
TEST(SlateWindowedHost, AStillWindowIsNotPaintedAgainAndEachChangeIsPaintedInItsFrame)
{
	FXvfbServer Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FSlateTestDriver Driver;
	const FName PictureName(TEXT("SlateWindowedHostTests.Picture"));
	// The brush refers to its picture by name only. Registering other pixels under that name later
	// changes what is drawn while the brush itself stays equal.
	UE::StandIn::Slate::RegisterBrushImage(PictureName, 2, 2, TArray<FColor>({FColor::Red, FColor::Red, FColor::Red, FColor::Red}));
	FSlateBrush Picture;
	Picture.ResourceName = PictureName;
	Picture.ImageSize = FVector2D(40.0, 40.0);
	// The text's lambda shares this string, so assigning to it changes the label without telling
	// the widget.
	const TSharedRef<FString> Label = MakeShared<FString>(TEXT("一"));
	TSharedPtr<SImage> Image;
	const TSharedRef<SWindow> Window = SNew(SWindow).ClientSize(FVector2D(240.0, 120.0)).AutoCenter(EAutoCenter::None)
	[
		SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("ToolPanel.GroupBorder"))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text_Lambda([Label]() { return FText::FromString(*Label); })]
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[SAssignNew(Image, SImage).Image(&Picture)]
		]
	];
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window, Error)) << TCHAR_TO_UTF8(*Error);
	// Two frames let the first layout and paint settle before the count is taken as the baseline.
	UE::StandIn::Slate::Testing::RunHostFrames(2);
	const int32 Painted = UE::StandIn::Slate::Testing::GetHostPaintedFrameCount();
	EXPECT_GE(Painted, 1);
	// The loop keeps running for five frames. An unchanged count shows that frames are compared
	// with what is on the screen before they are painted.
	UE::StandIn::Slate::Testing::RunHostFrames(5);
	EXPECT_EQ(UE::StandIn::Slate::Testing::GetHostPaintedFrameCount(), Painted) << "nothing changed, nothing was drawn";

	TArray<FColor> Before, After;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(UE::StandIn::Slate::Testing::ReadHostWindowPixels(Before, Width, Height));
	*Label = TEXT("一二三");
	// Exactly one frame runs, so a change noticed a frame late fails the count below.
	UE::StandIn::Slate::Testing::RunHostFrames(1);
	EXPECT_EQ(UE::StandIn::Slate::Testing::GetHostPaintedFrameCount(), Painted + 1) << "the bound text changed";
	ASSERT_TRUE(UE::StandIn::Slate::Testing::ReadHostWindowPixels(After, Width, Height));
	EXPECT_NE(Before, After);

	// Neither the brush's fields nor the widget changes here, so a comparison that looked only at
	// those would miss the new pixels.
	UE::StandIn::Slate::RegisterBrushImage(PictureName, 2, 2, TArray<FColor>({FColor::Blue, FColor::Blue, FColor::Blue, FColor::Blue}));
	UE::StandIn::Slate::Testing::RunHostFrames(1);
	EXPECT_EQ(UE::StandIn::Slate::Testing::GetHostPaintedFrameCount(), Painted + 2) << "the picture behind the brush changed";
	ASSERT_TRUE(UE::StandIn::Slate::Testing::ReadHostWindowPixels(After, Width, Height));
	const FVector2D Centre = UE::StandIn::Slate::Testing::WidgetCentre(Image);
	// The centre of the image is far from its edges, so its pixel has to be pure blue, with no
	// blending from neighbours.
	EXPECT_EQ(After[(int32)Centre.Y * Width + (int32)Centre.X], FColor::Blue);
	// Further still frames show that painting stops again after a change.
	UE::StandIn::Slate::Testing::RunHostFrames(3);
	EXPECT_EQ(UE::StandIn::Slate::Testing::GetHostPaintedFrameCount(), Painted + 2);
	UE::StandIn::Slate::CloseHostWindow();
	// The name is registered outside this test's own objects, so it is taken out again to leave
	// nothing for later tests.
	UE::StandIn::Slate::UnregisterBrushImage(PictureName);
}

// The window's close button asks the host to quit. Once the host has taken that request, a question asked while it
// quits (a module's, as it shuts down) is shown and waits for its answer, here Enter on its default button; it once
// closed at once with its default answer, and the user was never asked.
TEST(SlateWindowedHost, AQuestionAskedAsTheHostQuitsAfterTheCloseButtonWaitsForItsAnswer)
{
	FXvfbServer Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FSlateTestDriver Driver;
	SlateTest::FTestWindow Test = SlateTest::MakeTestWindow();
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Test.Window, Error)) << TCHAR_TO_UTF8(*Error);
	UE::StandIn::RunFrame(0.016f);
	// The request only raises a flag. The window stays open until CloseHostWindow at the end,
	// which is why a question can still be shown.
	Test.Window->RequestDestroyWindow();
	ASSERT_TRUE(UE::StandIn::Slate::IsHostWindowCloseRequested());
	// Taking the request clears the way for the dialog: the quit is now under way, and an old
	// request must not count as an answer to a new question.
	UE::StandIn::Slate::TakeHostWindowCloseRequest();
	// The answer comes once the question has been up for a frame, as a person's does.
	bool bAnswered = false;
	// FMessageDialog::Open does not return until it is answered, so the key has to come from
	// inside its loop. The handler after each tick is the place for that.
	const FDelegateHandle Answer = FSlateApplication::Get().OnPostTick().AddLambda([&bAnswered](float) {
		if (!bAnswered && FSlateApplication::Get().GetActiveModalWindow().IsValid())
		{
			// The flag takes the result of the push, so a failed push is tried again at the next
			// tick, while a successful one is not repeated.
			bAnswered = UE::StandIn::Slate::Testing::PushHostKey(EKeys::Enter);
		}
	});
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("Write the notes first?"))), EAppReturnType::Yes);
	// The handler refers to the local bAnswered and has to be removed before that goes out of
	// scope.
	FSlateApplication::Get().OnPostTick().Remove(Answer);
	UE::StandIn::Slate::CloseHostWindow();
}
