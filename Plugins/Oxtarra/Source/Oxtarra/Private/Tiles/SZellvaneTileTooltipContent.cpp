/*
 * Builds the body that a tile's tooltip shows when it opens: a header with name and class above a
 * list of key and value rows, each in its own bordered box. InstallToolTip gives the tooltip a
 * link to the tile, and the tooltip calls BuildTooltipContent through it. That method fills one
 * vertical box from the entry, leaves out some rows that have nothing to show, and passes the box
 * to MakeTooltipFrame last.
 */
#include "SZellvaneTile.h"

#include "SZellvaneTileToolTip.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneTile"

namespace
{
	TSharedRef<SWidget> MakeTooltipHeader(const FText& Name, const FText& ClassText, const FSlateFontInfo& NameFont)
	{
		return SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
			[
				SNew(STextBlock).Text(Name).Font(NameFont)
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
			[
				SNew(STextBlock).Text(FText::Format(LOCTEXT("ClassNameFmt", "（{0}）"), ClassText))
			];
	}

	// The outer border uses the non-content brush and shows through the 6 unit padding and the 4
	// unit gap between the two inner boxes, which use the content brush.
	TSharedRef<SWidget> MakeTooltipFrame(const TSharedRef<SWidget>& Header, const TSharedRef<SVerticalBox>& InfoBox, const FSlateBrush* Content,
		const FSlateBrush* NonContent)
	{
		return SNew(SBorder).BorderImage(NonContent).Padding(6.0f)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
				[
					SNew(SBorder).BorderImage(Content).Padding(6.0f)[Header]
				]
				+ SVerticalBox::Slot().AutoHeight()
				[
					SNew(SBorder).BorderImage(Content).Padding(6.0f)[InfoBox]
				]
			];
	}

	void AddTooltipHint(const TSharedRef<SVerticalBox>& InfoBox)
	{
		InfoBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 6.0f, 0.0f, 0.0f))
			[
				SNew(STextBlock)
				.Text(LOCTEXT("TileTooltipHint", "双击 = 导入到内容浏览器；拖动 = 导入并放到场景里；右键 = 更多操作"))
				.ColorAndOpacity(FSlateColor::UseSubduedForeground())
				.WrapTextAt(700.0f)
			];
	}

	FText FilesValue(const FZellvaneEntry& Entry)
	{
		// AsNumber formats the count for the current culture, so 1234 files read as 1,234 in
		// English, followed by the total size in full-width brackets.
		return FText::Format(LOCTEXT("TipFilesValueFmt", "{0}（{1}）"), FText::AsNumber(Entry.Files.Num()),
			FText::FromString(ZellvanePaths::FormatFileSize(Entry.TotalSizeBytes)));
	}
}

void SZellvaneTile::InstallToolTip()
{
	// SharedThis needs a tile that a shared pointer already owns, so this cannot run from the C++
	// constructor. The tile owns the tooltip while the tooltip holds the tile weakly, which avoids
	// a reference cycle.
	SetToolTip(SNew(SZellvaneTileToolTip).OwnerTile(SharedThis(this)));
}

TSharedRef<SWidget> SZellvaneTile::BuildTooltipContent()
{
	if (!Entry.IsValid())
	{
		// The return type cannot be null, so a tile without an entry yields an empty text block.
		return SNew(STextBlock).Text(FText::GetEmpty());
	}
	const FZellvaneEntry& Shown = *Entry;
	const TSharedRef<SVerticalBox> InfoBox = SNew(SVerticalBox);
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipCategoryKey", "分类"), FText::FromString(Shown.Category), false);
	if (Shown.Tags.Num() > 0)
	{
		SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipTagsKey", "标签"), FText::FromString(FString::Join(Shown.Tags, TEXT(", "))), false);
	}
	// The folder can only be asked of the manager, so without one the row is left out.
	if (Manager)
	{
		SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipInLibraryKey", "库内位置"), FText::FromString(Manager->GetEntryFolder(Shown)), false);
	}
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipSourcePackageKey", "源工程包路径"), FText::FromString(Shown.PrimaryPackage), false);
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipFilesKey", "文件"), FilesValue(Shown), false);
	if (!Shown.SourceProjectName.IsEmpty())
	{
		SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipSourceProjectKey", "来源工程"), FText::FromString(Shown.SourceProjectName), false);
	}
	// The last argument highlights the row when the entry comes from a newer engine than the
	// running one.
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipEngineVersionKey", "引擎版本"),
		FText::FromString(ZellvanePaths::ShortEngineVersion(Shown.EngineVersion)), ZellvanePaths::IsEntryFromNewerEngine(Shown.EngineVersion));
	// The flag is read while the body is built; a change during an open tooltip shows at the next
	// opening.
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipInProjectKey", "已在本工程"),
		bInProject ? LOCTEXT("TipInProjectYes", "是（瓦片右上角的小绿点）") : LOCTEXT("TipInProjectNo", "否（还没导入到本工程）"), false);
	// Slots appear in the order they are added, so the hint must follow the last row.
	AddTooltipHint(InfoBox);
	const TSharedRef<SWidget> Header = MakeTooltipHeader(FText::FromString(Shown.DisplayName), GetClassText(Entry),
		FAppStyle::Get().GetFontStyle("ContentBrowser.TileViewTooltip.NameFont"));
	return MakeTooltipFrame(Header, InfoBox, SZellvaneTileToolTip::GetContentBrush(), SZellvaneTileToolTip::GetNonContentBrush());
}

#undef LOCTEXT_NAMESPACE
