/*
 * Drives the dependency picker through simulated clicks, keys and frames, and checks what it shows
 * and what its callback receives. Surveys are built by hand from rows and groups; the fixture
 * opens one in a real window, keeps that window and its widget, and records the answers, so a test
 * can compare the live state with what was handed back. Widgets are found by their displayed text
 * and then by walking the widget tree, so the lookups depend on the picker's wording and nesting
 * as well as its behaviour. Opening and closing show only after a frame, so tests pump one before
 * looking for a window.
 */
#include "OxtarraTestEnvironment.h"
#include "SAssetDependencyPicker.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"

#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Testing/LogCapture.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/SWindow.h"

namespace
{
	// The window and its buttons are looked up by these texts, so they have to match what the
	// picker displays. In order they read: choose the dependencies to pack along, select all,
	// select none (entry assets always stay), cancel, confirm and save.
	const TCHAR* const PickerTitle = TEXT("选择要一起打包的依赖");
	const TCHAR* const SelectAllText = TEXT("全部选中");
	const TCHAR* const SelectNoneText = TEXT("全部不选（入口资产必留）");
	const TCHAR* const CancelText = TEXT("取消");
	const TCHAR* const OkText = TEXT("确定并保存");

	FZellvaneDependencyRow Row(const FString& Package, const FString& ClassName, bool bRequired = false)
	{
		FZellvaneDependencyRow Result;
		Result.PackageName = Package;
		// The shown name is the last part of the path, "/Game/T/T_A" giving "T_A". Row lookups go
		// by this name, so packages in different folders with the same last part can only be told
		// apart by their occurrence.
		Result.ShownName = FPaths::GetCleanFilename(Package);
		Result.ClassName = ClassName;
		Result.bRequired = bRequired;
		return Result;
	}

	// TypeName need not agree with the rows' ClassName: the header shows the former, the count
	// text names the latter. The "Mixed" group of the count text test relies on this.
	FZellvaneDependencyGroup Group(const FString& TypeName, TArray<FZellvaneDependencyRow> Rows)
	{
		FZellvaneDependencyGroup Result;
		Result.TypeName = TypeName;
		Result.Rows = MoveTemp(Rows);
		return Result;
	}

	// The counts the survey would give, taking one root per required row.
	FZellvaneDependencySurvey MakeSurvey(TArray<FZellvaneDependencyGroup> Groups, const FString& RootLabel = TEXT("Chair and more"))
	{
		FZellvaneDependencySurvey Survey;
		Survey.Groups = MoveTemp(Groups);
		Survey.RootLabel = RootLabel;
		for (const FZellvaneDependencyGroup& EachGroup : Survey.Groups)
		{
			for (const FZellvaneDependencyRow& EachRow : EachGroup.Rows)
			{
				// Rows are counted, not distinct packages: a package listed in two groups adds
				// two. The survey with T_Both in both groups therefore has a total of 4, with 1
				// root and 3 dependencies.
				++Survey.TotalCount;
				Survey.DependencyCount += EachRow.bRequired ? 0 : 1;
				Survey.RootCount += EachRow.bRequired ? 1 : 0;
			}
		}
		return Survey;
	}

	// A group of Count textures "T_<Prefix><n>".
	FZellvaneDependencyGroup Textures(const FString& TypeName, const FString& Prefix, int32 Count)
	{
		// Numbering starts at 0, so a group of 7 ends at "T_Seven6". Groups of one survey need
		// different prefixes, or a lookup by text could meet the wrong group's row.
		TArray<FZellvaneDependencyRow> Rows;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Rows.Add(Row(FString::Printf(TEXT("/Game/T/T_%s%d"), *Prefix, Index), TypeName));
		}
		return Group(TypeName, Rows);
	}

	// A widget's own visibility says nothing about a folded or hidden parent, so every ancestor is
	// asked too. A null widget counts as not shown, so a row that was never built and a row that
	// is hidden give the same answer.
	bool IsShown(const TSharedPtr<SWidget>& Widget)
	{
		for (TSharedPtr<SWidget> Current = Widget; Current.IsValid(); Current = Current->GetParentWidget())
		{
			if (!Current->GetVisibility().IsVisible())
			{
				return false;
			}
		}
		return Widget.IsValid();
	}

	// The search starts at the widget itself, and null gives null. The cast is unchecked and rests
	// on the name comparison alone, so TypeName has to be the exact type name of WidgetType; a
	// derived widget with another type name is passed over.
	template <typename WidgetType>
	TSharedPtr<WidgetType> FindAncestor(const TSharedPtr<SWidget>& Widget, const TCHAR* TypeName)
	{
		for (TSharedPtr<SWidget> Current = Widget; Current.IsValid(); Current = Current->GetParentWidget())
		{
			if (Current->GetType() == FName(TypeName))
			{
				return StaticCastSharedPtr<WidgetType>(Current);
			}
		}
		return nullptr;
	}

	// One answer of the picker. Cancel leaves a record with bConfirmed false and an empty set,
	// while closing by the title bar or Escape leaves no record at all.
	struct FClosedCall
	{
		bool bConfirmed = false;
		TSet<FString> Excluded;
	};
}

