// The type and tag sections of the filter menu: one check cell per asset class and one check row per tag, three
// to a line, each with its live count. Ticking a box adds its value to the type or tag filter and re-filters.
#include "SZellvaneBrowser.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTagRows.h"
#include "ZellvaneUtils.h"

#include "Input/Events.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// A value of one of the two check sections: the set it toggles and the counts it shows.
	enum class EFilterRowFacet : uint8
	{
		Type,
		Tag
	};

	TSet<FString>& RowFilterSet(FZellvaneFilterState& State, EFilterRowFacet Facet)
	{
		return Facet == EFilterRowFacet::Type ? State.TypeFilter : State.TagFilter;
	}

	int32 RowFacetCount(const FZellvaneFilterState& State, EFilterRowFacet Facet, const FString& Value)
	{
		const int32* Found = (Facet == EFilterRowFacet::Type ? State.TypeCounts : State.TagCounts).Find(Value);
		return Found != nullptr ? *Found : 0;
	}

	FText RowToolTip(EFilterRowFacet Facet, const FText& Name, int32 Count)
	{
		if (Facet == EFilterRowFacet::Type)
		{
			return FText::Format(LOCTEXT("TypeChipTipFmt", "{0}  （{1} 个此类型素材）"), Name, FText::AsNumber(Count));
		}
		return FText::Format(LOCTEXT("TagChipTipFmt", "{0}  （{1} 个素材）\n左键：筛选 —— 右键：改名 / 合并 / 删除"), Name, FText::AsNumber(Count));
	}

	// The check box, the name and the count of one row. Rows keep no state: check state, colour, count and
	// tooltip are read from the panel at every paint, and a toggle hands over to the panel's own rebuilds.
	TSharedRef<SHorizontalBox> MakeCheckRowBody(SZellvaneBrowser& Panel, EFilterRowFacet Facet, const FString& Value, const FText& Name,
		TFunction<void(SZellvaneBrowser&)> AfterToggle)
	{
		const TWeakPtr<SZellvaneBrowser> Weak = StaticCastSharedRef<SZellvaneBrowser>(Panel.AsShared());
		auto IsSelected = [Weak, Facet, Value]()
		{
			const TSharedPtr<SZellvaneBrowser> Pinned = Weak.Pin();
			return Pinned.IsValid() && RowFilterSet(Pinned->FilterState, Facet).Contains(Value);
		};
		auto Count = [Weak, Facet, Value]()
		{
			const TSharedPtr<SZellvaneBrowser> Pinned = Weak.Pin();
			return Pinned.IsValid() ? RowFacetCount(Pinned->FilterState, Facet, Value) : 0;
		};
		const FSlateFontInfo Font = FAppStyle::Get().GetFontStyle("NormalFont");
		return SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(2.0f, 1.0f, 4.0f, 1.0f)
			[
				SNew(SCheckBox)
				.IsChecked_Lambda([IsSelected]() { return IsSelected() ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; })
				.OnCheckStateChanged_Lambda([Weak, Facet, Value, AfterToggle](ECheckBoxState NewState)
				{
					const TSharedPtr<SZellvaneBrowser> Pinned = Weak.Pin();
					if (!Pinned.IsValid())
					{
						return;
					}
					TSet<FString>& Set = RowFilterSet(Pinned->FilterState, Facet);
					if (NewState == ECheckBoxState::Checked)
					{
						Set.Add(Value);
					}
					else
					{
						Set.Remove(Value);
					}
					AfterToggle(*Pinned);
				})
				.ToolTipText_Lambda([Facet, Name, Count]() { return RowToolTip(Facet, Name, Count()); })
			]
			+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
			[
				SNew(STextBlock).Text(Name).Font(Font).ColorAndOpacity_Lambda([IsSelected]()
				{
					return IsSelected() ? FStyleColors::Foreground : FStyleColors::ForegroundHeader;
				})
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(4.0f, 0.0f, 2.0f, 0.0f)
			[
				SNew(STextBlock).Font(Font).ColorAndOpacity(FStyleColors::ForegroundHeader)
				.Text_Lambda([Count]() { return FText::FromString(FString::Printf(TEXT("(%d)"), Count())); })
			];
	}

	// Each line holds three cells of their own width; the last line the one to three that remain.
	void AddInLinesOfThree(const TSharedRef<SVerticalBox>& Box, const TArray<TSharedRef<SWidget>>& Cells)
	{
		TSharedPtr<SHorizontalBox> Line;
		for (int32 Index = 0; Index < Cells.Num(); ++Index)
		{
			if (Index % 3 == 0)
			{
				Box->AddSlot().AutoHeight()[SAssignNew(Line, SHorizontalBox)];
			}
			Line->AddSlot().AutoWidth().Padding(0.0f, 0.0f, 0.0f, 2.0f)[Cells[Index]];
		}
	}

	// By name ignoring case, or by library count, larger first (equal counts keep no particular order).
	TArray<FString> OrderedFilterValues(const TMap<FString, int32>& LibraryCounts)
	{
		TArray<FString> Values;
		LibraryCounts.GetKeys(Values);
		if (GSortTagsAlphabetically)
		{
			Values.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		}
		else
		{
			Values.Sort([&LibraryCounts](const FString& A, const FString& B) { return SZellvaneBrowser::TagRowsByCountLambda(LibraryCounts, A, B); });
		}
		return Values;
	}

	void AddTagSectionHeader(const TSharedRef<SVerticalBox>& Box, int32 TagCount)
	{
		Box->AddSlot().AutoHeight().Padding(6.0f, 0.0f, 6.0f, 2.0f)
			[
				SNew(STextBlock)
				.Text(FText::Format(LOCTEXT("FilterTagsHeaderFmt", "我的标签  ({0})"), FText::AsNumber(TagCount)))
				.Font(FAppStyle::Get().GetFontStyle("NormalFont"))
				.ColorAndOpacity(FLinearColor(0.6f, 0.65f, 0.7f, 1.0f))
			];
	}

	void AddTagSectionEmptyText(const TSharedRef<SVerticalBox>& Box)
	{
		Box->AddSlot().AutoHeight().Padding(12.0f, 0.0f, 6.0f, 4.0f)
			[
				SNew(STextBlock).Text(LOCTEXT("FilterTagsEmpty", "（还没有标签）")).Font(FAppStyle::Get().GetFontStyle("NormalFont"))
			];
	}

	TArray<TSharedRef<SWidget>> MakeTagRows(SZellvaneBrowser& Panel, const TArray<FString>& Tags)
	{
		TArray<TSharedRef<SWidget>> Rows;
		for (const FString& Tag : Tags)
		{
			Rows.Add(Panel.MakeFilterCheckRow(Tag));
		}
		return Rows;
	}
}

