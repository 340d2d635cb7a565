/*
 * Builds menus as a vertical stack of Slate rows: calls on the builder append to one shared box,
 * and MakeWidget wraps that box in a scrolling, bordered panel. Extender hooks run at fixed
 * moments while rows are added, so an extension's rows land wherever the stack has got to by then.
 * MakeEntryRow produces the clickable rows, and the lambdas it installs keep working after the
 * builder is gone because they hold copies and shared state. One FMenuLevelState per builder ties
 * the rows together, so that opening a sub-menu from one row closes a sibling's.
 */
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/StyleColors.h"

namespace UE::StandIn::Slate
{
	// What the entries of one menu share: the sub-menu open from it, and the entry that opened it.
	struct FMenuLevelState
	{
		// Both pointers are weak, so this record keeps neither the menu nor its row alive; a menu
		// destroyed elsewhere simply stops counting as open.
		TWeakPtr<IMenu> OpenSubMenu;
		TWeakPtr<SWidget> OpenSubMenuOwner;

		bool IsOpenFrom(const TSharedPtr<SWidget>& Row) const { return OpenSubMenu.IsValid() && OpenSubMenuOwner.Pin() == Row; }
		void CloseSubMenu()
		{
			// The pin fails when the menu object is already gone; both pointers are still cleared,
			// so the next opening starts from an empty state.
			if (TSharedPtr<IMenu> Open = OpenSubMenu.Pin())
			{
				Open->Dismiss();
			}
			OpenSubMenu.Reset();
			OpenSubMenuOwner.Reset();
		}
	};
}

using UE::StandIn::Slate::FMenuLevelState;

namespace
{
	// The pointer rests this long on an entry before its sub-menu opens (or before the sub-menu of another
	// entry closes), so that passing over entries on the way into a sub-menu does not flicker menus open and shut.
	constexpr double SubMenuHoverDelay = 0.25;

	// Builds a sub-menu at the moment it opens and shows it to the right of its row; a sub-menu already open from
	// that row stays as it is.
	void OpenSubMenu(const TWeakPtr<SWidget>& WeakRow, const FNewMenuDelegate& SubMenu, bool bCloseAfterSelection, const TSharedPtr<FExtender>& Extender,
		const TSharedRef<FMenuLevelState>& Level)
	{
		TSharedPtr<SWidget> Row = WeakRow.Pin();
		// Returning while this row's own menu is open matters because hover and click both arrive
		// here; a click after a hover opening would otherwise close and rebuild the menu.
		if (!Row.IsValid() || !FSlateApplication::IsInitialized() || Level->IsOpenFrom(Row))
		{
			return;
		}
		Level->CloseSubMenu();
		// The sub-menu gets its own builder, and with it its own level state, while the extender
		// is passed down so hooks apply to nested entries too.
		FMenuBuilder Builder(bCloseAfterSelection, nullptr, Extender);
		SubMenu.ExecuteIfBound(Builder);
		const FGeometry& RowGeometry = Row->GetCachedGeometry();
		// The menu's top-left corner goes to the row's top-right corner in absolute coordinates: a
		// row at (100, 40) that is 200 wide opens its menu at (300, 40).
		const FVector2D TopRight = RowGeometry.GetAbsolutePosition() + FVector2D(RowGeometry.GetAbsoluteSize().X, 0.0);
		// The final false tells PushMenu not to move focus to the new menu at once, so merely
		// hovering over a row does not take the keyboard.
		Level->OpenSubMenu = FSlateApplication::Get().PushMenu(Row.ToSharedRef(), FWidgetPath(), Builder.MakeWidget(), TopRight,
			FPopupTransitionEffect(FPopupTransitionEffect::SubMenu), false);
		Level->OpenSubMenuOwner = Row;
	}

