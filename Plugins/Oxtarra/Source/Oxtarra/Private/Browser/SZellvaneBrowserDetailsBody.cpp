// The details pane's frame: the empty state, the summary head, the collapsible section headers, the layout
// bindings, and the build that assembles the edit and information columns of the focused entry. Every change
// builds the pane afresh; nothing in it is patched in place.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneUtils.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSpacer.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	TSharedRef<SWidget> MakeDetailsEmptyState()
	{
		return SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.PanelBackground")).Padding(FMargin(10.0f, 28.0f)).Tag(TEXT("Zellvane.DetailsEmpty"))
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(FMargin(0.0f, 0.0f, 0.0f, 8.0f))
				[
					SNew(STextBlock).Text(LOCTEXT("DetailsEmptyTitle", "选择素材查看详情")).Font(FAppStyle::GetFontStyle("BoldFont")).ColorAndOpacity(FStyleColors::Foreground)
				]
				+ SVerticalBox::Slot().AutoHeight()
				[
					SNew(STextBlock)
						.Text(LOCTEXT("SelectHint", "在缩略图墙里选一个素材：可修改分类/标签/备注。双击 = 导入到内容浏览器；拖到视口 = 导入并放到场景里。"))
						.Font(FAppStyle::GetFontStyle("NormalFont"))
						.AutoWrapText(true)
						.ColorAndOpacity(FStyleColors::ForegroundHeader)
				]
			];
	}
}

// Notes typed and still pending for their entry are written before the build. The editor is reloaded from the
// stored description only when the shown entry does not own unsaved typed notes: where the write could not
// happen (the classic layout writes only on Apply), the typed text stays in the editor instead of being replaced
// by the old one.
TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsPanel()
{
	const FZellvaneEntryPtr Entry = FocusedEntry;
	DetailsEntryId = Entry.IsValid() ? Entry->Id : FString();
	DetailsBuiltForEntry = Entry;
	if (!Entry.IsValid())
	{
		DetailsBuiltAtLibrarySerial = FZellvaneManager::GetLibraryChangeSerial();
		return MakeDetailsEmptyState();
	}
	if (bNotesEdited && NotesEntry.IsValid() && !NotesTextsMatch(PendingNotes, NotesEntry->Description))
	{
		FlushPendingNotes(PendingNotes);
	}
	// After the flush, whose write is a change of the library that this build already shows.
	DetailsBuiltAtLibrarySerial = FZellvaneManager::GetLibraryChangeSerial();
	const bool bOwnsUnsavedNotes = bNotesEdited && NotesEntry == Entry && (!NotesTextsMatch(PendingNotes, Entry->Description) || UnsavedNotes.Contains(Entry->Id));
	NotesEntry = Entry;
	if (!bOwnsUnsavedNotes)
	{
		PendingNotes = Entry->Description;
		bNotesEdited = false;
		// Notes whose save was refused stay what the editor shows, still to be written.
		if (const FString* Unsaved = UnsavedNotes.Find(Entry->Id))
		{
			PendingNotes = *Unsaved;
			bNotesEdited = true;
		}
	}
	SyncEditHolds();
	const TSharedRef<SVerticalBox> EditColumn = BuildDetailsEditColumn(Entry);
	const TSharedRef<SVerticalBox> InfoColumn = BuildDetailsInfoColumn(Entry);
	if (!bNextLayout)
	{
		InfoColumn->AddSlot().AutoHeight()[BuildDetailsFileListRow(*Entry)];
		return SNew(SHorizontalBox).Tag(TEXT("Zellvane.DetailsPanel"))
			+ SHorizontalBox::Slot().FillWidth(0.52f).Padding(FMargin(0.0f, 0.0f, 8.0f, 0.0f))[EditColumn]
			+ SHorizontalBox::Slot().FillWidth(0.48f)[InfoColumn];
	}
	// One scroll for the whole column: the edit rows and the information below them together can be taller than
	// the panel, and then every part of them stays reachable. The file-list button closes the information under
	// the scrolled rows, so that a short panel (a small editor window, the filter chips shown) never cuts it off.
	return SNew(SVerticalBox).Tag(TEXT("Zellvane.DetailsPanel"))
		+ SVerticalBox::Slot().FillHeight(1.0f)
		[
			SNew(SScrollBox).Tag(TEXT("Zellvane.DetailsScroll"))
			+ SScrollBox::Slot()
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight()[EditColumn]
				+ SVerticalBox::Slot().AutoHeight()[MakeSectionHeader(LOCTEXT("SectionAssetInfoHeader", "Asset info"), bAssetInfoSectionExpanded)]
				+ SVerticalBox::Slot().AutoHeight()
				[
					SNew(SBox).Visibility(this, &SZellvaneBrowser::GetAssetInfoBodyVisibility).Tag(TEXT("Zellvane.DetailsInfoScroll"))[InfoColumn]
				]
			]
		]
		+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 2.0f, 0.0f, 0.0f))
		[
			SNew(SBox).Visibility(this, &SZellvaneBrowser::GetAssetInfoBodyVisibility)[BuildDetailsFileListRow(*Entry)]
		];
}

TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsSummaryHead(const FZellvaneEntryPtr& Entry)
{
	return SNew(SHorizontalBox).Tag(TEXT("Zellvane.DetailsSummary"))
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Top).Padding(FMargin(0.0f, 0.0f, 6.0f, 0.0f))
		[
			SNew(SBox).WidthOverride(64.0f).HeightOverride(64.0f)
			[
				SNew(SImage).Image(this, &SZellvaneBrowser::EntryThumbnailBrushLambda).Tag(TEXT("Zellvane.DetailsThumbnail"))
			]
		]
		+ SHorizontalBox::Slot().FillWidth(1.0f)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 2.0f, 0.0f, 0.0f))
			[
				SNew(STextBlock).Text(FText::FromString(Entry->DisplayName)).Font(FAppStyle::GetFontStyle("BoldFont")).AutoWrapText(true).Tag(TEXT("Zellvane.DetailsName"))
			]
			+ SVerticalBox::Slot().FillHeight(1.0f)[SNew(SSpacer)]
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 2.0f, 0.0f, 0.0f))
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().FillWidth(1.0f).HAlign(HAlign_Left)
				[
					SNew(STextBlock).Text(ZellvanePaths::GetClassDisplayName(Entry->PrimaryClass)).Font(FAppStyle::GetFontStyle("NormalFont"))
						.ColorAndOpacity(FSlateColor::UseSubduedForeground()).Tag(TEXT("Zellvane.DetailsClass"))
				]
				+ SHorizontalBox::Slot().AutoWidth().HAlign(HAlign_Right)
				[
					SNew(STextBlock).Text(FText::FromString(ZellvanePaths::ShortEngineVersion(Entry->EngineVersion))).Font(FAppStyle::GetFontStyle("NormalFont"))
						.ColorAndOpacity(FSlateColor::UseSubduedForeground()).ToolTipText(LOCTEXT("EntryEngineVersionTip", "这条素材存进来时所在的引擎版本"))
						.Tag(TEXT("Zellvane.DetailsEngineVersion"))
				]
			]
		];
}

void SZellvaneBrowser::RebuildDetails()
{
	if (!DetailsBox.IsValid())
	{
		return;
	}
	if (bNotesEdited && NotesEntry.IsValid() && NotesEntry == FocusedEntry && !NotesTextsMatch(PendingNotes, NotesEntry->Description))
	{
		FlushPendingNotes(PendingNotes);
	}
	DetailsEntryId = FocusedEntry.IsValid() ? FocusedEntry->Id : FString();
	DetailsBox->SetContent(BuildDetailsPanel());
	BuildDetailsTagsSection(nullptr);
}

TSharedRef<SWidget> SZellvaneBrowser::MakeSectionHeader(const FText& Title, bool& bExpandedFlag)
{
	bool* const Flag = &bExpandedFlag;
	return SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
		.ContentPadding(FMargin(0.0f, 2.0f))
		.ToolTipText(LOCTEXT("CollapseSectionTip", "点小三角可收折 / 展开"))
		.OnClicked_Lambda([this, Flag]()
		{
			*Flag = !*Flag;
			RebuildDetails();
			return FReply::Handled();
		})
		.Tag(TEXT("Zellvane.SectionHeader"))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
			[
				SNew(STextBlock).Text_Lambda([Flag]() { return FText::FromString(*Flag ? TEXT("▼") : TEXT("▶")); }).Font(FAppStyle::GetFontStyle("BoldFont"))
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
			[
				SNew(STextBlock).Text(Title).Font(FAppStyle::GetFontStyle("BoldFont"))
			]
		];
}

const FSlateBrush* SZellvaneBrowser::EntryThumbnailBrushLambda() const
{
	if (!FocusedEntry.IsValid())
	{
		return FAppStyle::GetBrush("GenericFile");
	}
	return FZellvaneThumbnailCache::Get().GetBrushForEntry(*FocusedEntry, FZellvaneManager::Get().GetLibraryRoot());
}

EVisibility SZellvaneBrowser::GetClassicOnlyVisibility() const { return bNextLayout ? EVisibility::Collapsed : EVisibility::Visible; }
EVisibility SZellvaneBrowser::GetNextOnlyVisibility() const { return bNextLayout ? EVisibility::Visible : EVisibility::Collapsed; }
EVisibility SZellvaneBrowser::GetAssetInfoBodyVisibility() const { return bAssetInfoSectionExpanded ? EVisibility::Visible : EVisibility::Collapsed; }

EVisibility SZellvaneBrowser::GetUpdateEntryVisibility() const
{
	return FocusedEntry.IsValid() && FZellvaneManager::Get().IsEntryModifiedInProject(*FocusedEntry) ? EVisibility::Visible : EVisibility::Collapsed;
}

#undef LOCTEXT_NAMESPACE