TSharedRef<SWidget> SZellvaneBrowser::MakeTypeFilterCell(const FString& ClassName)
{
	// The display name is taken once: a class that loads later does not rename a cell under the user's eyes.
	return MakeCheckRowBody(*this, EFilterRowFacet::Type, ClassName, ZellvanePaths::GetClassDisplayName(ClassName), [](SZellvaneBrowser& Panel)
		{
			Panel.RebuildTypeFilterList();
			Panel.RebuildFilterChips();
			Panel.ApplyFilter();
		});
}

TSharedRef<SWidget> SZellvaneBrowser::MakeFilterCheckRow(const FString& Tag)
{
	const TSharedRef<SHorizontalBox> Body = MakeCheckRowBody(*this, EFilterRowFacet::Tag, Tag, FText::FromString(Tag), [](SZellvaneBrowser& Panel)
		{
			Panel.RebuildTagPanel();
			Panel.RebuildTagFilterBar();
			Panel.RebuildFilterChips();
			Panel.ApplyFilter();
		});
	return SNew(SBorder)
		.BorderImage(FAppStyle::Get().GetBrush("NoBorder"))
		.Padding(0.0f)
		.OnMouseButtonDown(this, &SZellvaneBrowser::OnTagRowMouseButtonDown, Tag)
		[
			Body
		];
}