	// An entry of a menu that watches the pointer rest on it: after the hover delay (on the application's clock) it
	// opens its own sub-menu, or closes the sub-menu another entry of the same menu has open.
	class SMenuEntryHoverWatch : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SMenuEntryHoverWatch) {}
			SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs, const TSharedRef<FMenuLevelState>& InLevel, TFunction<void()> InOpenSubMenu)
		{
			Level = InLevel;
			OpenOwnSubMenu = MoveTemp(InOpenSubMenu);
			ChildSlot[InArgs._Content.Widget];
		}

		// With the pointer arriving at time 10.0, ticks before 10.25 do nothing and the first one
		// at or after it acts. Leaving the row clears the start time, so rests on a row do not add
		// up.
		void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override
		{
			if (!IsHovered())
			{
				HoverStart.Reset();
				bActedOnHover = false;
				return;
			}
			if (!HoverStart.IsSet())
			{
				HoverStart = InCurrentTime;
			}
			if (bActedOnHover || InCurrentTime - HoverStart.GetValue() < SubMenuHoverDelay)
			{
				return;
			}
			// Latched until the pointer leaves, so one rest acts once; without it each later tick
			// would open or close menus again.
			bActedOnHover = true;
			// An empty function marks a row without a sub-menu of its own.
			if (OpenOwnSubMenu)
			{
				OpenOwnSubMenu();
			}
			else
			{
				Level->CloseSubMenu();
			}
		}

	private:
		// Shared ownership keeps the level state alive for as long as a row exists, even though
		// the builder that made it is usually destroyed earlier.
		TSharedPtr<FMenuLevelState> Level;
		TFunction<void()> OpenOwnSubMenu;
		TOptional<double> HoverStart;
		bool bActedOnHover = false;
	};

	// Types without a check state get the empty brush rather than null, so the image widget always
	// has something to draw and its column keeps its place. The other results point into the core
	// style and are not owned by the caller.
	const FSlateBrush* CheckImage(const FUIAction& Action, EUserInterfaceActionType Type)
	{
		if (Type != EUserInterfaceActionType::ToggleButton && Type != EUserInterfaceActionType::Check && Type != EUserInterfaceActionType::RadioButton)
		{
			return ISlateStyle::GetNoBrush();
		}
		const FCheckBoxStyle& Style = FCoreStyle::Get().GetWidgetStyle<FCheckBoxStyle>("Checkbox");
		return Action.GetCheckState() == ECheckBoxState::Checked ? &Style.CheckedImage : &Style.UncheckedImage;
	}
}

// Without a style set the core style is used, so StyleSet is never null in the methods below. The
// style is held by plain pointer and must outlive the builder.
FMenuBuilder::FMenuBuilder(const bool bInShouldCloseWindowAfterMenuSelection, TSharedPtr<const FUICommandList> InCommandList, TSharedPtr<FExtender> InExtender,
	const bool bInCloseSelfOnly, const ISlateStyle* InStyleSet, bool bInSearchable, FName InMenuName)
	: Extender(InExtender), bShouldCloseWindowAfterMenuSelection(bInShouldCloseWindowAfterMenuSelection), StyleSet(InStyleSet ? InStyleSet : &FCoreStyle::Get())
{
	Rows = SNew(SVerticalBox);
	LevelState = MakeShared<FMenuLevelState>();
}

FMenuBuilder::~FMenuBuilder() = default;

void FMenuBuilder::AddRow(const TSharedRef<SWidget>& Row)
{
	Rows->AddSlot().AutoHeight()[Row];
}

// The extension receives this same builder and appends through its public methods, which is why
// the moment of the call decides where its rows appear. A None hook or a missing extender leaves
// the menu unchanged.
void FMenuBuilder::ApplyExtension(FName Hook, EExtensionHook::Position Position)
{
	if (Extender.IsValid() && !Hook.IsNone())
	{
		Extender->Apply(Hook, Position, *this);
	}
}

