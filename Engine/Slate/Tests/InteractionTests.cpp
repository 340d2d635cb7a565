/*
 * Exercises Slate controls, menus, windows, tool tips and layout by acting as a user would. A test
 * opens a window through the driver, finds widgets by text, tag or type, sends clicks, keys or
 * wheel turns, and compares the values its callbacks recorded. Those callbacks capture locals of
 * the test by reference, so the locals must outlive the events sent to the widgets. Modal windows
 * need a handler installed before they open, because the opening call returns after the window has
 * closed. Time-dependent tests freeze the clock and advance it through the driver's frames.
 */
#include "SlateTestHelpers.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Misc/MessageDialog.h"
#include "StandIn/SlateWindowedHost.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SToolTip.h"
#include "Widgets/SWindow.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/StyleColors.h"

namespace
{
	// Counter is captured by reference, so the caller's variable must live as long as the button
	// can be clicked. The tag gives FindByTag a way to the button that does not depend on its
	// label.
	TSharedRef<SWidget> TaggedButton(const TCHAR* Tag, const TCHAR* Label, int32& Counter)
	{
		return SNew(SButton).Text(FText::FromString(Label)).AddMetaData<FTagMetaData>(FName(Tag)).OnClicked_Lambda([&Counter]() {
			++Counter;
			return FReply::Handled();
		});
	}
}

// The two buttons share a width of 200 equally, so a click that missed its target would show up in
// the other counter.
TEST(SlateInput, ClickReachesTheButtonUnderThePointerOnly)
{
	FSlateTestDriver Driver;
	int32 Left = 0, Right = 0;
	Driver.OpenWindow(SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(1.0f)[TaggedButton(TEXT("Left"), TEXT("左"), Left)]
			+ SHorizontalBox::Slot().FillWidth(1.0f)[TaggedButton(TEXT("Right"), TEXT("右"), Right)],
		FVector2D(200, 40));
	ASSERT_TRUE(Driver.Click(Driver.FindByTag(TEXT("Right"))));
	EXPECT_EQ(Left, 0);
	EXPECT_EQ(Right, 1);
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("左"))));
	EXPECT_EQ(Left, 1) << "a click on the label bubbles to its button";
	// The && runs the right click before Left is read. The check fails if the right click is
	// reported as handled and Left has moved on from 1.
	EXPECT_FALSE(Driver.RightClick(Driver.FindByTag(TEXT("Left"))) && Left != 1) << "the right button does not click";
}

TEST(SlateInput, DisabledButtonIgnoresClicksAndHiddenWidgetsAreNotOnScreen)
{
	FSlateTestDriver Driver;
	int32 Clicks = 0;
	bool bEnabled = false;
	// The enabled state is bound to a lambda, so changing bEnabled later takes effect without
	// rebuilding or notifying the button.
	Driver.OpenWindow(SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SNew(SButton).Text(FText::FromString(TEXT("Go"))).IsEnabled_Lambda([&bEnabled]() { return bEnabled; }).OnClicked_Lambda([&Clicks]() { ++Clicks; return FReply::Handled(); })]
			+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(FText::FromString(TEXT("Hidden"))).Visibility(EVisibility::Collapsed)],
		FVector2D(200, 80));
	Driver.Click(Driver.FindByText(TEXT("Go")));
	EXPECT_EQ(Clicks, 0);
	bEnabled = true;
	Driver.Click(Driver.FindByText(TEXT("Go")));
	EXPECT_EQ(Clicks, 1) << "the enabled state is read when the click arrives";
	// A collapsed widget takes no space and gets no geometry to click on.
	EXPECT_FALSE(Driver.Click(Driver.FindByText(TEXT("Hidden"))));
}

// Follows the two text events apart: Changed is updated by edits, while Committed has to stay
// empty until Enter.
TEST(SlateInput, TextBoxTakesFocusTypesAndCommitsOnEnter)
{
	FSlateTestDriver Driver;
	FString Changed, Committed;
	ETextCommit::Type CommitKind = ETextCommit::Default;
	TSharedPtr<SEditableTextBox> Box;
	Driver.OpenWindow(SAssignNew(Box, SEditableTextBox)
						  .HintText(FText::FromString(TEXT("hint")))
						  .OnTextChanged_Lambda([&Changed](const FText& Text) { Changed = Text.ToString(); })
						  .OnTextCommitted_Lambda([&Committed, &CommitKind](const FText& Text, ETextCommit::Type Kind) {
							  Committed = Text.ToString();
							  CommitKind = Kind;
						  }),
		FVector2D(200, 30));
	ASSERT_TRUE(Driver.Click(Box));
	EXPECT_TRUE(Box->HasKeyboardFocus());
	Driver.TypeText(TEXT("ab中"));
	// Backspace removes the one character just typed after "ab", so adding "c" gives "abc".
	Driver.PressKey(EKeys::BackSpace);
	Driver.TypeText(TEXT("c"));
	EXPECT_EQ(Changed, TEXT("abc"));
	EXPECT_TRUE(Committed.IsEmpty());
	Driver.PressKey(EKeys::Enter);
	EXPECT_EQ(Committed, TEXT("abc"));
	EXPECT_EQ(CommitKind, ETextCommit::OnEnter);
	EXPECT_FALSE(Box->HasKeyboardFocus()) << "focus is cleared on commit by default";
	EXPECT_EQ(Box->GetText().ToString(), TEXT("abc"));
}

// A character beyond the basic plane takes two UTF-16 units. Deleting or stepping over a single
// unit would leave half a pair in the text, so Backspace, Left and Delete each have to treat the
// two as one.
TEST(SlateInput, EditingNeverSplitsACharacterOutsideTheBasicPlane)
{
	FSlateTestDriver Driver;
	FString Changed;
	TSharedPtr<SEditableTextBox> Box;
	Driver.OpenWindow(SAssignNew(Box, SEditableTextBox).OnTextChanged_Lambda([&Changed](const FText& Text) { Changed = Text.ToString(); }), FVector2D(200, 30));
	Driver.Click(Box);
	Driver.TypeText(TEXT("a\U0001F600b"));
	Driver.PressKey(EKeys::BackSpace);
	EXPECT_EQ(Changed, TEXT("a\U0001F600"));
	Driver.PressKey(EKeys::BackSpace);
	EXPECT_EQ(Changed, TEXT("a")) << "one Backspace takes both halves of the pair";
	Driver.TypeText(TEXT("\U0001F600c"));
	// The first Left passes "c" and the second passes the whole pair, which puts the caret right
	// after "a". "x" goes in there, and Delete then removes the pair that follows it.
	Driver.PressKey(EKeys::Left);
	Driver.PressKey(EKeys::Left);
	Driver.TypeText(TEXT("x"));
	EXPECT_EQ(Changed, TEXT("ax\U0001F600c")) << "the caret steps over the pair";
	Driver.PressKey(EKeys::Delete);
	EXPECT_EQ(Changed, TEXT("axc"));
}

