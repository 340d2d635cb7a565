/*
 * Shows a survey of dependencies as a grouped checklist and hands the caller a yes or no together
 * with the package names the user unticked. OpenPickerWindow hosts the widget in its own window
 * and returns at once, so the answer arrives later through the callback. The choice is kept as a
 * set of exclusions: an empty set means everything goes along, and check boxes, group headers and
 * the count line read their state from it rather than keeping their own. Changes made by rows and
 * groups pass through ToggleRowExcluded, which keeps required packages out of that set. The lists
 * are built once, in Construct, and refer to groups by their index in Survey, so the groups must
 * keep their order afterwards.
 */
#include "SAssetDependencyPicker.h"

#include "ZellvaneLog.h"

#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "OxtarraDependencyPicker"

namespace
{
	// Groups this long start folded so that a few large groups do not push the rest out of sight.
	constexpr int32 FoldableGroupRows = 7;
	// The expand button's column in a group header; rows sit one indent to the right of the header's check box.
	constexpr float ExpandColumnWidth = 24.0f;
	// With the 2 units of padding on both sides of the button this fills ExpandColumnWidth: 2 + 20
	// + 2 = 24. Change one without the other and the rows no longer line up with the header.
	constexpr float ExpandButtonSize = 20.0f;
	// Added to the expand column, this starts a row's check box 24 + 18 = 42 units from the left.
	constexpr float RowIndent = 18.0f;
	// Room between the window's edge and everything it shows.
	constexpr float WindowMargin = 12.0f;

	bool HoldsRequiredRow(const FZellvaneDependencyGroup& Group)
	{
		return Group.Rows.ContainsByPredicate([](const FZellvaneDependencyRow& Row) { return Row.bRequired; });
	}

	// Gives the class names of the required rows as one text without repeats, or "?" when no
	// required row names its class. Rows of classes "Material", "Blueprint" and "material" give
	// "Blueprint / Material": the spelling met first is the one kept.
	FText JoinRequiredClassNames(const FZellvaneDependencySurvey& Survey)
	{
		TArray<FString> Names;
		for (const FZellvaneDependencyGroup& Group : Survey.Groups)
		{
			for (const FZellvaneDependencyRow& Row : Group.Rows)
			{
				// FString compares without regard to case, so AddUnique drops duplicates that differ in case.
				if (Row.bRequired && !Row.ClassName.IsEmpty())
				{
					Names.AddUnique(Row.ClassName);
				}
			}
		}
		if (Names.IsEmpty())
		{
			return FText::FromString(TEXT("?"));
		}
		// Sorted without regard to case, so the order of groups in the survey does not show in the
		// text.
		Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		return FText::FromString(FString::Join(Names, TEXT(" / ")));
	}
}

// The survey and both sets have to be in place before the ChildSlot expression runs, because the
// Build methods it calls read Survey straight away and bind attributes that use the sets.
void SAssetDependencyPicker::Construct(const FArguments& InArgs)
{
	Survey = InArgs._Survey;
	OnClosed = InArgs._OnClosed;
	ExcludedPackages = MakeShared<TSet<FString>>();
	ExpandedGroups = MakeShared<TSet<FString>>();
	// Required packages are gathered across all groups first, so a package that is required in one
	// row stays locked even if another row lists it as optional.
	for (const FZellvaneDependencyGroup& Group : Survey.Groups)
	{
		for (const FZellvaneDependencyRow& Row : Group.Rows)
		{
			if (Row.bRequired)
			{
				RequiredPackages.Add(Row.PackageName);
			}
		}
	}

	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush("Brushes.Background"))
		.Padding(WindowMargin)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 0.0f, 0.0f, 6.0f)
			[
				SNew(STextBlock)
				.Text(LOCTEXT("PickerTitle", "这次保存会带上以下内容 —— 取消勾选的依赖不会被存进Oxtarra"))
				.Font(FAppStyle::GetFontStyle("BoldFont"))
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 0.0f, 0.0f, 8.0f)
			[
				BuildSummaryLine()
			]
			+ SVerticalBox::Slot()
			.FillHeight(1.0f)
			[
				SNew(SBorder)
				.BorderImage(FAppStyle::GetBrush("ToolPanel.GroupBorder"))
				.Padding(6.0f)
				[
					SNew(SScrollBox)
					+ SScrollBox::Slot()
					[
						BuildListContent()
					]
				]
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 10.0f, 0.0f, 0.0f)
			[
				BuildButtonRow()
			]
		]
	];
}