class DependencyPicker : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		Driver = MakeUnique<FSlateTestDriver>();
	}

	void TearDown() override
	{
		// The reverse of SetUp: the driver was created inside the environment, so it goes before
		// the environment is taken down.
		Driver.Reset();
		FOxtarraTestEnvironment::TearDown();
	}

	// Opens the picker as the save does and finds its window and widget.
	void Open(const FZellvaneDependencySurvey& Survey)
	{
		// The callback writes into the fixture through this, so the fixture has to outlive any
		// window opened here.
		SAssetDependencyPicker::OpenPickerWindow(Survey, [this](bool bConfirmed, const TSet<FString>& Excluded) {
			Calls.Add({bConfirmed, Excluded});
		});
		Driver->Frame();
		Window = Driver->FindWindowByTitle(PickerTitle);
		ASSERT_TRUE(Window.IsValid());
		Picker = StaticCastSharedRef<SAssetDependencyPicker>(Window->GetContent());
		// StaticCastSharedRef verifies nothing, so this comparison is what confirms the content
		// really is the picker. ASSERT macros also need a function returning void, which is why
		// the results are left in members instead of being returned.
		ASSERT_EQ(Picker->GetType(), FName(TEXT("SAssetDependencyPicker")));
	}

	// The check box of a row, found by the row's shown name.
	TSharedPtr<SCheckBox> RowCheckBox(const FString& ShownName, int32 Occurrence = 0) const
	{
		int32 Seen = 0;
		for (const TSharedRef<SWidget>& Widget : Driver->GetAllWidgets())
		{
			// Seen advances only when the text matches, so Occurrence counts matches from 0: for
			// "SM_Chair" with 1, the first match compares 0 and moves on, the second compares 1
			// and is taken. The case-sensitive comparison keeps "T_Both" and "t_both" apart.
			if (FSlateTestDriver::GetWidgetText(Widget).Equals(ShownName, ESearchCase::CaseSensitive) && Seen++ == Occurrence)
			{
				const TSharedPtr<SWidget> Line = Widget->GetParentWidget();
				for (const TSharedRef<SWidget>& Candidate : Driver->FindAllByType(TEXT("SCheckBox")))
				{
					// In a row the box and the name are siblings, so the right box is the one
					// sharing the name's parent. If there is none, the search runs out and returns
					// null.
					if (Candidate->GetParentWidget() == Line)
					{
						return StaticCastSharedRef<SCheckBox>(Candidate);
					}
				}
			}
		}
		return nullptr;
	}

	// The check box of a group, found by its header text.
	TSharedPtr<SCheckBox> GroupCheckBox(const FString& HeaderText) const
	{
		// Unlike in a row, the header's text lies inside its check box, so the box is an ancestor.
		// The header is the type name, two spaces and the number of rows including required ones,
		// as in "StaticMesh  (2)".
		return FindAncestor<SCheckBox>(Driver->FindByText(HeaderText), TEXT("SCheckBox"));
	}

	// The expand buttons of the groups, in the order the list shows them.
	TArray<TSharedPtr<SButton>> ExpandButtons() const
	{
		TArray<TSharedPtr<SButton>> Buttons;
		for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType(TEXT("SImage")))
		{
			const FSlateBrush* Brush = StaticCastSharedRef<SImage>(Widget)->GetImage();
			// Arrows are recognised by brush identity, in either state. Visibility is not asked,
			// so the hidden arrow of a short group is returned too and the indices match the
			// groups as listed.
			if (Brush == FAppStyle::GetBrush("Icons.ChevronRight") || Brush == FAppStyle::GetBrush("Icons.ChevronDown"))
			{
				Buttons.Add(FindAncestor<SButton>(Widget, TEXT("SButton")));
			}
		}
		return Buttons;
	}

	// Takes the first image met below the button, which is enough while the button holds just its
	// arrow; null when it holds no image.
	static const FSlateBrush* Chevron(const TSharedPtr<SButton>& Button)
	{
		for (const TSharedRef<SWidget>& Widget : WidgetsBelow(Button))
		{
			if (Widget->GetType() == FName(TEXT("SImage")))
			{
				return StaticCastSharedRef<SImage>(Widget)->GetImage();
			}
		}
		return nullptr;
	}

	// Walks the tree with an explicit stack, the root included. Pop takes the newest entry, so
	// siblings come out last first: a root with children A and B gives root, B, A. Root has to be
	// valid, since ToSharedRef does not accept null.
	static TArray<TSharedRef<SWidget>> WidgetsBelow(const TSharedPtr<SWidget>& Root)
	{
		TArray<TSharedRef<SWidget>> Found;
		TArray<TSharedRef<SWidget>> Stack = {Root.ToSharedRef()};
		while (!Stack.IsEmpty())
		{
			const TSharedRef<SWidget> Widget = Stack.Pop();
			Found.Add(Widget);
			FChildren* Children = Widget->GetChildren();
			for (int32 Index = 0; Children && Index < Children->Num(); ++Index)
			{
				Stack.Add(Children->GetChildAt(Index));
			}
		}
		return Found;
	}

	FString CountText() const { return Picker->GetCountText().ToString(); }

	TUniquePtr<FSlateTestDriver> Driver;
	// These are strong references and keep the window and the picker alive after closing. A test
	// that checks that the picker is destroyed has to reset both first.
	TSharedPtr<SWindow> Window;
	TSharedPtr<SAssetDependencyPicker> Picker;
	// Answers add up over all windows opened by Open in a test, so a second round has to empty the
	// array first.
	TArray<FClosedCall> Calls;
};