// Every class of the library is listed whatever the filters: the cells of a class keep their place while the
// user ticks and unticks, since the ordering counts do not follow the filters.
void SZellvaneBrowser::RebuildTypeFilterList()
{
	if (!TypeFilterListBox.IsValid())
	{
		return;
	}
	TypeFilterListBox->ClearChildren();
	const TArray<FString> Classes = OrderedFilterValues(CountLibraryClasses());
	if (Classes.Num() == 0)
	{
		TypeFilterListBox->AddSlot().AutoHeight().Padding(2.0f, 0.0f, 2.0f, 2.0f)
			[
				SNew(STextBlock)
				.Text(LOCTEXT("FilterTypesEmpty", "（还没有类型）"))
				.Font(FAppStyle::Get().GetFontStyle("NormalFont"))
				.ColorAndOpacity(FStyleColors::ForegroundHeader)
			];
		return;
	}
	TArray<TSharedRef<SWidget>> Cells;
	for (const FString& ClassName : Classes)
	{
		Cells.Add(MakeTypeFilterCell(ClassName));
	}
	AddInLinesOfThree(TypeFilterListBox.ToSharedRef(), Cells);
}

// Every tag of the library as stored, automatic tags included, without the tag panel's grouping.
void SZellvaneBrowser::RebuildFilterMenuTagSection()
{
	if (TagFilterListBox.IsValid())
	{
		RebuildFilterMenuTagSection(CountLibraryTags());
	}
}

void SZellvaneBrowser::RebuildFilterMenuTagSection(const TMap<FString, int32>& TagCounts)
{
	if (!TagFilterListBox.IsValid())
	{
		return;
	}
	TArray<FString> Tags = OrderedFilterValues(TagCounts);
	// The rows read their counts at paint: the section is laid out again only when its tags or their order change,
	// with the rows of the tags it kept.
	if (!TagMenuShown.IsValid())
	{
		TagMenuShown = MakeShared<FZellvaneTagMenuShown>();
	}
	FZellvaneTagMenuShown& Shown = *TagMenuShown;
	const bool bSameBox = Shown.Box.Pin() == TagFilterListBox && Shown.NumSlots == TagFilterListBox->NumSlots() && Shown.bNextLayout == bNextLayout;
	if (bSameBox && Shown.Rows.Shows(Tags))
	{
		return;
	}
	if (!bSameBox)
	{
		Shown.Rows.Reset();
	}
	Shown.Rows.Take(MoveTemp(Tags), [this](const FString& Tag) { return MakeFilterCheckRow(Tag); });
	TagFilterListBox->ClearChildren();
	if (!bNextLayout)
	{
		AddTagSectionHeader(TagFilterListBox.ToSharedRef(), Shown.Rows.Tags.Num());
		if (Shown.Rows.Tags.Num() == 0)
		{
			AddTagSectionEmptyText(TagFilterListBox.ToSharedRef());
		}
	}
	AddInLinesOfThree(TagFilterListBox.ToSharedRef(), Shown.Rows.Rows);
	Shown.Box = TagFilterListBox;
	Shown.NumSlots = TagFilterListBox->NumSlots();
	Shown.bNextLayout = bNextLayout;
}

// Header and, without tags, the empty text whatever the layout.
TSharedRef<SWidget> SZellvaneBrowser::MakeTagFilterSection()
{
	const TSharedRef<SVerticalBox> Section = SNew(SVerticalBox);
	const TArray<FString> Tags = OrderedFilterValues(CountLibraryTags());
	AddTagSectionHeader(Section, Tags.Num());
	if (Tags.Num() == 0)
	{
		AddTagSectionEmptyText(Section);
	}
	AddInLinesOfThree(Section, MakeTagRows(*this, Tags));
	return Section;
}

FText SZellvaneBrowser::GetTypeFilterButtonText() const
{
	if (FilterState.TypeFilter.Num() == 0)
	{
		return LOCTEXT("TypeFilterButton", "类型");
	}
	return FText::Format(LOCTEXT("TypeFilterButtonCountFmt", "类型 ({0})"), FText::AsNumber(FilterState.TypeFilter.Num()));
}

// Left presses are left unhandled so that they reach the check box; a press on the name does nothing.
FReply SZellvaneBrowser::OnTagRowMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& MouseEvent, FString Tag)
{
	(void)Geometry;
	if (MouseEvent.GetEffectingButton() != EKeys::RightMouseButton)
	{
		return FReply::Unhandled();
	}
	ShowTagContextMenu(Tag);
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