// Rows come out in this order: what closes the previous section, Before extensions, separator,
// heading, First extensions. Moving a step moves the extension rows with it.
void FMenuBuilder::BeginSection(FName InExtensionHook, const TAttribute<FText>& InHeadingText)
{
	// Sections do not nest; starting one ends the one still open, including its After extensions.
	if (bSectionOpen)
	{
		EndSection();
	}
	ApplyExtension(InExtensionHook, EExtensionHook::Before);
	// The flag is raised when a section ends, so the separator falls between sections. Before
	// extensions have already run and sit above the line.
	if (bNeedsSeparatorBeforeNextSection)
	{
		AddMenuSeparator();
	}
	CurrentSectionHook = InExtensionHook;
	bSectionOpen = true;
	// Emptiness is tested once, here; a heading whose text is empty now gets no row, even if its
	// attribute returns text later.
	if (InHeadingText.IsSet() && !InHeadingText.Get().IsEmpty())
	{
		AddRow(SNew(STextBlock).Text(InHeadingText).Font(StyleSet->GetFontStyle("Menu.Heading.Font")).ColorAndOpacity(FStyleColors::ForegroundHeader)
				   .Margin(FMargin(10.0f, 6.0f, 10.0f, 2.0f)));
	}
	ApplyExtension(InExtensionHook, EExtensionHook::First);
}

void FMenuBuilder::EndSection()
{
	if (!bSectionOpen)
	{
		return;
	}
	// Cleared before the After extensions run: an extension that begins a section of its own would
	// otherwise find this one still open and end it a second time.
	bSectionOpen = false;
	bNeedsSeparatorBeforeNextSection = true;
	// Copied out because the member is reset before the hook is applied.
	const FName Hook = CurrentSectionHook;
	CurrentSectionHook = NAME_None;
	ApplyExtension(Hook, EExtensionHook::After);
}