TEST_F(DependencyPicker, OpensAnOrdinaryWindowOfItsOwnAndReturnsAtOnce)
{
	const FZellvaneDependencySurvey Survey = MakeSurvey({Group(TEXT("Material"), {Row(TEXT("/Game/M/M_Red"), TEXT("Material"), true)})});
	Open(Survey);
	// Opened directly and without a callback, so that Window and Picker keep pointing at the first
	// window.
	SAssetDependencyPicker::OpenPickerWindow(Survey, nullptr);
	Driver->Frame();

	int32 PickerWindows = 0;
	for (const TSharedRef<SWindow>& Each : Driver->GetWindows())
	{
		PickerWindows += Each->GetTitle().ToString().Equals(PickerTitle, ESearchCase::CaseSensitive) ? 1 : 0;
	}
	EXPECT_EQ(PickerWindows, 2) << "each call opens a window of its own";
	EXPECT_FALSE(Window->IsModalWindow());
	EXPECT_TRUE(Window->IsVisible());
	EXPECT_FALSE(Window->GetParentWindow().IsValid());
	EXPECT_EQ(Window->GetSizingRule(), ESizingRule::UserSized);
	EXPECT_FALSE(Window->HasMaximizeBox());
	EXPECT_FALSE(Window->HasMinimizeBox());
	EXPECT_EQ(Window->GetClientSizeInScreen(), FVector2D(560.0, 520.0));
	EXPECT_TRUE(Driver->FindByText(TEXT("这次保存会带上以下内容 —— 取消勾选的依赖不会被存进Oxtarra")).IsValid());
	EXPECT_TRUE(IsShown(Driver->FindByText(TEXT("Chair and more")))) << "the root label leads the summary line";
	// Two windows are open and frames have run, yet no answer has come: opening alone must not
	// call back.
	EXPECT_TRUE(Calls.IsEmpty());
}