// Opens the picker without blocking: the window is added as an ordinary, not a modal one, and the
// result comes through InOnClosed. Without a window to show, the callback runs before this method
// returns, so a caller must be ready for both.
void SAssetDependencyPicker::OpenPickerWindow(const FZellvaneDependencySurvey& InSurvey, FOnPickerClosed InOnClosed)
{
	const FText Title = LOCTEXT("PickerWindowTitle", "选择要一起打包的依赖");
	// An editor without a window shows the picker to no one, and the save would wait for it forever: the question
	// goes to the log and takes its cancel answer, as the cancel button would.
	if (!FSlateApplication::IsInitialized() || !FSlateApplication::Get().CanDisplayWindows())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[dep-picker] no window to ask in (%s): taking the cancel answer"), *Title.ToString());
		if (InOnClosed)
		{
			InOnClosed(false, TSet<FString>());
		}
		return;
	}
	TSharedRef<SWindow> Window = SNew(SWindow)
		.Title(Title)
		.ClientSize(FVector2D(560.0, 520.0))
		.SizingRule(ESizingRule::UserSized)
		.SupportsMaximize(false)
		.SupportsMinimize(false);
	TSharedRef<SAssetDependencyPicker> Picker = SNew(SAssetDependencyPicker)
		.Survey(InSurvey)
		.OnClosed(MoveTemp(InOnClosed));
	// Set after construction because the window and the picker need each other. The window owns
	// the picker as its content; the picker pins this pointer when it wants to close, so it does
	// not keep the window alive in turn.
	Picker->ParentWindow = Window;
	Window->SetContent(Picker);
	// Enter in the picker confirms, as in the engine's dialogs: the OK button is the window's default widget.
	Window->SetWidgetToFocusOnActivate(Picker->OkButton);
	FSlateApplication::Get().AddWindow(Window, true);
}