TEST(SlateInput, FailingVerifyIgnoresEnterWithoutShowingAnError)
{
	FSlateTestDriver Driver;
	int32 Commits = 0;
	TSharedPtr<SEditableTextBox> Box;
	Driver.OpenWindow(SAssignNew(Box, SEditableTextBox)
						  .OnVerifyTextChanged_Lambda([](const FText& Text, FText& OutError) {
							  // The error text is set on both outcomes; the returned bool alone
							  // decides. "ab" has length 2 and is refused, "abc" has length 3 and
							  // passes.
							  OutError = FText::FromString(TEXT("too short"));
							  return Text.ToString().Len() >= 3;
						  })
						  .OnTextCommitted_Lambda([&Commits](const FText&, ETextCommit::Type) { ++Commits; }),
		FVector2D(200, 30));
	Driver.Click(Box);
	Driver.TypeText(TEXT("ab"));
	Driver.PressKey(EKeys::Enter);
	EXPECT_EQ(Commits, 0);
	EXPECT_FALSE(Box->HasError());
	EXPECT_TRUE(Box->HasKeyboardFocus()) << "editing goes on";
	Driver.TypeText(TEXT("c"));
	Driver.PressKey(EKeys::Enter);
	EXPECT_EQ(Commits, 1);
}

// The second click moves the focus without Enter being pressed, so the first box has to keep its
// text through the loss of focus.
TEST(SlateInput, FocusMovesWithClicksAndKeysBubbleToParents)
{
	FSlateTestDriver Driver;
	TSharedPtr<SEditableTextBox> First, Second;
	Driver.OpenWindow(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[SAssignNew(First, SEditableTextBox)] + SVerticalBox::Slot().AutoHeight()[SAssignNew(Second, SEditableTextBox)],
		FVector2D(200, 80));
	Driver.Click(First);
	Driver.TypeText(TEXT("one"));
	Driver.Click(Second);
	EXPECT_FALSE(First->HasKeyboardFocus());
	EXPECT_TRUE(Second->HasKeyboardFocus());
	EXPECT_EQ(First->GetText().ToString(), TEXT("one")) << "leaving the box committed its text";
	EXPECT_FALSE(Driver.PressKey(EKeys::F5)) << "an unhandled key bubbles to the window and stays unhandled";
}

TEST(SlateInput, CheckBoxCyclesAsTheEngineDoes)
{
	struct FCase
	{
		ECheckBoxState Before;
		ECheckBoxState After;
	};
	const FCase Cases[] = {
		{ECheckBoxState::Checked, ECheckBoxState::Unchecked},
		{ECheckBoxState::Unchecked, ECheckBoxState::Checked},
		{ECheckBoxState::Undetermined, ECheckBoxState::Checked},
	};
	FSlateTestDriver Driver;
	for (const FCase& Case : Cases)
	{
		// The handler records the new state but does not write it to Bound, so the bound box goes
		// on reporting the old one. The unbound box below has no such owner and stores the change
		// itself.
		ECheckBoxState Bound = Case.Before;
		TArray<ECheckBoxState> Events;
		TSharedPtr<SCheckBox> BoundBox, OwnBox;
		TSharedRef<SWindow> Window = Driver.OpenWindow(SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight()[SAssignNew(BoundBox, SCheckBox).IsChecked_Lambda([&Bound]() { return Bound; }).OnCheckStateChanged_Lambda([&Events](ECheckBoxState S) { Events.Add(S); })]
				+ SVerticalBox::Slot().AutoHeight()[SAssignNew(OwnBox, SCheckBox).IsChecked(Case.Before)],
			FVector2D(100, 60));
		Driver.Click(BoundBox);
		ASSERT_EQ(Events.Num(), 1);
		EXPECT_EQ(Events[0], Case.After) << "from " << (int)Case.Before;
		EXPECT_EQ(BoundBox->GetCheckedState(), Case.Before) << "a bound state belongs to its owner";
		Driver.Click(OwnBox);
		EXPECT_EQ(OwnBox->GetCheckedState(), Case.After) << "an unbound box keeps the new state";
		// The window's callbacks refer to Bound and Events, which end with this iteration, while
		// the driver lives on. The window is therefore closed here and a frame is run before the
		// next case.
		Window->RequestDestroyWindow();
		Driver.Frame();
	}
}