TEST_F(DependencyPicker, GroupsOfSevenRowsOrMoreStartFoldedAndUnfoldByTheirChevron)
{
	// Seven and six rows lie on either side of the folding limit, so a limit moved by one in
	// either direction fails here.
	Open(MakeSurvey({Textures(TEXT("Texture2D"), TEXT("Seven"), 7), Textures(TEXT("TextureCube"), TEXT("Six"), 6)}));
	const TArray<TSharedPtr<SButton>> Buttons = ExpandButtons();
	ASSERT_EQ(Buttons.Num(), 2);

	EXPECT_TRUE(IsShown(Buttons[0]));
	EXPECT_EQ(Chevron(Buttons[0]), FAppStyle::GetBrush("Icons.ChevronRight"));
	EXPECT_FALSE(IsShown(Driver->FindByText(TEXT("T_Seven0")))) << "a group of 7 rows starts folded";
	EXPECT_EQ(Buttons[1]->GetVisibility(), EVisibility::Hidden) << "a group of 6 rows has no arrow but keeps its space";
	EXPECT_TRUE(Driver->MoveMouseTo(Driver->FindByText(TEXT("T_Six5")))) << "a group of 6 rows always lists its rows";

	ASSERT_TRUE(Driver->Click(Buttons[0]));
	EXPECT_TRUE(Driver->MoveMouseTo(Driver->FindByText(TEXT("T_Seven6"))));
	EXPECT_EQ(Chevron(Buttons[0]), FAppStyle::GetBrush("Icons.ChevronDown"));
	// The group was made as "Texture2D"; asking in lower case shows that the expanded state is
	// kept without regard to case.
	EXPECT_TRUE(Picker->IsGroupExpanded(TEXT("texture2d")));

	ASSERT_TRUE(Driver->Click(Buttons[0]));
	EXPECT_FALSE(IsShown(Driver->FindByText(TEXT("T_Seven0"))));
	EXPECT_EQ(Chevron(Buttons[0]), FAppStyle::GetBrush("Icons.ChevronRight"));
}

TEST_F(DependencyPicker, SelectNoneThenOkPassesEveryOptionalPackageAndKeepsTheRoots)
{
	Open(MakeSurvey({
		Group(TEXT("Texture2D"), {Row(TEXT("/Game/T/T_A"), TEXT("Texture2D")), Row(TEXT("/Game/T/T_B"), TEXT("Texture2D"))}),
		Group(TEXT("StaticMesh"), {Row(TEXT("/Game/S/SM_Chair"), TEXT("StaticMesh"), true), Row(TEXT("/Game/S/SM_Leg"), TEXT("StaticMesh"))}),
	}));
	const TSharedPtr<SCheckBox> RootBox = RowCheckBox(TEXT("SM_Chair"));
	ASSERT_TRUE(RootBox.IsValid());
	EXPECT_FALSE(RootBox->IsEnabled());
	EXPECT_EQ(RootBox->GetCheckedState(), ECheckBoxState::Checked);

	ASSERT_TRUE(Driver->Click(Driver->FindByText(SelectNoneText)));
	EXPECT_EQ(RootBox->GetCheckedState(), ECheckBoxState::Checked) << "a required row stays checked";
	EXPECT_EQ(RowCheckBox(TEXT("T_A"))->GetCheckedState(), ECheckBoxState::Unchecked);
	EXPECT_EQ(GroupCheckBox(TEXT("Texture2D  (2)"))->GetCheckedState(), ECheckBoxState::Unchecked);
	// SM_Chair stays checked while SM_Leg is cleared, so this group is mixed even after select
	// none, whereas the texture group is wholly unchecked.
	EXPECT_EQ(GroupCheckBox(TEXT("StaticMesh  (2)"))->GetCheckedState(), ECheckBoxState::Undetermined);
	// The click's result is not asserted, because the box is disabled; only the unchanged state
	// matters.
	Driver->Click(RootBox);
	EXPECT_EQ(RootBox->GetCheckedState(), ECheckBoxState::Checked) << "the disabled box of a required row ignores a click";
	EXPECT_FALSE(Picker->GetExcludedPackages().Contains(TEXT("/Game/S/SM_Chair")));

	ASSERT_TRUE(Driver->Click(Driver->FindByText(OkText)));
	ASSERT_EQ(Calls.Num(), 1);
	EXPECT_TRUE(Calls[0].bConfirmed);
	// Four rows less the required SM_Chair leaves three.
	EXPECT_EQ(Calls[0].Excluded.Num(), 3);
	for (const TCHAR* Package : {TEXT("/Game/T/T_A"), TEXT("/Game/T/T_B"), TEXT("/Game/S/SM_Leg")})
	{
		EXPECT_TRUE(Calls[0].Excluded.Contains(Package)) << TCHAR_TO_UTF8(Package);
	}
	Driver->Frame();
	EXPECT_FALSE(Driver->FindWindowByTitle(PickerTitle).IsValid()) << "OK closes the window";
}

