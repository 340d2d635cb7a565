/*
 * Plays whole drag-and-drop gestures through the Slate application and checks which widgets hear
 * them, in what order, and how the drag operation ends. A left press on a source probe asks for
 * drag detection; once the pointer has moved far enough the source creates a probe operation, and
 * later moves and the release go to that operation and to the widgets under the pointer. Probes
 * and operation append to one shared log, and the tests count its entries by prefix. Pointer
 * positions come from cached geometry, so a scene's window has to be laid out before a gesture
 * starts.
 */
#include "SlateTestHelpers.h"
#include "Testing/SlateTestDriver.h"
#include "Framework/Application/SlateApplication.h"
#include "DragAndDrop/DecoratedDragDropOp.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	struct FDragLog
	{
		// Kept in order of arrival, so a test can check that an event came first and not just that
		// it came.
		TArray<FString> Events;
		// Matching by prefix lets a caller ask broadly or narrowly: "op.drop" counts both
		// outcomes, while "op.drop handled" leaves out "op.drop unhandled". A prefix that names
		// the widget keeps "a.enter" apart from "panel.enter".
		int32 Count(const FString& Prefix) const
		{
			int32 Found = 0;
			for (const FString& Event : Events)
			{
				Found += Event.StartsWith(Prefix) ? 1 : 0;
			}
			return Found;
		}
	};

	// Logs the operation's own callbacks beside those of the widgets. Both overrides call the base
	// class first, because the base moves the decorator window with the pointer and takes it down
	// at the end; without those calls the decorator checks would fail.
	class FProbeDragOp : public FDecoratedDragDropOp
	{
	public:
		DRAG_DROP_OPERATOR_TYPE(FProbeDragOp, FDecoratedDragDropOp)
		TSharedPtr<FDragLog> Log;
		// No widget centre in the scene has negative coordinates, so a value equal to a target's
		// centre proves that OnDragged ran.
		FVector2D LastDragged = FVector2D(-1.0, -1.0);
		// The button the event of OnDrop releases: the dragging one for a drop, none for a cancel.
		FKey DropButton;

		static TSharedRef<FProbeDragOp> New(const TSharedPtr<FDragLog>& InLog)
		{
			TSharedRef<FProbeDragOp> Op = MakeShared<FProbeDragOp>();
			Op->Log = InLog;
			// Set before Construct so that the text is in place when the decorator is built. The
			// tests look for it when a drag starts and again after a target has reset the tool
			// tip.
			Op->CurrentHoverText = FText::FromString(TEXT("Dragging"));
			Op->Construct();
			return Op;
		}
		void OnDragged(const FDragDropEvent& Event) override
		{
			FDecoratedDragDropOp::OnDragged(Event);
			LastDragged = Event.GetScreenSpacePosition();
			Log->Events.Add(TEXT("op.dragged"));
		}
		void OnDrop(bool bHandled, const FPointerEvent& Event) override
		{
			FDecoratedDragDropOp::OnDrop(bHandled, Event);
			DropButton = Event.GetEffectingButton();
			// Exactly one of the two entries is written per call, so a count of 1 for "op.drop"
			// means the drag ended once, whichever way it ended.
			Log->Events.Add(bHandled ? TEXT("op.drop handled") : TEXT("op.drop unhandled"));
		}
	};

	// A box of fixed size that records the drag events it hears. As a source it asks for drag detection on
	// a left press and starts a probe drag; as a target it may accept drops.
	class SDragProbe : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SDragProbe) : _bIsSource(false), _bAcceptsDrop(false), _bCaptureOnPress(false) {}
			SLATE_DEFAULT_SLOT(FArguments, Content)
			SLATE_ARGUMENT(FString, Name)
			SLATE_ARGUMENT(bool, bIsSource)
			SLATE_ARGUMENT(bool, bAcceptsDrop)
			SLATE_ARGUMENT(bool, bCaptureOnPress)
			SLATE_ARGUMENT(TSharedPtr<FDragLog>, Log)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs)
		{
			Name = InArgs._Name;
			bIsSource = InArgs._bIsSource;
			bAcceptsDrop = InArgs._bAcceptsDrop;
			bCaptureOnPress = InArgs._bCaptureOnPress;
			Log = InArgs._Log;
			ChildSlot[InArgs._Content.Widget];
		}
		// A press with another button, or on a probe that is no source, stays unhandled and
		// bubbles to the parent.
		FReply OnMouseButtonDown(const FGeometry&, const FPointerEvent& Event) override
		{
			if (!bIsSource || Event.GetEffectingButton() != EKeys::LeftMouseButton)
			{
				return FReply::Unhandled();
			}
			// The press itself starts no drag. The reply asks the application to watch the left
			// button and to call OnDragDetected on this widget once the pointer passes the
			// threshold.
			FReply Reply = FReply::Handled().DetectDrag(SharedThis(this), EKeys::LeftMouseButton);
			return bCaptureOnPress ? Reply.CaptureMouse(SharedThis(this)) : Reply;
		}
		FReply OnDragDetected(const FGeometry&, const FPointerEvent& Event) override
		{
			// The suffix records whether the move that triggered detection still reports the left
			// button as held, which FDragScene::Mouse arranges by copying the application's
			// pressed buttons.
			Log->Events.Add(Name + TEXT(".detected ") + (Event.IsMouseButtonDown(EKeys::LeftMouseButton) ? TEXT("left") : TEXT("none")));
			// The probe keeps its own reference, so a test can still read LastDragged and
			// DropButton after the application has let go of the operation.
			Op = FProbeDragOp::New(Log);
			return FReply::Handled().BeginDragDrop(Op.ToSharedRef());
		}
		void OnDragEnter(const FGeometry&, const FDragDropEvent& Event) override
		{
			Log->Events.Add(Name + TEXT(".enter"));
			if (bAcceptsDrop)
			{
				// The cast yields null for an operation of another type, which is then left alone.
				// A probe that refuses drops writes no text, so the decorator keeps what it showed
				// before.
				if (TSharedPtr<FDecoratedDragDropOp> Decorated = Event.GetOperationAs<FDecoratedDragDropOp>())
				{
					Decorated->SetToolTip(FText::FromString(TEXT("Drop on ") + Name), nullptr);
				}
			}
		}
		void OnDragLeave(const FDragDropEvent& Event) override
		{
			Log->Events.Add(Name + TEXT(".leave"));
			// The reset does not depend on bAcceptsDrop: leaving the source or "b" also puts the
			// default text back.
			if (TSharedPtr<FDecoratedDragDropOp> Decorated = Event.GetOperationAs<FDecoratedDragDropOp>())
			{
				Decorated->ResetToDefaultToolTip();
			}
		}
		FReply OnDragOver(const FGeometry&, const FDragDropEvent&) override
		{
			Log->Events.Add(Name + TEXT(".over"));
			// Unhandled lets the event bubble, so hovering over "b" also gives the panel a
			// drag-over, while "a" stops it.
			return bAcceptsDrop ? FReply::Handled() : FReply::Unhandled();
		}
		FReply OnDrop(const FGeometry&, const FDragDropEvent& Event) override
		{
			// The suffix appears if the application still counts as dragging during the handler. A
			// test that looks for the exact entry "a.drop" therefore also checks that the drag
			// state was cleared first.
			Log->Events.Add(Name + TEXT(".drop") + (FSlateApplication::Get().IsDragDropping() ? TEXT(" while dragging") : TEXT("")));
			for (const TSharedRef<SWindow>& Window : FSlateApplication::Get().GetTopLevelWindows())
			{
				// A drop handler may open a dialog: the decorator must not be left on screen behind it.
				if (Window->GetType() == EWindowType::CursorDecorator && Window->IsVisible())
				{
					Log->Events.Add(TEXT("decorator shown at the drop"));
				}
			}
			// Accepting takes both the flag and an operation of the probe type; otherwise the drop
			// bubbles on to the parent.
			return bAcceptsDrop && Event.GetOperationAs<FProbeDragOp>().IsValid() ? FReply::Handled() : FReply::Unhandled();
		}
		void OnMouseCaptureLost() override { Log->Events.Add(Name + TEXT(".capturelost")); }
		// Needed for the Escape test, which gives "a" the keyboard focus during a drag.
		bool SupportsKeyboardFocus() const override { return true; }
		// Takes any key, so an Escape that got past the drag would show up as a ".key" entry.
		FReply OnKeyDown(const FGeometry&, const FKeyEvent&) override
		{
			Log->Events.Add(Name + TEXT(".key"));
			return FReply::Handled();
		}

		TSharedPtr<FProbeDragOp> Op;

	private:
		FString Name;
		bool bIsSource = false;
		bool bAcceptsDrop = false;
		bool bCaptureOnPress = false;
		TSharedPtr<FDragLog> Log;
	};

	TSharedRef<SWidget> Cell(const TCHAR* Text)
	{
		// The fixed 80 by 40 size makes the layout independent of font metrics: three columns of
		// 80 fit in the scene's width of 300.
		return SNew(SBox).WidthOverride(80.0f).HeightOverride(40.0f)[SNew(STextBlock).Text(FText::FromString(Text))];
	}

	// Source on the left; on the right a panel that accepts drops around two inner targets, "A" accepting
	// and "B" not, and a plain label outside the panel.
	struct FDragScene
	{
		FSlateTestDriver Driver;
		// Initialised before the constructor body runs, which hands the same log to all four
		// probes.
		TSharedPtr<FDragLog> Log = MakeShared<FDragLog>();
		TSharedPtr<SDragProbe> Source, Panel, TargetA, TargetB;

		FDragScene(bool bCaptureOnPress = false)
		{
			Driver.OpenWindow(SNew(SHorizontalBox)
					+ SHorizontalBox::Slot().AutoWidth()[SAssignNew(Source, SDragProbe).Name(TEXT("source")).bIsSource(true).bCaptureOnPress(bCaptureOnPress).Log(Log)[Cell(TEXT("Src"))]]
					+ SHorizontalBox::Slot().AutoWidth()[SAssignNew(Panel, SDragProbe).Name(TEXT("panel")).bAcceptsDrop(true).Log(Log)
						[
							SNew(SVerticalBox)
							+ SVerticalBox::Slot().AutoHeight()[SAssignNew(TargetA, SDragProbe).Name(TEXT("a")).bAcceptsDrop(true).Log(Log)[Cell(TEXT("A"))]]
							+ SVerticalBox::Slot().AutoHeight()[SAssignNew(TargetB, SDragProbe).Name(TEXT("b")).Log(Log)[Cell(TEXT("B"))]]
						]]
					+ SHorizontalBox::Slot().AutoWidth()[Cell(TEXT("Outside"))],
				FVector2D(300, 100));
		}
		// Returns null when no decorator window is among the top-level windows; the tests use that
		// to see that a drag has ended.
		TSharedPtr<SWindow> DecoratorWindow() const
		{
			for (const TSharedRef<SWindow>& Window : FSlateApplication::Get().GetTopLevelWindows())
			{
				if (Window->GetType() == EWindowType::CursorDecorator)
				{
					return Window;
				}
			}
			return nullptr;
		}
		FVector2D CentreOf(const TSharedPtr<SWidget>& Widget) const
		{
			// Cached geometry is that of the last layout. For a position of (80, 0) and a size of
			// (80, 40) the result is (120, 20).
			const FGeometry& Geometry = Widget->GetCachedGeometry();
			return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
		}
		FPointerEvent Mouse(const FVector2D& At, FKey Button) const
		{
			// Starts from the buttons the application believes are held, so a plain move, which
			// passes an invalid key, still carries the dragging button. A press or release adds
			// its own button to that set.
			TSet<FKey> Held = FSlateApplication::Get().GetPressedMouseButtons();
			if (Button.IsValid())
			{
				Held.Add(Button);
			}
			// Current and last position are the same point, so the event carries no movement delta
			// of its own.
			return FPointerEvent(At, At, Held, Button, 0.0f, FModifierKeysState());
		}
	};
}