// Takes one combo box through selection from code and then by mouse, with the event count rising
// 0, 0, 1, 2, 3. The order matters, as each step starts from the selection the last one left.
TEST(SlateInput, ComboBoxSelectionFollowsTheEngineRules)
{
	FSlateTestDriver Driver;
	// The combo box receives this array's address and not a copy, so the array must stay alive
	// while the list can be opened. Items are shared pointers, and the selection checks compare
	// the pointers.
	TArray<TSharedPtr<FString>> Options = {MakeShared<FString>(TEXT("Alpha")), MakeShared<FString>(TEXT("Beta"))};
	TArray<TPair<FString, ESelectInfo::Type>> Events;
	TSharedPtr<SComboBox<TSharedPtr<FString>>> Combo;
	Driver.OpenWindow(SAssignNew(Combo, SComboBox<TSharedPtr<FString>>)
						  .OptionsSource(&Options)
						  .InitiallySelectedItem(Options[0])
						  .OnGenerateWidget_Lambda([](TSharedPtr<FString> Item) -> TSharedRef<SWidget> { return SNew(STextBlock).Text(FText::FromString(*Item)); })
						  .OnSelectionChanged_Lambda([&Events](TSharedPtr<FString> Item, ESelectInfo::Type Info) {
							  // Clearing the selection passes a null item, so it is tested before
							  // it is dereferenced and logged under a marker name.
							  Events.Add(TPair<FString, ESelectInfo::Type>(Item.IsValid() ? *Item : FString(TEXT("<null>")), Info));
						  })[SNew(STextBlock).Text(FText::FromString(TEXT("Pick")))],
		FVector2D(200, 30));
	Combo->SetSelectedItem(Options[0]);
	EXPECT_EQ(Events.Num(), 0) << "the selected item again fires nothing";
	Combo->SetSelectedItem(Options[1], ESelectInfo::OnNavigation);
	EXPECT_EQ(Events.Num(), 0) << "a navigation is no selection";
	EXPECT_EQ(Combo->GetSelectedItem(), Options[0]);
	Combo->SetSelectedItem(Options[1]);
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events[0].Value, ESelectInfo::Direct);
	// Clearing also prepares the click below: with "Beta" still selected, picking it again would
	// be no change and would fire no event.
	Combo->SetSelectedItem(nullptr);
	ASSERT_EQ(Events.Num(), 2);
	EXPECT_EQ(Events[1].Key, TEXT("<null>"));
	EXPECT_FALSE(Combo->GetSelectedItem().IsValid());

	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Pick"))));
	EXPECT_TRUE(Combo->IsOpen());
	// The list opens in a window of its own, which is the newest and therefore the last. The combo
	// box fills a window 200 wide.
	EXPECT_GE(Driver.GetWindows().Last()->GetSizeInScreen().X, 200.0) << "the list is as wide as the combo at least";
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Beta"))));
	ASSERT_EQ(Events.Num(), 3);
	EXPECT_EQ(Events[2].Key, TEXT("Beta"));
	EXPECT_EQ(Events[2].Value, ESelectInfo::OnMouseClick);
	EXPECT_FALSE(Combo->IsOpen()) << "a pick closes the list";
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible());
}

// The build number is part of the menu's text, so finding "Menu 2" shows that the second opening
// displays new content and not the first menu again.
TEST(SlateInput, ComboButtonBuildsItsMenuEachTimeItOpens)
{
	FSlateTestDriver Driver;
	int32 Builds = 0;
	TArray<bool> OpenEvents;
	TSharedPtr<SComboButton> Button;
	Driver.OpenWindow(SAssignNew(Button, SComboButton)
						  .OnGetMenuContent_Lambda([&Builds]() -> TSharedRef<SWidget> {
							  ++Builds;
							  return SNew(STextBlock).Text(FText::FromString(FString::Printf(TEXT("Menu %d"), Builds)));
						  })
						  .OnMenuOpenChanged_Lambda([&OpenEvents](bool bOpen) { OpenEvents.Add(bOpen); })
						  .ButtonContent()[SNew(STextBlock).Text(FText::FromString(TEXT("Open")))],
		FVector2D(200, 30));
	EXPECT_EQ(Builds, 0) << "nothing is built before the menu opens";
	Driver.Click(Driver.FindByText(TEXT("Open")));
	EXPECT_EQ(Builds, 1);
	EXPECT_TRUE(Driver.FindByText(TEXT("Menu 1")).IsValid());
	Driver.PressKey(EKeys::Escape);
	EXPECT_FALSE(Button->IsOpen());
	Driver.Click(Driver.FindByText(TEXT("Open")));
	EXPECT_EQ(Builds, 2);
	EXPECT_TRUE(Driver.FindByText(TEXT("Menu 2")).IsValid());
	// Open, closed by Escape, open again: the change event comes once for each of these
	// transitions.
	EXPECT_EQ(OpenEvents, (TArray<bool>{true, false, true}));
}

TEST(SlateInput, ContextMenuEntryRunsAndClosesAndRespectsCanExecute)
{
	FSlateTestDriver Driver;
	// Each entry adds its own amount to Runs: 1 for "Run", 10 for "Deep" and 100 for "Disabled".
	// The total thus tells which entries ran: 10 after the first pick, 11 after the second.
	int32 Runs = 0, SubMenuBuilds = 0;
	bool bCanRunDisabled = false;
	auto BuildMenu = [&]() {
		// The first argument makes the menu close after a pick. There is no command list, so each
		// entry carries its own action.
		FMenuBuilder Builder(true, nullptr);
		Builder.BeginSection(TEXT("Main"), FText::FromString(TEXT("Section")));
		Builder.AddMenuEntry(FText::FromString(TEXT("Run")), FText::GetEmpty(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda([&Runs]() { ++Runs; })));
		Builder.AddMenuEntry(FText::FromString(TEXT("Disabled")), FText::GetEmpty(), FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda([&Runs]() { Runs += 100; }), FCanExecuteAction::CreateLambda([&bCanRunDisabled]() { return bCanRunDisabled; })));
		Builder.AddMenuSeparator();
		Builder.AddSubMenu(FText::FromString(TEXT("More")), FText::GetEmpty(), FNewMenuDelegate::CreateLambda([&SubMenuBuilds, &Runs](FMenuBuilder& Sub) {
			++SubMenuBuilds;
			Sub.AddMenuEntry(FText::FromString(TEXT("Deep")), FText::GetEmpty(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda([&Runs]() { Runs += 10; })));
		}));
		Builder.EndSection();
		return Builder.MakeWidget();
	};
	TSharedPtr<SBorder> Area;
	// Area is captured by reference because the lambda is created before SAssignNew has finished
	// with it; by the time a click arrives it is set. Mouse-up with another button stays unhandled
	// and opens nothing.
	Driver.OpenWindow(SAssignNew(Area, SBorder).OnMouseButtonUp_Lambda([&BuildMenu, &Area](const FGeometry&, const FPointerEvent& Event) {
		if (Event.GetEffectingButton() != EKeys::RightMouseButton)
		{
			return FReply::Unhandled();
		}
		// The event path may be null, in which case an empty path is passed instead of
		// dereferencing it. The menu is built anew at each right click and placed at the pointer.
		FSlateApplication::Get().PushMenu(Area.ToSharedRef(), Event.GetEventPath() ? *Event.GetEventPath() : FWidgetPath(), BuildMenu(), Event.GetScreenSpacePosition(),
			FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
		return FReply::Handled();
	})[SNew(SBox).WidthOverride(300.0f).HeightOverride(200.0f)],
		FVector2D(300, 200));

	Driver.RightClick(Area);
	ASSERT_TRUE(FSlateApplication::Get().AnyMenusVisible());
	EXPECT_FALSE(Driver.Click(Driver.FindByText(TEXT("Disabled"))) && Runs != 0);
	EXPECT_EQ(Runs, 0) << "an entry that cannot run ignores the click";
	EXPECT_EQ(SubMenuBuilds, 0) << "a sub-menu is built only when it opens";
	Driver.Click(Driver.FindByText(TEXT("More")));
	EXPECT_EQ(SubMenuBuilds, 1);
	Driver.Click(Driver.FindByText(TEXT("Deep")));
	EXPECT_EQ(Runs, 10);
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible()) << "a pick closes the menus";

	// The earlier pick closed the menus, so the context menu has to be opened again for the second
	// pick.
	Driver.RightClick(Area);
	Driver.Click(Driver.FindByText(TEXT("Run")));
	EXPECT_EQ(Runs, 11);
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible());
}