// Lays out check mark, icon, label or custom contents, and an arrow for sub-menus inside a button,
// then wraps the button in a hover watch. A non-null SubMenu is what makes the row open a menu
// instead of finishing a pick.
TSharedRef<SWidget> FMenuBuilder::MakeEntryRow(const TAttribute<FText>& Label, const TAttribute<FText>& ToolTip, const FSlateIcon& Icon, const FUIAction& Action,
	EUserInterfaceActionType Type, const FNewMenuDelegate* SubMenu, const TSharedPtr<SWidget>& Contents, bool bCloseAfterSelection, FName Hook)
{
	// Both 16-unit boxes are present even when their brush is empty, so labels line up across
	// rows: 16 + 6 + 16 + 6 puts each label 44 units into the content. The check image is a lambda
	// and follows the action's state while the menu is open; the icon is resolved once.
	TSharedRef<SHorizontalBox> Content = SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 6.0f, 0.0f)
		[
			SNew(SBox).WidthOverride(16.0f).HeightOverride(16.0f)[SNew(SImage).Image_Lambda([Action, Type]() { return CheckImage(Action, Type); })]
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 6.0f, 0.0f)
		[
			SNew(SBox).WidthOverride(16.0f).HeightOverride(16.0f)[SNew(SImage).Image(Icon.IsSet() ? Icon.GetIcon() : ISlateStyle::GetNoBrush())]
		];
	if (Contents.IsValid())
	{
		Content->AddSlot().FillWidth(1.0f).VAlign(VAlign_Center)[Contents.ToSharedRef()];
	}
	else
	{
		Content->AddSlot().FillWidth(1.0f).VAlign(VAlign_Center)[SNew(STextBlock).Text(Label).Font(StyleSet->GetFontStyle("Menu.Label.Font"))];
	}
	if (SubMenu)
	{
		Content->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(12.0f, 0.0f, 0.0f, 0.0f)[SNew(SImage).Image(FCoreStyle::Get().GetWidgetStyle<FExpandableAreaStyle>("ExpandableArea").CollapsedImage.IsSet() ? &FCoreStyle::Get().GetWidgetStyle<FExpandableAreaStyle>("ExpandableArea").CollapsedImage : ISlateStyle::GetNoBrush())];
	}
	TSharedPtr<SButton> Button;
	// Copied to a local so the lambdas below capture the extender itself and not the builder,
	// which may no longer exist when the row is used.
	TSharedPtr<FExtender> MenuExtender = Extender;
	SAssignNew(Button, SButton)
		.ButtonStyle(&StyleSet->GetWidgetStyle<FButtonStyle>("SimpleButton"))
		.ContentPadding(FMargin(4.0f, 2.0f, 12.0f, 2.0f))
		.ToolTipText(ToolTip)
		.IsEnabled_Lambda([Action]() { return Action.CanExecute(); })
		.Visibility_Lambda([Action]() { return Action.IsVisible() ? EVisibility::Visible : EVisibility::Collapsed; })
		.AddMetaData<FTagMetaData>(Hook.IsNone() ? FName(TEXT("MenuEntry")) : Hook)
		[
			Content
		];
	// The button owns its click lambda, so a strong reference captured there would be a cycle and
	// the button would never be freed.
	const TWeakPtr<SWidget> WeakButton = Button;
	const TSharedRef<FMenuLevelState> Level = LevelState.ToSharedRef();
	TFunction<void()> OpenOnHover;
	if (SubMenu)
	{
		// SubMenu points at the caller's argument, which is only good during this call; the
		// lambdas need their own copy of the delegate.
		const FNewMenuDelegate Builder = *SubMenu;
		Button->SetOnClicked(FOnClicked::CreateLambda([WeakButton, Builder, bCloseAfterSelection, MenuExtender, Action, Level]() {
			Action.Execute();
			OpenSubMenu(WeakButton, Builder, bCloseAfterSelection, MenuExtender, Level);
			return FReply::Handled();
		}));
		OpenOnHover = [WeakButton, Builder, bCloseAfterSelection, MenuExtender, Level]() {
			const TSharedPtr<SWidget> Pinned = WeakButton.Pin();
			// Hover comes from the wrapper, not from a button click, so the disabled state has to
			// be checked here to keep a disabled row from opening its menu.
			if (Pinned.IsValid() && Pinned->IsEnabled())
			{
				OpenSubMenu(WeakButton, Builder, bCloseAfterSelection, MenuExtender, Level);
			}
		};
	}
	else
	{
		Button->SetOnClicked(FOnClicked::CreateLambda([Action, bCloseAfterSelection]() {
			Action.Execute();
			// The whole menu stack closes after a pick, as the editor's menus do.
			if (bCloseAfterSelection && FSlateApplication::IsInitialized())
			{
				FSlateApplication::Get().DismissAllMenus();
			}
			return FReply::Handled();
		}));
	}
	// The wrapper takes its visibility from the button, so a row whose action is hidden collapses
	// as a whole.
	return SNew(SMenuEntryHoverWatch, Level, MoveTemp(OpenOnHover))
		.Visibility_Lambda([WeakButton]() {
			const TSharedPtr<SWidget> Pinned = WeakButton.Pin();
			return Pinned.IsValid() ? Pinned->GetVisibility() : EVisibility::Collapsed;
		})
		[
			Button.ToSharedRef()
		];
}

void FMenuBuilder::AddMenuEntry(const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const FSlateIcon& InIcon, const FUIAction& UIAction,
	FName InExtensionHook, const EUserInterfaceActionType UserInterfaceActionType, FName)
{
	ApplyExtension(InExtensionHook, EExtensionHook::Before);
	// The two nulls mean no sub-menu and no custom contents. The extension calls on either side
	// place added rows directly above and below this one.
	AddRow(MakeEntryRow(InLabel, InToolTip, InIcon, UIAction, UserInterfaceActionType, nullptr, nullptr, bShouldCloseWindowAfterMenuSelection, InExtensionHook));
	ApplyExtension(InExtensionHook, EExtensionHook::After);
}

void FMenuBuilder::AddMenuEntry(const FUIAction& UIAction, const TSharedRef<SWidget> Contents, const FName& InExtensionHook, const TAttribute<FText>& InToolTip,
	const EUserInterfaceActionType UserInterfaceActionType, FName)
{
	ApplyExtension(InExtensionHook, EExtensionHook::Before);
	AddRow(MakeEntryRow(TAttribute<FText>(), InToolTip, FSlateIcon(), UIAction, UserInterfaceActionType, nullptr, Contents, bShouldCloseWindowAfterMenuSelection, InExtensionHook));
	ApplyExtension(InExtensionHook, EExtensionHook::After);
}