// Follows one gesture from press to release with raw mouse events up to the threshold and with the
// driver after that. The later steps need the drag to have begun and the operation to exist, hence
// the ASSERT checks.
TEST(SlateDragDrop, DragStartsOnlyPastTheThresholdAndTheReleaseDropsOnTheTargetOnce)
{
	FDragScene Scene;
	FSlateApplication& App = FSlateApplication::Get();
	const FVector2D Start = Scene.CentreOf(Scene.Source);
	App.ProcessMouseButtonDownEvent(nullptr, Scene.Mouse(Start, EKeys::LeftMouseButton));
	// The offset (3, 4) has length 5, exactly the threshold, and detection needs more than that.
	App.ProcessMouseMoveEvent(Scene.Mouse(Start + FVector2D(3.0, 4.0), FKey()));
	EXPECT_EQ(Scene.Log->Count(TEXT("source.detected")), 0) << "a move of exactly the threshold distance is not a drag";
	// This point is 6 from the press but again 5 from the previous move, since (6, 0) - (3, 4) =
	// (3, -4). The drag starts because distance is measured from the press.
	App.ProcessMouseMoveEvent(Scene.Mouse(Start + FVector2D(6.0, 0.0), FKey()));
	ASSERT_EQ(Scene.Log->Count(TEXT("source.detected left")), 1) << "the detector hears the held button even though the move names none";
	ASSERT_TRUE(App.IsDragDropping());
	EXPECT_EQ(App.GetDragDroppingContent(), StaticCastSharedPtr<FDragDropOperation>(Scene.Source->Op));
	EXPECT_EQ(Scene.Log->Count(TEXT("source.enter")), 1) << "the widgets under the pointer are entered as the drag begins";

	TSharedPtr<SWindow> Decorator = Scene.DecoratorWindow();
	ASSERT_TRUE(Decorator.IsValid()) << "the operation's decorator is shown in a cursor decorator window";
	EXPECT_TRUE(Scene.Driver.FindByText(TEXT("Dragging")).IsValid());

	ASSERT_TRUE(Scene.Driver.DragOver(Scene.TargetA));
	const FVector2D AtA = Scene.CentreOf(Scene.TargetA);
	EXPECT_EQ(Decorator->GetPositionInScreen(), AtA) << "the decorator follows the pointer";
	EXPECT_EQ(Scene.Source->Op->LastDragged, AtA);
	EXPECT_GE(Scene.Log->Count(TEXT("op.dragged")), 4) << "the operation hears every move";
	EXPECT_EQ(Scene.Log->Count(TEXT("a.enter")), 1);
	EXPECT_EQ(Scene.Log->Count(TEXT("panel.enter")), 1);
	EXPECT_GE(Scene.Log->Count(TEXT("a.over")), 1);
	EXPECT_EQ(Scene.Log->Count(TEXT("panel.over")), 0) << "a handled drag-over does not bubble on";

	// Emptied so that index 0 below means the first event after the release and the counts cover
	// the drop alone.
	Scene.Log->Events.Empty();
	EXPECT_TRUE(Scene.Driver.Drop()) << "the decorator under the pointer does not hide the target";
	EXPECT_EQ(Scene.Log->Events.IndexOfByKey(FString(TEXT("a.drop"))), 0) << "the drop reaches the deepest target first, after the drag state is cleared";
	EXPECT_EQ(Scene.Log->Count(TEXT("panel.drop")), 0);
	EXPECT_EQ(Scene.Log->Count(TEXT("decorator shown at the drop")), 0);
	EXPECT_EQ(Scene.Log->Count(TEXT("op.drop handled")), 1);
	EXPECT_EQ(Scene.Log->Count(TEXT("op.drop")), 1);
	EXPECT_EQ(Scene.Source->Op->DropButton, EKeys::LeftMouseButton) << "a drop is the release of the dragging button";
	EXPECT_EQ(Scene.Log->Count(TEXT("a.leave")), 1) << "the drop ends the drag hover";
	EXPECT_FALSE(App.IsDragDropping());
	EXPECT_FALSE(Scene.DecoratorWindow().IsValid()) << "the base OnDrop takes the decorator down";
}