TEST(SlateInput, WheelScrollsTheScrollBoxUnderThePointer)
{
	FSlateTestDriver Driver;
	TSharedPtr<SScrollBox> Scroll;
	TSharedRef<SScrollBox> Box = SAssignNew(Scroll, SScrollBox);
	// Twenty slots of 30 make 600 units of content in a view of 100, enough to scroll by two
	// notches without reaching the end.
	for (int32 Index = 0; Index < 20; ++Index)
	{
		Box->AddSlot()[SNew(SBox).HeightOverride(30.0f)[SNew(STextBlock).Text(FText::AsNumber(Index))]];
	}
	Driver.OpenWindow(Box, FVector2D(100, 100));
	// A negative turn scrolls towards the end, 32 units a notch: 2 * 32 = 64.
	EXPECT_TRUE(Driver.Scroll(Scroll, -2.0f));
	EXPECT_FLOAT_EQ(Scroll->GetScrollOffset(), 64.0f);
	// Five notches back would be 160 units, taking the offset from 64 to -96, which is held at 0.
	EXPECT_FALSE(Driver.Scroll(Scroll, 5.0f) && Scroll->GetScrollOffset() != 0.0f);
	EXPECT_FLOAT_EQ(Scroll->GetScrollOffset(), 0.0f) << "clamped at the start";
}

// As the engine's scroll box, the bar shows only while the content overflows and its visibility allows it, and then
// in a column (or a row) of its own: the content is never laid out under it.
TEST(SlateInput, ScrollBoxShowsItsBarBesideTheContentOnlyWhileItOverflowsAndScrollsByWheelEitherWay)
{
	struct FCase
	{
		const char* Name;
		EOrientation Orientation;
		EVisibility Visibility;
		int32 NumSlots;
		bool bShown;
	};
	// Ten slots need 300 units and overflow the view of 100; three need 90 and fit. The bar is
	// expected when the content overflows and its visibility is Visible, in either direction.
	const FCase Cases[] = {
		{ "row, bar visible", Orient_Horizontal, EVisibility::Visible, 10, true },
		{ "row, bar collapsed", Orient_Horizontal, EVisibility::Collapsed, 10, false },
		{ "row, bar hidden", Orient_Horizontal, EVisibility::Hidden, 10, false },
		{ "column, bar visible", Orient_Vertical, EVisibility::Visible, 10, true },
		{ "column, bar collapsed", Orient_Vertical, EVisibility::Collapsed, 10, false },
		{ "column that fits", Orient_Vertical, EVisibility::Visible, 3, false },
	};
	// A 100 x 100 box over 30-unit slots: ten are three times the view, so the thumb is a third of the track, in
	// the bar's 9-unit column along the box's far edge, from its start.
	const FColor Thumb = FStyleColors::Hover.GetSpecifiedColor().ToFColor(true);
	const FColor Track = FStyleColors::Recessed.GetSpecifiedColor().ToFColor(true);
	for (const FCase& Case : Cases)
	{
		FSlateTestDriver Driver;
		const bool bRow = Case.Orientation == Orient_Horizontal;
		TSharedPtr<SScrollBox> Scroll;
		TSharedRef<SScrollBox> Box = SAssignNew(Scroll, SScrollBox).Orientation(Case.Orientation).ScrollBarVisibility(Case.Visibility);
		TSharedPtr<SBox> First;
		for (int32 Index = 0; Index < Case.NumSlots; ++Index)
		{
			TSharedRef<SBox> Slot = SNew(SBox).WidthOverride(30.0f).HeightOverride(30.0f);
			// Keeps the first slot's box, whose size is measured below.
			First = First.IsValid() ? First : Slot;
			// Filling stretches each box across the view although its override asks for 30, so its
			// laid-out size shows how much room the bar left.
			Box->AddSlot().HAlign(HAlign_Fill).VAlign(VAlign_Fill)[Slot];
		}
		Driver.OpenWindow(Box, FVector2D(100, 100));
		const SlateTest::FPicture Picture = SlateTest::Paint(Box, 100, 100);
		Driver.Frame();
		// The bar covers 91 to 100 across the scroll direction, so 96 lies inside it. Along the
		// track the thumb covers about 0 to 33: the sample at 10 falls on the thumb and the one at
		// 90 on the bare track.
		EXPECT_EQ(SlateTest::Near(bRow ? Picture.At(10, 96) : Picture.At(96, 10), Thumb), Case.bShown) << Case.Name << ": the thumb";
		EXPECT_EQ(SlateTest::Near(bRow ? Picture.At(90, 96) : Picture.At(96, 90), Track), Case.bShown) << Case.Name << ": the track after it";
		const FVector2D SlotSize = First->GetCachedGeometry().GetLocalSize();
		// With a bar, 100 - 9 = 91 remains for the content; without one the slot spans the full
		// 100.
		EXPECT_DOUBLE_EQ(bRow ? SlotSize.Y : SlotSize.X, Case.bShown ? 91.0 : 100.0) << Case.Name << ": the slots end where the bar begins";
		Driver.Frame();
		const FVector2D Desired = Box->GetDesiredSize();
		// Across the scroll direction the box asks for its slot's 30, plus the bar's 9 when the
		// bar is shown.
		EXPECT_DOUBLE_EQ(bRow ? Desired.Y : Desired.X, Case.bShown ? 39.0 : 30.0) << Case.Name << ": a shown bar asks for its room";

		// Cases with a collapsed or hidden bar are included: the wheel moves overflowing content
		// whether or not a bar is drawn, and a row scrolls with the same wheel as a column.
		if (Case.NumSlots * 30 > 100)
		{
			EXPECT_TRUE(Driver.Scroll(Scroll, -1.0f)) << Case.Name;
			EXPECT_FLOAT_EQ(Scroll->GetScrollOffset(), 32.0f) << Case.Name;
		}
	}
}

