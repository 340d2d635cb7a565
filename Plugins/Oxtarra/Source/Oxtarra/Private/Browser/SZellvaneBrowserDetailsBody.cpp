// The details body as far as the notes editor needs it: the empty state, the focused entry's name above its notes,
// and the rebuild that never drops typed notes. The other rows of the pane come with the details work.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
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

// Every build starts the notes editor from the stored description. Notes still pending for their entry are
// written first, so no rebuild (a section toggle, a collapse, a selection) reverts what was typed.
TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsPanel()
{
	const FZellvaneEntryPtr Entry = FocusedEntry;
	DetailsEntryId = Entry.IsValid() ? Entry->Id : FString();
	if (!Entry.IsValid())
	{
		return MakeDetailsEmptyState();
	}
	if (NotesEntry.IsValid() && !NotesTextsMatch(PendingNotes, NotesEntry->Description))
	{
		FlushPendingNotes(PendingNotes);
	}
	NotesEntry = Entry;
	PendingNotes = Entry->Description;
	return SNew(SVerticalBox).Tag(TEXT("Zellvane.DetailsPanel"))
		+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 2.0f, 0.0f, 6.0f))
		[
			SNew(STextBlock).Text(FText::FromString(Entry->DisplayName)).Font(FAppStyle::GetFontStyle("BoldFont")).AutoWrapText(true)
		]
		+ SVerticalBox::Slot().AutoHeight()[BuildNotesSection()];
}

void SZellvaneBrowser::RebuildDetails()
{
	if (!DetailsBox.IsValid())
	{
		return;
	}
	if (NotesEntry.IsValid() && NotesEntry == FocusedEntry && !NotesTextsMatch(PendingNotes, NotesEntry->Description))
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

#undef LOCTEXT_NAMESPACE