void FMenuBuilder::AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu,
	const bool bInOpenSubMenuOnClick, const FSlateIcon& InIcon, const bool bInShouldCloseWindowAfterMenuSelection, FName InExtensionHook, FName)
{
	// The close flag passed here goes to the builder of the sub-menu and governs the entries
	// inside it; clicking this row itself does not dismiss the menus.
	AddRow(MakeEntryRow(InMenuLabel, InToolTip, InIcon, FUIAction(), EUserInterfaceActionType::Button, &InSubMenu, nullptr, bInShouldCloseWindowAfterMenuSelection,
		InExtensionHook));
}

void FMenuBuilder::AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu, const FUIAction& InUIAction,
	FName InExtensionHook, const EUserInterfaceActionType InUserInterfaceActionType, const bool bInOpenSubMenuOnClick, const FSlateIcon& InIcon,
	const bool bInShouldCloseWindowAfterMenuSelection)
{
	// The action decides whether the row is enabled and visible, and a click executes it before
	// the sub-menu opens.
	AddRow(MakeEntryRow(InMenuLabel, InToolTip, InIcon, InUIAction, InUserInterfaceActionType, &InSubMenu, nullptr, bInShouldCloseWindowAfterMenuSelection,
		InExtensionHook));
}

void FMenuBuilder::AddSubMenu(const TSharedRef<SWidget> Contents, const FNewMenuDelegate& InSubMenu, const bool bInOpenSubMenuOnClick,
	const bool bInShouldCloseWindowAfterMenuSelection)
{
	AddRow(MakeEntryRow(TAttribute<FText>(), TAttribute<FText>(), FSlateIcon(), FUIAction(), EUserInterfaceActionType::Button, &InSubMenu, Contents,
		bInShouldCloseWindowAfterMenuSelection, NAME_None));
}

void FMenuBuilder::AddMenuSeparator(FName InExtensionHook)
{
	AddRow(SNew(SBox).Padding(FMargin(0.0f, 3.0f))[SNew(SSeparator).Thickness(1.0f).ColorAndOpacity(FStyleColors::Hover)]);
}

void FMenuBuilder::AddWidget(TSharedRef<SWidget> InWidget, const FText& Label, bool bNoIndent, bool bSearchable, const TAttribute<FText>& InToolTipText)
{
	TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
	if (!Label.IsEmpty())
	{
		Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 8.0f, 0.0f)[SNew(STextBlock).Text(Label).Font(StyleSet->GetFontStyle("Menu.Label.Font"))];
	}
	Row->AddSlot().FillWidth(1.0f).VAlign(VAlign_Center)[InWidget];
	// The 26-unit indent equals an entry's left padding, check box and gap (4 + 16 + 6), so an
	// indented widget starts about where entries have their icon.
	AddRow(SNew(SBox).Padding(FMargin(bNoIndent ? 0.0f : 26.0f, 2.0f, 6.0f, 2.0f)).ToolTipText(InToolTipText)[Row]);
}

TSharedRef<SWidget> FMenuBuilder::MakeWidget(const void*, TAttribute<float> InMaxHeight)
{
	// Ending the open section here lets its After extensions add their rows before the menu is
	// shown.
	if (bSectionOpen)
	{
		EndSection();
	}
	// The row box is handed over, not copied, so call this once per builder; a second call would
	// put the same box under two parents.
	TSharedRef<SScrollBox> Scroll = SNew(SScrollBox) + SScrollBox::Slot()[Rows.ToSharedRef()];
	return SNew(SBorder)
		.BorderImage(StyleSet->GetBrush("Menu.Background"))
		.Padding(FMargin(1.0f, 4.0f))
		.AddMetaData<FTagMetaData>(FName(TEXT("Menu")))
		[
			SNew(SBox).MaxDesiredHeight(InMaxHeight.IsSet() ? FOptionalSize(InMaxHeight.Get()) : FOptionalSize())[Scroll]
		];
}