TEST(SlateWindows, ModalWindowIsAnsweredAndCloseByTitleBarCallsOnlyTheCloseEvent)
{
	FSlateTestDriver Driver;
	int32 Answered = 0;
	// Runs while AddModalWindow is waiting, so it has to be installed before that call and has to
	// get the window closed.
	Driver.SetModalWindowHandler([&Driver, &Answered](const TSharedRef<SWindow>& Window) {
		++Answered;
		Driver.Click(Driver.FindByText(TEXT("OK")));
	});
	int32 OkClicks = 0;
	TSharedRef<SWindow> Dialog = SNew(SWindow).Title(FText::FromString(TEXT("Question"))).ClientSize(FVector2D(200, 80))
		[
			SNew(SButton).Text(FText::FromString(TEXT("OK"))).OnClicked_Lambda([&OkClicks, &Dialog]() {
				++OkClicks;
				Dialog->RequestDestroyWindow();
				return FReply::Handled();
			})
		];
	FSlateApplication::Get().AddModalWindow(Dialog, nullptr);
	EXPECT_EQ(Answered, 1);
	EXPECT_EQ(OkClicks, 1);
	EXPECT_FALSE(Driver.GetWindows().Contains(Dialog)) << "AddModalWindow returns once the window is closed";

	int32 Closed = 0;
	TSharedRef<SWindow> Window = Driver.OpenWindow(SNew(STextBlock).Text(FText::FromString(TEXT("Body"))), FVector2D(200, 100), FText::FromString(TEXT("选择要一起打包的依赖")));
	// The window is closed from its title bar here, without a button handler asking for it, so the
	// closed event is what tells the owner.
	Window->SetOnWindowClosed(FOnWindowClosed::CreateLambda([&Closed](const TSharedRef<SWindow>&) { ++Closed; }));
	ASSERT_TRUE(Driver.FindWindowByTitle(TEXT("选择要一起打包的依赖")).IsValid());
	ASSERT_TRUE(Driver.CloseWindowByTitleBar(Window));
	EXPECT_EQ(Closed, 1);
	EXPECT_FALSE(Driver.FindWindowByTitle(TEXT("选择要一起打包的依赖")).IsValid());
}

TEST(SlateWindows, AModalWindowOpenedFromAMenuEntryTakesTheNextClicks)
{
	FSlateTestDriver Driver;
	FString Typed;
	// Opens a question and waits for its answer. Dialog and Box are locals, yet the button may
	// refer to Dialog, because the modal call returns after the window has closed and both live
	// until then.
	auto Ask = [&Typed]() {
		TSharedPtr<SWindow> Dialog;
		TSharedPtr<SEditableTextBox> Box;
		SAssignNew(Dialog, SWindow).Title(FText::FromString(TEXT("Question"))).ClientSize(FVector2D(200, 80))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Box, SEditableTextBox)]
			+ SVerticalBox::Slot().AutoHeight()[SNew(SButton).Text(FText::FromString(TEXT("OK"))).OnClicked_Lambda([&Dialog]() {
				Dialog->RequestDestroyWindow();
				return FReply::Handled();
			})]
		];
		FSlateApplication::Get().AddModalWindow(Dialog.ToSharedRef(), nullptr);
		// Box is held by this function too, so the typed text can still be read after its window
		// is gone.
		Typed = Box->GetText().ToString();
	};
	TSharedPtr<SBorder> Area;
	Driver.OpenWindow(SAssignNew(Area, SBorder).OnMouseButtonUp_Lambda([&Ask, &Area](const FGeometry&, const FPointerEvent& Event) {
		FMenuBuilder Builder(true, nullptr);
		// The action stores a copy of Ask. That copy still refers to Typed in the test body, which
		// is how the answer gets out.
		Builder.AddMenuEntry(FText::FromString(TEXT("Ask")), FText::GetEmpty(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda(Ask)));
		FSlateApplication::Get().PushMenu(Area.ToSharedRef(), Event.GetEventPath() ? *Event.GetEventPath() : FWidgetPath(), Builder.MakeWidget(),
			Event.GetScreenSpacePosition(), FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
		return FReply::Handled();
	})[SNew(SBox).WidthOverride(300.0f).HeightOverride(200.0f)],
		FVector2D(300, 200));
	Driver.SetModalWindowHandler([&Driver](const TSharedRef<SWindow>&) {
		// A frame is run first so that the new window's widgets are laid out before the driver
		// looks for a place to click.
		Driver.Frame();
		Driver.Click(Driver.FindByType(TEXT("SEditableText")));
		Driver.TypeText(TEXT("Oak"));
		Driver.Click(Driver.FindByText(TEXT("OK")));
	});
	Driver.RightClick(Area);
	// The click on the entry returns after the whole dialog has been answered, so Typed can be
	// checked right after it.
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Ask"))));
	EXPECT_EQ(Typed, TEXT("Oak")) << "the entry whose release opened the window does not keep the pointer";
}

// The button that opens the window still holds the mouse while its handler runs; the window must take clicks.
TEST(SlateWindows, ModalWindowOpenedByAClickTakesClicksAtOnce)
{
	FSlateTestDriver Driver;
	int32 OkClicks = 0;
	// The click on "Confirm" is nested: it is sent from inside the handler of the click on "Open",
	// which has not yet returned its reply.
	Driver.SetModalWindowHandler([&Driver](const TSharedRef<SWindow>& Window) { Driver.Click(Driver.FindByText(TEXT("Confirm"))); });
	const TSharedRef<SWidget> Opener = SNew(SButton).Text(FText::FromString(TEXT("Open"))).OnClicked_Lambda([&OkClicks]()
	{
		TSharedPtr<SWindow> Dialog;
		SAssignNew(Dialog, SWindow).Title(FText::FromString(TEXT("Question"))).ClientSize(FVector2D(200, 80))
			[
				SNew(SButton).Text(FText::FromString(TEXT("Confirm"))).OnClicked_Lambda([&OkClicks, &Dialog]()
				{
					++OkClicks;
					Dialog->RequestDestroyWindow();
					return FReply::Handled();
				})
			];
		// Blocks until "Confirm" has destroyed the window, so the reply below and the release of
		// the opener's click come after the answer.
		FSlateApplication::Get().AddModalWindow(Dialog.ToSharedRef(), nullptr);
		return FReply::Handled();
	});
	Driver.OpenWindow(Opener, FVector2D(400, 300));
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Open"))));
	EXPECT_EQ(OkClicks, 1) << "the first click in the window reached its button";
	EXPECT_FALSE(FSlateApplication::Get().HasAnyMouseCaptor());
}