TSharedRef<SWidget> SAssetDependencyPicker::BuildSummaryLine()
{
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(0.0f, 0.0f, 14.0f, 0.0f)
		[
			SNew(STextBlock)
			.Text(FText::FromString(Survey.RootLabel))
			.Font(FAppStyle::GetFontStyle("BoldFont"))
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		[
			SNew(STextBlock)
			.Text(this, &SAssetDependencyPicker::GetCountText)
		];
}

// Also assigns OkButton, which OpenPickerWindow uses as the widget to focus; the row must
// therefore be built during Construct. The empty slot that fills the width pushes cancel and OK to
// the right edge.
TSharedRef<SWidget> SAssetDependencyPicker::BuildButtonRow()
{
	const FMargin SideButtonPadding(12.0f, 4.0f);
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.Padding(0.0f, 0.0f, 8.0f, 0.0f)
		[
			SNew(SButton)
			.Text(LOCTEXT("PickerSelectAll", "全部选中"))
			.ContentPadding(SideButtonPadding)
			.OnClicked(this, &SAssetDependencyPicker::OnSelectAllClicked)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.Padding(0.0f, 0.0f, 8.0f, 0.0f)
		[
			SNew(SButton)
			.Text(LOCTEXT("PickerSelectNone", "全部不选（入口资产必留）"))
			.ContentPadding(SideButtonPadding)
			.OnClicked(this, &SAssetDependencyPicker::OnSelectNoneClicked)
		]
		+ SHorizontalBox::Slot()
		.FillWidth(1.0f)
		[
			SNullWidget::NullWidget
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.Padding(0.0f, 0.0f, 8.0f, 0.0f)
		[
			SNew(SButton)
			.Text(LOCTEXT("PickerCancel", "取消"))
			.ContentPadding(SideButtonPadding)
			.OnClicked(this, &SAssetDependencyPicker::OnCancelClicked)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		[
			SAssignNew(OkButton, SButton)
			.Text(LOCTEXT("PickerOk", "确定并保存"))
			.ContentPadding(FMargin(16.0f, 4.0f))
			.OnClicked(this, &SAssetDependencyPicker::OnOkClicked)
		];
}

TSharedRef<SWidget> SAssetDependencyPicker::BuildListContent()
{
	if (Survey.Groups.IsEmpty())
	{
		return SNew(STextBlock).Text(LOCTEXT("PickerEmpty", "（没有发现依赖）"));
	}
	TSharedRef<SVerticalBox> List = SNew(SVerticalBox);
	// The order is only one of display: the indexes handed on still point into Survey.Groups,
	// which the bound lambdas look up later.
	for (const int32 GroupIndex : GetShownGroupOrder(Survey))
	{
		List->AddSlot()
		.AutoHeight()
		.Padding(0.0f, 2.0f)
		[
			BuildGroupSection(GroupIndex)
		];
	}
	return List;
}

TSharedRef<SWidget> SAssetDependencyPicker::BuildGroupSection(int32 GroupIndex)
{
	const FZellvaneDependencyGroup& Group = Survey.Groups[GroupIndex];
	// The number is that of all rows in the group, required ones included, and stays the same
	// whatever is ticked.
	const FText HeaderText = FText::Format(LOCTEXT("PickerGroupFmt", "{0}  ({1})"), FText::FromString(Group.TypeName), FText::AsNumber(Group.Rows.Num()));
	return SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 3.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			.Padding(2.0f, 0.0f, 2.0f, 0.0f)
			[
				SNew(SBox)
				.WidthOverride(ExpandButtonSize)
				.HeightOverride(ExpandButtonSize)
				[
					BuildExpandButton(GroupIndex)
				]
			]
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			.VAlign(VAlign_Center)
			[
				SNew(SCheckBox)
				.IsChecked_Lambda([this, GroupIndex]() { return GetSelectAllState(Survey.Groups[GroupIndex]); })
				.OnCheckStateChanged(this, &SAssetDependencyPicker::OnGroupCheckChanged, GroupIndex)
				[
					SNew(STextBlock)
					.Text(HeaderText)
					.Font(FAppStyle::GetFontStyle("BoldFont"))
				]
			]
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			BuildGroupRows(GroupIndex)
		];
}

TSharedRef<SWidget> SAssetDependencyPicker::BuildExpandButton(int32 GroupIndex)
{
	// Hidden rather than collapsed, so the headers of short groups stay aligned with the foldable ones.
	return SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
		.Visibility(IsFoldable(GroupIndex) ? EVisibility::Visible : EVisibility::Hidden)
		.OnClicked_Lambda([this, GroupIndex]() {
			ToggleGroupExpanded(GroupIndex);
			return FReply::Handled();
		})
		[
			SNew(SImage)
			.Image_Lambda([this, GroupIndex]() {
				return FAppStyle::GetBrush(IsGroupExpanded(Survey.Groups[GroupIndex].TypeName) ? "Icons.ChevronDown" : "Icons.ChevronRight");
			})
		];
}

// Creates the rows of a folded group too and only collapses them, so folding takes up no room and
// unfolding needs no rebuild. A group too short to fold ignores the expanded state and is always
// shown.
TSharedRef<SWidget> SAssetDependencyPicker::BuildGroupRows(int32 GroupIndex)
{
	TSharedRef<SVerticalBox> Rows = SNew(SVerticalBox)
		.Visibility_Lambda([this, GroupIndex]() {
			const bool bShown = !IsFoldable(GroupIndex) || IsGroupExpanded(Survey.Groups[GroupIndex].TypeName);
			return bShown ? EVisibility::Visible : EVisibility::Collapsed;
		});
	for (int32 RowIndex = 0; RowIndex < Survey.Groups[GroupIndex].Rows.Num(); ++RowIndex)
	{
		Rows->AddSlot()
		.AutoHeight()
		[
			BuildRow(GroupIndex, RowIndex)
		];
	}
	return Rows;
}

TSharedRef<SWidget> SAssetDependencyPicker::BuildRow(int32 GroupIndex, int32 RowIndex)
{
	// Copied, because the check box's lambda and handler keep the row beyond this call.
	const FZellvaneDependencyRow Row = Survey.Groups[GroupIndex].Rows[RowIndex];
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(ExpandColumnWidth + RowIndent, 1.0f, 6.0f, 1.0f)
		[
			SNew(SCheckBox)
			.IsEnabled(!Row.bRequired)
			.IsChecked_Lambda([this, Row]() { return IsRowIncluded(Row) ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; })
			.OnCheckStateChanged(this, &SAssetDependencyPicker::OnRowCheckChanged, Row)
		]
		+ SHorizontalBox::Slot()
		.FillWidth(1.0f)
		.VAlign(VAlign_Center)
		[
			SNew(STextBlock)
			.Text(FText::FromString(Row.ShownName))
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.ToolTipText(FText::FromString(Row.PackageName))
		];
}

// Two passes put groups with a required row first and keep the survey's order within both halves.
// If only groups 1 and 3 of 0 to 3 hold one, the result is 1, 3, 0, 2.
TArray<int32> SAssetDependencyPicker::GetShownGroupOrder(const FZellvaneDependencySurvey& InSurvey)
{
	TArray<int32> Order;
	for (int32 GroupIndex = 0; GroupIndex < InSurvey.Groups.Num(); ++GroupIndex)
	{
		if (HoldsRequiredRow(InSurvey.Groups[GroupIndex]))
		{
			Order.Add(GroupIndex);
		}
	}
	for (int32 GroupIndex = 0; GroupIndex < InSurvey.Groups.Num(); ++GroupIndex)
	{
		if (!HoldsRequiredRow(InSurvey.Groups[GroupIndex]))
		{
			Order.Add(GroupIndex);
		}
	}
	return Order;
}

bool SAssetDependencyPicker::IsFoldable(int32 GroupIndex) const
{
	return Survey.Groups[GroupIndex].Rows.Num() >= FoldableGroupRows;
}

// The state is kept by type name, not by index, so groups with the same TypeName would fold and
// unfold together.
void SAssetDependencyPicker::ToggleGroupExpanded(int32 GroupIndex)
{
	const FString& TypeName = Survey.Groups[GroupIndex].TypeName;
	if (ExpandedGroups->Contains(TypeName))
	{
		ExpandedGroups->Remove(TypeName);
	}
	else
	{
		ExpandedGroups->Add(TypeName);
	}
}

bool SAssetDependencyPicker::IsRowIncluded(const FZellvaneDependencyRow& Row) const
{
	return Row.bRequired || !ExcludedPackages->Contains(Row.PackageName);
}

// Leaves the set unchanged for a required row and for an optional row whose package is required
// elsewhere; such a row goes on showing as ticked. Adding or removing a name twice does no harm,
// so callers need not check the present state.
void SAssetDependencyPicker::ToggleRowExcluded(const FZellvaneDependencyRow& Row, bool bIncluded)
{
	if (Row.bRequired || RequiredPackages.Contains(Row.PackageName))
	{
		return;
	}
	if (bIncluded)
	{
		ExcludedPackages->Remove(Row.PackageName);
	}
	else
	{
		ExcludedPackages->Add(Row.PackageName);
	}
}

void SAssetDependencyPicker::OnRowCheckChanged(ECheckBoxState NewState, FZellvaneDependencyRow Row)
{
	ToggleRowExcluded(Row, NewState == ECheckBoxState::Checked);
}

void SAssetDependencyPicker::SetRowsIncluded(const FZellvaneDependencyGroup& Group, bool bInclude)
{
	for (const FZellvaneDependencyRow& Row : Group.Rows)
	{
		ToggleRowExcluded(Row, bInclude);
	}
	UE_LOG(LogOxtarra, Verbose, TEXT("[dep-picker] group %s -> %s"), *Group.TypeName, bInclude ? TEXT("all") : TEXT("none"));
}

void SAssetDependencyPicker::OnGroupCheckChanged(ECheckBoxState NewState, int32 GroupIndex)
{
	SetRowsIncluded(Survey.Groups[GroupIndex], NewState != ECheckBoxState::Unchecked);
}

// Required rows count as included, so a group with one required row and two unticked optional ones
// is Undetermined, never Unchecked. A group holding nothing but required rows is Checked, and so
// is an empty one, since no row clears the first flag.
ECheckBoxState SAssetDependencyPicker::GetSelectAllState(const FZellvaneDependencyGroup& Group) const
{
	bool bAllOptionalIncluded = true;
	bool bAnyRequiredOrIncluded = false;
	for (const FZellvaneDependencyRow& Row : Group.Rows)
	{
		const bool bIncluded = IsRowIncluded(Row);
		bAllOptionalIncluded &= bIncluded;
		bAnyRequiredOrIncluded |= bIncluded;
	}
	if (bAllOptionalIncluded)
	{
		return ECheckBoxState::Checked;
	}
	return bAnyRequiredOrIncluded ? ECheckBoxState::Undetermined : ECheckBoxState::Unchecked;
}

// Bound to the summary line, so it counts afresh when Slate reads the text and needs no call after
// a change. It counts rows, not packages: a package listed in two rows adds two.
FText SAssetDependencyPicker::GetCountText() const
{
	int32 IncludedRows = 0;
	for (const FZellvaneDependencyGroup& Group : Survey.Groups)
	{
		for (const FZellvaneDependencyRow& Row : Group.Rows)
		{
			IncludedRows += IsRowIncluded(Row) ? 1 : 0;
		}
	}
	return FText::Format(LOCTEXT("PickerCountFmt", "已选 {0} / 共 {1}   入口资产类型：{2}（{3} 个必选）"), FText::AsNumber(IncludedRows),
		FText::AsNumber(Survey.TotalCount), JoinRequiredClassNames(Survey), FText::AsNumber(Survey.RootCount));
}

// Emptying the exclusions is enough, since a row counts as included unless its package is in the
// set.
FReply SAssetDependencyPicker::OnSelectAllClicked()
{
	ExcludedPackages->Reset();
	return FReply::Handled();
}

FReply SAssetDependencyPicker::OnSelectNoneClicked()
{
	ExcludedPackages->Reset();
	for (const FZellvaneDependencyGroup& Group : Survey.Groups)
	{
		for (const FZellvaneDependencyRow& Row : Group.Rows)
		{
			// Required rows are passed in as well; ToggleRowExcluded skips them, which leaves the
			// entry assets ticked.
			ToggleRowExcluded(Row, false);
		}
	}
	return FReply::Handled();
}

FReply SAssetDependencyPicker::OnOkClicked()
{
	// A copy of its own, so the set passed to the callback does not depend on the picker still
	// being there once its window is asked to close.
	const TSet<FString> Excluded = *ExcludedPackages;
	// Taken before the window goes, and emptied, so a second click before the window is gone calls nothing.
	FOnPickerClosed Callback = MoveTemp(OnClosed);
	OnClosed = nullptr;
	RequestCloseWindow();
	if (Callback)
	{
		Callback(true, Excluded);
	}
	return FReply::Handled();
}

// Follows the same order as OK, with the callback taken out first, but reports false and an empty
// set: what was unticked is dropped.
FReply SAssetDependencyPicker::OnCancelClicked()
{
	FOnPickerClosed Callback = MoveTemp(OnClosed);
	OnClosed = nullptr;
	RequestCloseWindow();
	if (Callback)
	{
		Callback(false, TSet<FString>());
	}
	return FReply::Handled();
}

// Does nothing when the window is already gone, as the pinned pointer is then null.
void SAssetDependencyPicker::RequestCloseWindow()
{
	if (TSharedPtr<SWindow> Window = ParentWindow.Pin())
	{
		Window->RequestDestroyWindow();
	}
}

#undef LOCTEXT_NAMESPACE