// "b" refuses the drop, so it bubbles to the panel, which accepts. The "Outside" label has no
// probe around it, so no widget takes the drop and the operation hears it as unhandled.
TEST(SlateDragDrop, DropBubblesToAnAcceptingParentOrEndsUnhandled)
{
	struct FCase
	{
		const TCHAR* Target;
		const TCHAR* ExpectedOpDrop;
		int32 PanelDrops;
	};
	const FCase Cases[] = {
		{ TEXT("b"), TEXT("op.drop handled"), 1 },
		{ TEXT("outside"), TEXT("op.drop unhandled"), 0 },
	};
	for (const FCase& Case : Cases)
	{
		FDragScene Scene;
		TSharedPtr<SWidget> Target = FString(Case.Target) == TEXT("b") ? TSharedPtr<SWidget>(Scene.TargetB) : Scene.Driver.FindByText(TEXT("Outside"));
		ASSERT_TRUE(Scene.Driver.BeginDrag(Scene.Source)) << TCHAR_TO_UTF8(Case.Target);
		ASSERT_TRUE(Scene.Driver.DragOver(Target)) << TCHAR_TO_UTF8(Case.Target);
		Scene.Driver.Drop();
		EXPECT_EQ(Scene.Log->Count(Case.ExpectedOpDrop), 1) << TCHAR_TO_UTF8(Case.Target);
		EXPECT_EQ(Scene.Log->Count(TEXT("panel.drop")), Case.PanelDrops) << TCHAR_TO_UTF8(Case.Target);
		EXPECT_EQ(Scene.Log->Count(TEXT("op.drop")), 1) << TCHAR_TO_UTF8(Case.Target);
	}
}