// No modal handler is installed here. AddModalWindow has to close the window itself and return, or
// the test would wait for an answer that cannot come.
TEST(SlateWindows, ModalWindowWithNobodyToAnswerIsClosedWithAWarning)
{
	FSlateTestDriver Driver;
	TSharedRef<SWindow> Dialog = SNew(SWindow).Title(FText::FromString(TEXT("Lonely"))).ClientSize(FVector2D(100, 50));
	FSlateApplication::Get().AddModalWindow(Dialog, nullptr);
	EXPECT_FALSE(Driver.GetWindows().Contains(Dialog));
}

// Takes the message dialog through both of its modes: with the dialog window installed the
// question appears in a modal window, and after its removal the call returns an answer directly.
TEST(SlateWindows, MessageDialogAsksInAModalWindowWhileTheHostWindowIsOpen)
{
	FSlateTestDriver Driver;
	UE::StandIn::Slate::InstallMessageDialogWindow();
	FString Asked;
	Driver.SetModalWindowHandler([&Driver, &Asked](const TSharedRef<SWindow>& Window) {
		Asked = Window->GetTitle().ToString();
		// The message is checked inside the handler because the window exists only while the
		// handler runs.
		EXPECT_TRUE(Driver.FindByText(TEXT("删除这个素材？")).IsValid());
		Driver.Click(Driver.FindByText(TEXT("Yes")));
	});
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("删除这个素材？")), FText::FromString(TEXT("Oxtarra"))), EAppReturnType::Yes);
	EXPECT_EQ(Asked, TEXT("Oxtarra"));

	Driver.SetModalWindowHandler([&Driver](const TSharedRef<SWindow>& Window) { Driver.CloseWindowByTitleBar(Window); });
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("Again?"))), EAppReturnType::No) << "closing the window gives the default answer";

	UE::StandIn::Slate::RemoveMessageDialogWindow();
	// Counts the windows offered to the handler. The count has to stay 0, and the answer to an
	// OkCancel question is then Cancel.
	int32 Windows = 0;
	Driver.SetModalWindowHandler([&Windows](const TSharedRef<SWindow>&) { ++Windows; });
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::OkCancel, FText::FromString(TEXT("Headless"))), EAppReturnType::Cancel);
	EXPECT_EQ(Windows, 0) << "without the host window nothing is shown";
}

// Escape closes a message box with its cancel answer (or "No" where it has no cancel); Enter presses its default
// button, the first answer, which has focus when the box opens, also after a click moved the focus to the window.
TEST(SlateWindows, EscapeGivesAMessageBoxItsCancelAnswerAndEnterPressesTheDefaultButton)
{
	FSlateTestDriver Driver;
	UE::StandIn::Slate::InstallMessageDialogWindow();
	struct FCase
	{
		EAppMsgType::Type Type;
		FKey Key;
		bool bClickTextFirst;
		EAppReturnType::Type Expected;
	};
	// The cases separate the three sources of an answer: Escape with a cancel button, Escape where
	// "No" stands in for it, and Enter on the first button. Two cases click the text first, which
	// takes the focus away from the buttons.
	const FCase Cases[] = {
		{EAppMsgType::YesNo, EKeys::Escape, false, EAppReturnType::No},
		{EAppMsgType::YesNoCancel, EKeys::Escape, false, EAppReturnType::Cancel},
		{EAppMsgType::OkCancel, EKeys::Escape, true, EAppReturnType::Cancel},
		{EAppMsgType::YesNo, EKeys::Enter, false, EAppReturnType::Yes},
		{EAppMsgType::OkCancel, EKeys::Enter, true, EAppReturnType::Ok},
	};
	for (const FCase& Case : Cases)
	{
		// Case is captured by reference, and the handler is replaced on each round, so it reads
		// the key and flag of the current case.
		Driver.SetModalWindowHandler([&Driver, &Case](const TSharedRef<SWindow>& Window) {
			Driver.Frame();
			if (Case.bClickTextFirst)
			{
				Driver.Click(Driver.FindByText(TEXT("Go on?")));
			}
			Driver.PressKey(Case.Key);
			Driver.Frame();
			// A box that ignored the key is reported and then closed by hand, so that the open
			// call can return and the remaining cases still run.
			if (Driver.GetWindows().Contains(Window))
			{
				ADD_FAILURE() << "the key did not close the box";
				Window->RequestDestroyWindow();
			}
		});
		EXPECT_EQ(FMessageDialog::Open(Case.Type, FText::FromString(TEXT("Go on?"))), Case.Expected) << (int32)Case.Type << " " << TCHAR_TO_UTF8(*Case.Key.ToString());
	}
	UE::StandIn::Slate::RemoveMessageDialogWindow();
}