TEST_F(DependencyPicker, ARequiredPackageListedAgainAsADependencyIsNeverExcluded)
{
	Open(MakeSurvey({
		Group(TEXT("StaticMesh"), {Row(TEXT("/Game/S/SM_Chair"), TEXT("StaticMesh"), true)}),
		Group(TEXT("Other"), {Row(TEXT("/Game/S/SM_Chair"), TEXT("Other")), Row(TEXT("/Game/T/T_A"), TEXT("Other"))}),
	}));
	ASSERT_TRUE(Driver->Click(Driver->FindByText(SelectNoneText)));
	// Occurrence 1 is the row in "Other", which is not marked required itself. It stays checked
	// because the requirement belongs to the package, not to the row.
	EXPECT_EQ(RowCheckBox(TEXT("SM_Chair"), 1)->GetCheckedState(), ECheckBoxState::Checked);
	ASSERT_TRUE(Driver->Click(Driver->FindByText(OkText)));
	ASSERT_EQ(Calls.Num(), 1);
	EXPECT_EQ(Calls[0].Excluded.Num(), 1);
	EXPECT_TRUE(Calls[0].Excluded.Contains(TEXT("/Game/T/T_A")));
}

TEST_F(DependencyPicker, SelectAllIncludesEveryRowAgain)
{
	Open(MakeSurvey({Textures(TEXT("Texture2D"), TEXT("X"), 3)}));
	ASSERT_TRUE(Driver->Click(Driver->FindByText(SelectNoneText)));
	// The text begins "selected 0 / total 3". Only the beginning is compared, since what follows
	// concerns the required classes.
	EXPECT_TRUE(CountText().StartsWith(TEXT("已选 0 / 共 3"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*CountText());
	ASSERT_TRUE(Driver->Click(Driver->FindByText(SelectAllText)));
	EXPECT_TRUE(Picker->GetExcludedPackages().IsEmpty());
	EXPECT_TRUE(CountText().StartsWith(TEXT("已选 3 / 共 3"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*CountText());
}

TEST_F(DependencyPicker, UncheckingAPackageOfTwoGroupsUnchecksBothRowsAndCountsBoth)
{
	// The same package listed twice, once in each group, and a differently cased name.
	Open(MakeSurvey({
		Group(TEXT("Texture2D"), {Row(TEXT("/Game/T/T_Both"), TEXT("Texture2D")), Row(TEXT("/Game/T/T_Own"), TEXT("Texture2D"))}),
		Group(TEXT("Material"), {Row(TEXT("/Game/M/M_Root"), TEXT("Material"), true), Row(TEXT("/game/t/t_both"), TEXT("Material"))}),
	}));
	// Reads "selected 4 / total 4, entry asset type: Material (1 required)". The counts are of
	// rows, so the package listed twice counts as two.
	EXPECT_TRUE(CountText().Equals(TEXT("已选 4 / 共 4   入口资产类型：Material（1 个必选）"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*CountText());

	ASSERT_TRUE(Driver->Click(RowCheckBox(TEXT("T_Both"))));
	EXPECT_EQ(RowCheckBox(TEXT("T_Both"))->GetCheckedState(), ECheckBoxState::Unchecked);
	EXPECT_EQ(RowCheckBox(TEXT("t_both"))->GetCheckedState(), ECheckBoxState::Unchecked) << "package names compare without regard to case";
	// One package is excluded but two rows go with it, so the count falls from 4 to 2.
	EXPECT_TRUE(CountText().StartsWith(TEXT("已选 2 / 共 4"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*CountText());
	EXPECT_EQ(GroupCheckBox(TEXT("Texture2D  (2)"))->GetCheckedState(), ECheckBoxState::Undetermined);

	// Checking the row with the other spelling has to bring the package back for both rows,
	// leaving no second spelling behind in the excluded set.
	ASSERT_TRUE(Driver->Click(RowCheckBox(TEXT("t_both"))));
	EXPECT_EQ(RowCheckBox(TEXT("T_Both"))->GetCheckedState(), ECheckBoxState::Checked);
	EXPECT_TRUE(Picker->GetExcludedPackages().IsEmpty());
}

TEST_F(DependencyPicker, GroupCheckBoxFollowsItsRowsAndSetsThemAll)
{
	Open(MakeSurvey({
		Group(TEXT("Texture2D"), {Row(TEXT("/Game/T/T_A"), TEXT("Texture2D")), Row(TEXT("/Game/T/T_B"), TEXT("Texture2D"))}),
		Group(TEXT("Material"), {Row(TEXT("/Game/M/M_Root"), TEXT("Material"), true)}),
	}));
	// The group messages are logged at Verbose, so the category is opened up and the capture
	// started before the first click.
	LogOxtarra.SetVerbosity(ELogVerbosity::Verbose);
	FLogCapture Log;
	const TSharedPtr<SCheckBox> TextureBox = GroupCheckBox(TEXT("Texture2D  (2)"));
	const TSharedPtr<SCheckBox> RootsBox = GroupCheckBox(TEXT("Material  (1)"));
	ASSERT_TRUE(TextureBox.IsValid() && RootsBox.IsValid());

	ASSERT_TRUE(Driver->Click(RowCheckBox(TEXT("T_A"))));
	EXPECT_EQ(TextureBox->GetCheckedState(), ECheckBoxState::Undetermined);
	ASSERT_TRUE(Driver->Click(TextureBox));
	EXPECT_EQ(TextureBox->GetCheckedState(), ECheckBoxState::Checked) << "undetermined becomes checked and includes every row";
	EXPECT_TRUE(Picker->GetExcludedPackages().IsEmpty());
	ASSERT_TRUE(Driver->Click(TextureBox));
	EXPECT_EQ(TextureBox->GetCheckedState(), ECheckBoxState::Unchecked);
	EXPECT_EQ(Picker->GetExcludedPackages().Num(), 2);

	ASSERT_TRUE(Driver->Click(RootsBox));
	EXPECT_EQ(RootsBox->GetCheckedState(), ECheckBoxState::Checked) << "a group of required rows only stays checked";
	// Still T_A and T_B from the click before: clicking the group of required rows adds nothing.
	EXPECT_EQ(Picker->GetExcludedPackages().Num(), 2);

	TArray<FString> Lines;
	for (const FCapturedLogLine& Line : Log.Find(TEXT("[dep-picker]")))
	{
		EXPECT_EQ(Line.Verbosity, ELogVerbosity::Verbose);
		Lines.Add(Line.Message);
	}
	// The click on the single row leaves no line here. The click on the required group is logged
	// as "none" although its state did not change.
	EXPECT_EQ(Lines, TArray<FString>({TEXT("[dep-picker] group Texture2D -> all"), TEXT("[dep-picker] group Texture2D -> none"),
						 TEXT("[dep-picker] group Material -> none")}));
}

TEST_F(DependencyPicker, CountTextNamesTheRequiredClassesSorted)
{
	struct FCase
	{
		TArray<FZellvaneDependencyRow> Required;
		const TCHAR* Expected;
	};
	// Each case has two required rows plus the optional one added below, hence 3 of 3. The cases
	// cover sorting (StaticMesh is given first but named second), two empty classes merging into
	// one "?", and classes differing only in case merging under the first spelling. The number of
	// required rows stays 2 even when the names merge.
	const FCase Cases[] = {
		{{Row(TEXT("/Game/S/SM_A"), TEXT("StaticMesh"), true), Row(TEXT("/Game/M/M_A"), TEXT("Material"), true)},
			TEXT("已选 3 / 共 3   入口资产类型：Material / StaticMesh（2 个必选）")},
		{{Row(TEXT("/Game/S/SM_A"), TEXT(""), true), Row(TEXT("/Game/M/M_A"), TEXT(""), true)}, TEXT("已选 3 / 共 3   入口资产类型：?（2 个必选）")},
		{{Row(TEXT("/Game/M/M_A"), TEXT("material"), true), Row(TEXT("/Game/M/M_B"), TEXT("Material"), true)},
			TEXT("已选 3 / 共 3   入口资产类型：material（2 个必选）")},
	};
	for (const FCase& Case : Cases)
	{
		TArray<FZellvaneDependencyRow> Rows = Case.Required;
		Rows.Add(Row(TEXT("/Game/T/T_A"), TEXT("Texture2D")));
		// The count text needs no layout, so the widget is built without a window.
		const TSharedRef<SAssetDependencyPicker> Widget = SNew(SAssetDependencyPicker).Survey(MakeSurvey({Group(TEXT("Mixed"), Rows)}));
		const FString Text = Widget->GetCountText().ToString();
		EXPECT_TRUE(Text.Equals(Case.Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Text);
	}
}

TEST_F(DependencyPicker, EmptySurveyShowsOnlyTheEmptyText)
{
	FZellvaneDependencySurvey Survey;
	// A total without any rows shows where the numbers come from: the 4 is taken from the survey,
	// while the selected count is 0 because there is nothing to select.
	Survey.TotalCount = 4;
	Open(Survey);
	EXPECT_TRUE(IsShown(Driver->FindByText(TEXT("（没有发现依赖）"))));
	EXPECT_TRUE(Driver->FindAllByType(TEXT("SCheckBox")).IsEmpty());
	EXPECT_TRUE(CountText().Equals(TEXT("已选 0 / 共 4   入口资产类型：?（0 个必选）"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*CountText());
}

TEST_F(DependencyPicker, CancelPassesAnEmptySetEvenAfterUnchecking)
{
	Open(MakeSurvey({Textures(TEXT("Texture2D"), TEXT("X"), 2)}));
	ASSERT_TRUE(Driver->Click(RowCheckBox(TEXT("T_X0"))));
	// Makes sure there is an exclusion to drop; otherwise the empty set passed by Cancel would
	// prove nothing.
	ASSERT_EQ(Picker->GetExcludedPackages().Num(), 1);
	ASSERT_TRUE(Driver->Click(Driver->FindByText(CancelText)));
	ASSERT_EQ(Calls.Num(), 1);
	EXPECT_FALSE(Calls[0].bConfirmed);
	EXPECT_TRUE(Calls[0].Excluded.IsEmpty());
	Driver->Frame();
	EXPECT_FALSE(Driver->FindWindowByTitle(PickerTitle).IsValid());
}

TEST_F(DependencyPicker, ClosingByTheTitleBarCallsNothing)
{
	Open(MakeSurvey({Textures(TEXT("Texture2D"), TEXT("X"), 2)}));
	// The weak pointer watches the picker without keeping it alive. The fixture's own references
	// are released around the close, so that only the window could still hold it.
	TWeakPtr<SAssetDependencyPicker> WeakPicker = Picker;
	Picker.Reset();
	ASSERT_TRUE(Driver->CloseWindowByTitleBar(Window.ToSharedRef()));
	Window.Reset();
	Driver->Frame(3);
	EXPECT_TRUE(Calls.IsEmpty());
	EXPECT_FALSE(Driver->FindWindowByTitle(PickerTitle).IsValid());
	EXPECT_FALSE(WeakPicker.IsValid()) << "the picker goes with its window";
	EXPECT_TRUE(Driver->GetNotifications().IsEmpty());
}

// The keys of the engine's dialogs: Enter presses OK with the rows as they are checked, Escape closes the picker as
// its title bar's close button does, calling nothing.
TEST_F(DependencyPicker, EnterConfirmsAndEscapeClosesWithoutAnAnswer)
{
	Open(MakeSurvey({Textures(TEXT("Texture2D"), TEXT("X"), 2)}));
	ASSERT_TRUE(Driver->Click(RowCheckBox(TEXT("T_X0"))));
	ASSERT_TRUE(Driver->PressKey(EKeys::Enter));
	Driver->Frame();
	ASSERT_EQ(Calls.Num(), 1);
	EXPECT_TRUE(Calls[0].bConfirmed);
	EXPECT_EQ(Calls[0].Excluded.Num(), 1) << "the unchecked row stays out";
	EXPECT_FALSE(Driver->FindWindowByTitle(PickerTitle).IsValid());

	// The confirmed answer of the first half has to go, or the check for no answer after Escape
	// would fail.
	Calls.Reset();
	Open(MakeSurvey({Textures(TEXT("Texture2D"), TEXT("X"), 2)}));
	Window.Reset();
	Picker.Reset();
	ASSERT_TRUE(Driver->PressKey(EKeys::Escape));
	Driver->Frame(3);
	EXPECT_TRUE(Calls.IsEmpty());
	EXPECT_FALSE(Driver->FindWindowByTitle(PickerTitle).IsValid());
}

TEST_F(DependencyPicker, CallsBackOnlyOnceWhenClickedAgainBeforeTheWindowGoes)
{
	Open(MakeSurvey({Textures(TEXT("Texture2D"), TEXT("X"), 2)}));
	// Both buttons are fetched before the first click, so all three clicks reach the same window
	// without a frame in between.
	const TSharedPtr<SButton> Ok = FindAncestor<SButton>(Driver->FindByText(OkText), TEXT("SButton"));
	const TSharedPtr<SButton> Cancel = FindAncestor<SButton>(Driver->FindByText(CancelText), TEXT("SButton"));
	ASSERT_TRUE(Ok.IsValid() && Cancel.IsValid());
	// A window asked to close stays until the application's next frame, so further clicks can land first.
	Ok->ExecuteOnClick();
	Ok->ExecuteOnClick();
	Cancel->ExecuteOnClick();
	Driver->Frame();
	// Of OK, OK and Cancel only the first counts: the one answer is confirmed, and the later
	// Cancel neither adds to it nor replaces it.
	ASSERT_EQ(Calls.Num(), 1);
	EXPECT_TRUE(Calls[0].bConfirmed);
	EXPECT_FALSE(Driver->FindWindowByTitle(PickerTitle).IsValid());
}

TEST_F(DependencyPicker, PaintsToAPictureWithItsRows)
{
	Open(MakeSurvey({
		Textures(TEXT("Texture2D"), TEXT("Paint"), 8),
		Group(TEXT("StaticMesh"), {Row(TEXT("/Game/S/SM_Chair"), TEXT("StaticMesh"), true), Row(TEXT("/Game/S/SM_Leg"), TEXT("StaticMesh"))}),
	}));
	// The chair's own group leads the list, so the textures' arrow is the second one.
	ASSERT_TRUE(Driver->Click(ExpandButtons()[1]));
	// Eight textures start folded, so this row can be clicked only after the group has been
	// opened.
	ASSERT_TRUE(Driver->Click(RowCheckBox(TEXT("T_Paint2"))));
	const FString PngPath = FPaths::Combine(RootDir, TEXT("picker.png"));
	ASSERT_TRUE(Driver->PaintWindowToPng(Window.ToSharedRef(), PngPath));
	TArray<uint8> Png;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Png, *PngPath));
	// The size is a rough lower bound against an almost empty file; the blank check below looks at
	// the picture itself.
	EXPECT_GT(Png.Num(), 4096);
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Png));
}

// The survey orders groups by size; the list leads with the groups of the picked assets, the rest keep that order.
TEST(DependencyPickerOrder, GroupsHoldingThePickedAssetsComeFirst)
{
	// By position the groups are Texture2D 0, Material 1 and Blueprint 2, and only Blueprint holds
	// a required row. It moves to the front and the others keep their order, giving 2, 0, 1.
	const FZellvaneDependencySurvey Survey = MakeSurvey({Group(TEXT("Texture2D"), {Row(TEXT("/Game/T_A"), TEXT("Texture2D")), Row(TEXT("/Game/T_B"), TEXT("Texture2D"))}),
		Group(TEXT("Material"), {Row(TEXT("/Game/M_A"), TEXT("Material"))}), Group(TEXT("Blueprint"), {Row(TEXT("/Game/BP_A"), TEXT("Blueprint"), true)})});
	// The result holds indices into Survey.Groups, not the groups themselves. The extra
	// parentheses keep the macro from splitting the braced list at its commas.
	EXPECT_EQ(SAssetDependencyPicker::GetShownGroupOrder(Survey), (TArray<int32>{2, 0, 1}));
	EXPECT_EQ(SAssetDependencyPicker::GetShownGroupOrder(MakeSurvey({})), TArray<int32>());
}