TEST(SlateDragDrop, EnterAndLeaveFollowThePointerAndDriveTheDecoratorText)
{
	FDragScene Scene;
	ASSERT_TRUE(Scene.Driver.BeginDrag(Scene.Source));
	ASSERT_TRUE(Scene.Driver.DragOver(Scene.TargetA));
	// The panel accepts drops too and writes its own text on entry. Seeing "Drop on a" means the
	// inner target was entered after its parent and wrote last.
	EXPECT_TRUE(Scene.Driver.FindByText(TEXT("Drop on a")).IsValid()) << "a target's hover text shows in the decorator";
	ASSERT_TRUE(Scene.Driver.DragOver(Scene.TargetB));
	EXPECT_EQ(Scene.Log->Count(TEXT("a.leave")), 1);
	EXPECT_EQ(Scene.Log->Count(TEXT("b.enter")), 1);
	EXPECT_EQ(Scene.Log->Count(TEXT("panel.enter")), 1) << "moving between two children stays inside their parent";
	EXPECT_EQ(Scene.Log->Count(TEXT("panel.leave")), 0);
	// "a" resets the text as it is left, "b" writes none, and the panel is not entered again, so
	// nothing replaces the default.
	EXPECT_TRUE(Scene.Driver.FindByText(TEXT("Dragging")).IsValid()) << "leaving puts the default text back";
	EXPECT_EQ(Scene.Log->Count(TEXT("source.leave")), 1);
	Scene.Driver.Drop();
}