// A dialog window (one that cannot be maximized or minimized) closes on an Escape that no widget took, modal or not;
// the main window and a text box that takes Escape itself keep it.
TEST(SlateWindows, EscapeClosesDialogWindowsOnlyWhenNoWidgetTakesIt)
{
	FSlateTestDriver Driver;
	const TSharedRef<SWindow> Main = Driver.OpenWindow(SNew(STextBlock).Text(FText::FromString(TEXT("Main"))), FVector2D(300, 200));
	// The window itself takes the focus, so no widget inside it gets a chance to handle the
	// Escape.
	FSlateApplication::Get().SetKeyboardFocus(Main);
	EXPECT_FALSE(Driver.PressKey(EKeys::Escape));
	EXPECT_TRUE(Driver.GetWindows().Contains(Main)) << "an ordinary window stays";

	TSharedPtr<SEditableTextBox> Reverting;
	// Added through the application and not with the driver's OpenWindow, because maximize and
	// minimize have to be off for the window to count as a dialog.
	const TSharedRef<SWindow> Dialog = SNew(SWindow).Title(FText::FromString(TEXT("Picker"))).ClientSize(FVector2D(200, 100)).SupportsMaximize(false).SupportsMinimize(false)
		[
			SAssignNew(Reverting, SEditableTextBox).Text(FText::FromString(TEXT("x"))).RevertTextOnEscape(true)
		];
	FSlateApplication::Get().AddWindow(Dialog);
	// Reverting its text on Escape makes the box consume the key, which must keep the dialog open.
	FSlateApplication::Get().SetKeyboardFocus(Reverting);
	Driver.PressKey(EKeys::Escape);
	Driver.Frame();
	EXPECT_TRUE(Driver.GetWindows().Contains(Dialog)) << "the text box took the Escape";
	// Moving the focus from the text box to the window is the one change between the two key
	// presses, so the different outcome is due to who took the key.
	FSlateApplication::Get().SetKeyboardFocus(Dialog);
	EXPECT_TRUE(Driver.PressKey(EKeys::Escape));
	Driver.Frame();
	EXPECT_FALSE(Driver.GetWindows().Contains(Dialog)) << "an Escape nobody took closes the dialog";
	EXPECT_TRUE(Driver.GetWindows().Contains(Main));
}

namespace
{
	// Counts how often it is opened and can be told to report itself empty. The hook fills in its
	// content at opening time, with the count in the text, so a test can see that the hook ran
	// before the tip was shown.
	class SCountingToolTip : public SToolTip
	{
	public:
		int32 Openings = 0;
		bool bEmpty = false;
		bool IsEmpty() const override { return bEmpty; }
		void OnOpening() override
		{
			++Openings;
			SetContentWidget(SNew(STextBlock).Text(FText::FromString(FString::Printf(TEXT("Opened %d"), Openings))));
		}
	};
}

TEST(SlateWindows, ToolTipIsAskedWhetherEmptyAndGetsItsOpeningHookEachTime)
{
	FTestClock::Freeze();
	FSlateTestDriver Driver;
	TSharedRef<SCountingToolTip> Tip = SNew(SCountingToolTip);
	TSharedPtr<SButton> Target, Other;
	Driver.OpenWindow(SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Target, SButton).Text(FText::FromString(TEXT("Hover"))).ToolTip(Tip)]
			+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Other, SButton).Text(FText::FromString(TEXT("Away")))],
		FVector2D(200, 80));
	EXPECT_TRUE(Driver.HoverForToolTip(Target));
	EXPECT_EQ(Tip->Openings, 1);
	EXPECT_TRUE(Driver.FindByText(TEXT("Opened 1")).IsValid()) << "content filled by the hook is shown";
	// Leaving the target closes the tip, so hovering again is a new opening and raises the count
	// to 2.
	Driver.MoveMouseTo(Other);
	EXPECT_FALSE(FSlateApplication::Get().GetOpenToolTip().IsValid());
	EXPECT_TRUE(Driver.HoverForToolTip(Target));
	EXPECT_EQ(Tip->Openings, 2);
	Driver.MoveMouseTo(Other);
	// The tip still has content from the last opening; its answer to IsEmpty alone keeps it from
	// showing, and the hook is not called.
	Tip->bEmpty = true;
	EXPECT_FALSE(Driver.HoverForToolTip(Target)) << "an empty tool tip is not shown";
	EXPECT_EQ(Tip->Openings, 2);
}

TEST(SlateWidgets, ExpandableAreaSetFromCodeFiresNoEventButAClickDoes)
{
	FSlateTestDriver Driver;
	TArray<bool> Events;
	TSharedPtr<SExpandableArea> Area;
	Driver.OpenWindow(SAssignNew(Area, SExpandableArea)
						  .InitiallyCollapsed(true)
						  .AreaTitle(FText::FromString(TEXT("Title")))
						  .OnAreaExpansionChanged_Lambda([&Events](bool bExpanded) { Events.Add(bExpanded); })
						  .BodyContent()[SNew(STextBlock).Text(FText::FromString(TEXT("Body")))],
		FVector2D(200, 100));
	EXPECT_FALSE(Driver.Click(Driver.FindByText(TEXT("Body")))) << "a folded body is not on screen";
	// Opening from code changes the state and leaves the event list empty. The click on the title
	// then folds the area, so the one recorded event is false.
	Area->SetExpanded(true);
	Driver.Frame();
	EXPECT_TRUE(Area->IsExpanded());
	EXPECT_EQ(Events.Num(), 0);
	Driver.Click(Driver.FindByText(TEXT("Title")));
	EXPECT_FALSE(Area->IsExpanded());
	EXPECT_EQ(Events, (TArray<bool>{false}));
}

// Given less height than its body asks for, the open body gets the height below the header, not its own.
TEST(SlateLayout, AnExpandableAreaBodyFillsTheHeightGivenBelowItsHeader)
{
	FSlateTestDriver Driver;
	TSharedPtr<SExpandableArea> Area;
	Driver.OpenWindow(SAssignNew(Area, SExpandableArea)
						  .AreaTitle(FText::FromString(TEXT("Title")))
						  .BodyContent()[SNew(SBox).HeightOverride(400.0f).AddMetaData<FTagMetaData>(FName(TEXT("TallBody")))],
		FVector2D(200, 100));
	Driver.Frame();
	const FGeometry& Given = Area->GetCachedGeometry();
	const FGeometry& Header = Driver.FindByText(TEXT("Title"))->GetCachedGeometry();
	const FGeometry& Body = Driver.FindByTag(TEXT("TallBody"))->GetCachedGeometry();
	ASSERT_LT(Given.GetLocalSize().Y, 400.0);
	// Adds a local height to an absolute position, which holds for a layout scale of 1.
	EXPECT_GE(Body.GetAbsolutePosition().Y, Header.GetAbsolutePosition().Y + Header.GetLocalSize().Y);
	EXPECT_GT(Body.GetLocalSize().Y, 0.0);
	EXPECT_NEAR(Body.GetAbsolutePosition().Y + Body.GetLocalSize().Y, Given.GetAbsolutePosition().Y + Given.GetLocalSize().Y, 1.0);
}

namespace
{
	// A context menu on a right click: a plain entry, a sub-menu, and a sub-menu nested in that one.
	TSharedRef<SWidget> OpenNestedMenuArea(FSlateTestDriver& Driver, TFunction<void()> OnAsk)
	{
		TSharedPtr<SBorder> Area;
		// The click handler outlives this function, so it cannot refer to the local Area. It
		// shares this holder instead, which is filled once the border exists; the pointer inside
		// is weak, so the border does not keep itself alive through its own handler.
		const TSharedRef<TWeakPtr<SBorder>> WeakArea = MakeShared<TWeakPtr<SBorder>>();
		Driver.OpenWindow(SAssignNew(Area, SBorder).OnMouseButtonUp_Lambda([WeakArea, OnAsk](const FGeometry&, const FPointerEvent& Event) {
			FMenuBuilder Builder(true, nullptr);
			// The caller's action is stored with the entry, so a menu test can pass an empty
			// function and a window test one that opens a dialog.
			Builder.AddMenuEntry(FText::FromString(TEXT("Plain")), FText::GetEmpty(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda(OnAsk)));
			Builder.AddSubMenu(FText::FromString(TEXT("More")), FText::GetEmpty(), FNewMenuDelegate::CreateLambda([](FMenuBuilder& Sub) {
				Sub.AddMenuEntry(FText::FromString(TEXT("Deep")), FText::GetEmpty(), FSlateIcon(), FUIAction());
				Sub.AddSubMenu(FText::FromString(TEXT("Deeper")), FText::GetEmpty(), FNewMenuDelegate::CreateLambda([](FMenuBuilder& Last) {
					Last.AddMenuEntry(FText::FromString(TEXT("Deepest")), FText::GetEmpty(), FSlateIcon(), FUIAction());
				}));
			}));
			FSlateApplication::Get().PushMenu(WeakArea->Pin().ToSharedRef(), Event.GetEventPath() ? *Event.GetEventPath() : FWidgetPath(), Builder.MakeWidget(),
				Event.GetScreenSpacePosition(), FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
			return FReply::Handled();
		})[SNew(SBox).WidthOverride(500.0f).HeightOverride(300.0f)],
			FVector2D(500, 300));
		*WeakArea = Area;
		return Area.ToSharedRef();
	}
}

// Resting on a sub-menu entry opens it after a short delay on the application's clock (not at once, so passing
// over it does nothing); resting on another entry of the same menu closes it again; nested sub-menus do the same.
TEST(SlateInput, SubMenusOpenOnHoverAfterADelayAndCloseWhenAnotherEntryIsHovered)
{
	FSlateTestDriver Driver;
	// With the clock frozen, the delay is counted in the time that Frame adds and not in real
	// time, so a slow machine does not change the outcome.
	FTestClock::Freeze();
	const TSharedRef<SWidget> Area = OpenNestedMenuArea(Driver, []() {});
	ASSERT_TRUE(Driver.RightClick(Area));
	ASSERT_TRUE(Driver.MoveMouseTo(Driver.FindByText(TEXT("More"))));
	Driver.Frame(6, 0.02);
	EXPECT_FALSE(Driver.FindByText(TEXT("Deep")).IsValid()) << "0.12 s on the entry is not yet a rest";
	// Ten more frames of 0.02 s bring the rest from 0.12 s to 0.32 s; the delay lies somewhere
	// between the two.
	Driver.Frame(10, 0.02);
	ASSERT_TRUE(Driver.FindByText(TEXT("Deep")).IsValid()) << "0.32 s on the entry opens its sub-menu";

	ASSERT_TRUE(Driver.MoveMouseTo(Driver.FindByText(TEXT("Deeper"))));
	Driver.Frame(16, 0.02);
	EXPECT_TRUE(Driver.FindByText(TEXT("Deepest")).IsValid()) << "a nested sub-menu opens the same way";
	EXPECT_TRUE(Driver.FindByText(TEXT("Deep")).IsValid()) << "and its parent stays open";

	ASSERT_TRUE(Driver.MoveMouseTo(Driver.FindByText(TEXT("Plain"))));
	// Two frames make 0.04 s, too short for a rest. The 14 that follow bring it to 0.32 s, the
	// same total that opened the sub-menus.
	Driver.Frame(2, 0.02);
	EXPECT_TRUE(Driver.FindByText(TEXT("Deep")).IsValid()) << "passing over another entry closes nothing";
	Driver.Frame(14, 0.02);
	EXPECT_FALSE(Driver.FindByText(TEXT("Deep")).IsValid()) << "resting on another entry closes the sub-menu";
	EXPECT_FALSE(Driver.FindByText(TEXT("Deepest")).IsValid()) << "and the one nested in it";
	EXPECT_TRUE(FSlateApplication::Get().AnyMenusVisible()) << "the menu itself stays";

	// No frames are run between the click and the check, so the sub-menu cannot have opened
	// through the hover delay.
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("More"))));
	EXPECT_TRUE(Driver.FindByText(TEXT("Deep")).IsValid()) << "a click opens the sub-menu at once";
	// Closes the menu the test left open before the clock goes back to running.
	FSlateApplication::Get().DismissAllMenus();
	FTestClock::Unfreeze();
}

// A modal window opened from a menu entry closes the menus first: nothing of them stays drawn behind the dialog.
TEST(SlateWindows, OpeningAModalWindowDismissesOpenMenus)
{
	FSlateTestDriver Driver;
	// Starts as true so that the check below also fails if the handler is not called.
	bool bMenusOpenInModal = true;
	Driver.SetModalWindowHandler([&bMenusOpenInModal](const TSharedRef<SWindow>& Window) {
		bMenusOpenInModal = FSlateApplication::Get().AnyMenusVisible();
		// The dialog has no content to click, so the handler closes it directly and lets
		// AddModalWindow return.
		Window->RequestDestroyWindow();
	});
	const TSharedRef<SWidget> Area = OpenNestedMenuArea(Driver, []() {
		FSlateApplication::Get().AddModalWindow(SNew(SWindow).Title(FText::FromString(TEXT("Ask"))).ClientSize(FVector2D(200, 80)), nullptr);
	});
	ASSERT_TRUE(Driver.RightClick(Area));
	// Opening the sub-menu first means that two levels of menu have to be gone when the dialog
	// appears. "Plain" sits in the outer menu and can still be clicked.
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("More"))));
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Plain"))));
	EXPECT_FALSE(bMenusOpenInModal);
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible());
}