// Escape, or the application calling the drag off, ends it as the operation's unhandled drop with an event that
// releases no button; the key reaches no widget, the decorator goes, and neither the moves with the button still
// held nor its release start or drop anything.
TEST(SlateDragDrop, EscapeOrCancelEndsTheDragOnceWithoutADrop)
{
	// Both ways of ending the drag must leave the same trace, so they share all checks except the
	// call that ends it.
	for (const bool bEscape : { true, false })
	{
		FDragScene Scene;
		FSlateApplication& App = FSlateApplication::Get();
		ASSERT_TRUE(Scene.Driver.BeginDrag(Scene.Source));
		ASSERT_TRUE(Scene.Driver.DragOver(Scene.TargetA));
		// With "a" focused, an Escape that the drag did not consume would be logged as "a.key".
		Scene.Driver.Focus(Scene.TargetA);
		if (bEscape)
		{
			EXPECT_TRUE(Scene.Driver.PressKey(EKeys::Escape));
		}
		else
		{
			App.CancelDragDrop();
		}
		EXPECT_FALSE(App.IsDragDropping()) << bEscape;
		EXPECT_EQ(Scene.Log->Count(TEXT("a.key")), 0) << "the drag takes Escape before the focused widget";
		EXPECT_EQ(Scene.Log->Count(TEXT("op.drop unhandled")), 1) << bEscape;
		EXPECT_FALSE(Scene.Source->Op->DropButton.IsValid()) << "a cancel releases no button";
		EXPECT_EQ(Scene.Log->Count(TEXT("a.leave")), 1) << bEscape;
		EXPECT_FALSE(Scene.DecoratorWindow().IsValid()) << bEscape;
		EXPECT_TRUE(App.GetPressedMouseButtons().Contains(EKeys::LeftMouseButton)) << "the button is still held";
		ASSERT_TRUE(Scene.Driver.DragOver(Scene.TargetB));
		EXPECT_FALSE(App.IsDragDropping()) << "moving on with the button held starts no new drag";
		EXPECT_EQ(Scene.Log->Count(TEXT("source.detected")), 1) << bEscape;
		EXPECT_FALSE(Scene.Driver.Drop()) << "the release after a cancel drops nothing";
		EXPECT_EQ(Scene.Log->Count(TEXT("a.drop")) + Scene.Log->Count(TEXT("b.drop")) + Scene.Log->Count(TEXT("panel.drop")), 0) << bEscape;
		EXPECT_EQ(Scene.Log->Count(TEXT("b.over")), 0) << "nothing hears a drag after the cancel";
		EXPECT_EQ(Scene.Log->Count(TEXT("op.drop")), 1) << bEscape;
		// The same key on the same focused widget, now without a drag, shows that the earlier zero
		// was the drag's doing and not a lack of focus.
		Scene.Driver.PressKey(EKeys::Escape);
		EXPECT_EQ(Scene.Log->Count(TEXT("a.key")), 1) << "without a drag, Escape is the focused widget's";
	}
}

TEST(SlateDragDrop, NoDragWithoutTheHeldButtonAndCaptureEndsWhenTheDragBegins)
{
	{
		FDragScene Scene;
		FSlateApplication& App = FSlateApplication::Get();
		const FVector2D Start = Scene.CentreOf(Scene.Source);
		App.ProcessMouseButtonDownEvent(nullptr, Scene.Mouse(Start, EKeys::LeftMouseButton));
		App.ProcessMouseButtonUpEvent(Scene.Mouse(Start, EKeys::LeftMouseButton));
		// 30 units is six times the threshold and still inside the 80-unit source, so the missing
		// drag is due to the release alone.
		App.ProcessMouseMoveEvent(Scene.Mouse(Start + FVector2D(30.0, 0.0), FKey()));
		EXPECT_FALSE(App.IsDragDropping()) << "a release before the threshold ends the detection";
		EXPECT_EQ(Scene.Log->Count(TEXT("source.detected")), 0);
	}
	{
		// This source captures the mouse on the press. Capture has to end when the drag begins, or
		// later moves would go on to the source instead of the targets.
		FDragScene Scene(true);
		FSlateApplication& App = FSlateApplication::Get();
		ASSERT_TRUE(Scene.Driver.BeginDrag(Scene.Source)) << "a source that captured the mouse still detects the drag";
		EXPECT_FALSE(App.HasAnyMouseCaptor());
		EXPECT_EQ(Scene.Log->Count(TEXT("source.capturelost")), 1);
		ASSERT_TRUE(Scene.Driver.DragOver(Scene.TargetA));
		EXPECT_EQ(Scene.Log->Count(TEXT("a.enter")), 1) << "the drag reaches other widgets once capture is gone";
		EXPECT_TRUE(Scene.Driver.Drop());
	}
}
