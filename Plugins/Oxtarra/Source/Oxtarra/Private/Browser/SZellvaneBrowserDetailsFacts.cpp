// The information column of the details pane, second part: what the asset registry knows of the entry's primary
// asset (with the path lengths that cooking limits), the check of the entry's files on disk, and the file list.
#include "SZellvaneBrowser.h"

#include "ZellvaneModalWait.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Misc/MessageDialog.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "UObject/SoftObjectPath.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

// Appends the registry facts and the file check to the column that BuildDetailsInfoColumn hands
// in, and shows an entry's file list in a message box. Registry tags pass through a fixed table
// that decides which of them are shown and under what label; label and value then go to
// AddDetailsInfoRow. bNextLayout is read while the column is built, so the choice of rows changes
// only with a rebuild. The file list button carries no entry: its handler looks up the current one
// when clicked.
#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// Ties a registry tag to the key and label it is shown under. The two string members point at
	// literals, so a row owns no memory for them.
	struct FAssetInfoRow
	{
		const TCHAR* RegistryTag;
		// Differs from the tag in some rows: ApproxSize is shown under Approx Size, NaniteEnabled
		// under Nanite. GetAssetInfoLabel searches by this key, FindAssetInfoRow by the tag.
		const TCHAR* DisplayKey;
		FText Label;
	};

	const TArray<FAssetInfoRow>& AssetInfoRows()
	{
		// Built on the first call and kept until exit, so the row pointers returned by both
		// lookups stay valid. Growing the array later could move the rows and break them.
		static const TArray<FAssetInfoRow> Rows = {
			{TEXT("Triangles"), TEXT("Triangles"), LOCTEXT("AiTriangles", "三角面数")},
			{TEXT("Vertices"), TEXT("Vertices"), LOCTEXT("AiVertices", "顶点数")},
			{TEXT("Materials"), TEXT("Materials"), LOCTEXT("AiMaterials", "材质数")},
			{TEXT("ApproxSize"), TEXT("Approx Size"), LOCTEXT("AiApproxSize", "大概大小")},
			{TEXT("LODs"), TEXT("LODs"), LOCTEXT("AiLODs", "LOD 级数")},
			{TEXT("NaniteEnabled"), TEXT("Nanite"), LOCTEXT("AiNanite", "纳米")},
			{TEXT("CollisionComplexity"), TEXT("Collision Complexity"), LOCTEXT("AiCollisionComplexity", "碰撞复杂度")},
			{TEXT("CollidingPrimitives"), TEXT("Collision Primitives"), LOCTEXT("AiCollisionPrimitives", "碰撞图元数")},
			{TEXT("UVChannels"), TEXT("UV Channels"), LOCTEXT("AiUVChannels", "UV 通道")},
			{TEXT("Dimensions"), TEXT("Texture Size"), LOCTEXT("AiTextureSize", "贴图尺寸")},
			{TEXT("Format"), TEXT("Texture Format"), LOCTEXT("AiTextureFormat", "贴图格式")},
			{TEXT("HasAlphaChannel"), TEXT("Has Alpha"), LOCTEXT("AiHasAlpha", "含 Alpha 通道")},
			{TEXT("Skeleton"), TEXT("Skeleton"), LOCTEXT("AiSkeleton", "骨骼")},
			{TEXT("NumberOfFrames"), TEXT("Frames"), LOCTEXT("AiFrames", "帧数")},
			{TEXT("SourceFrameRate"), TEXT("Frame Rate"), LOCTEXT("AiFrameRate", "帧率")},
			{TEXT("PhysicsAsset"), TEXT("Physics Asset"), LOCTEXT("AiPhysicsAsset", "物理资产")},
		};
		return Rows;
	}

	// Returns null for a tag without a row, which is how AddDetailsRegistryRows drops the tags it
	// does not show.
	const FAssetInfoRow* FindAssetInfoRow(const FString& RegistryTag)
	{
		return AssetInfoRows().FindByPredicate([&RegistryTag](const FAssetInfoRow& Row) { return RegistryTag.Equals(Row.RegistryTag, ESearchCase::IgnoreCase); });
	}

	const FLinearColor MissingFilesColor(1.0f, 0.45f, 0.2f, 1.0f);
	const FLinearColor PathTooLongColor(1.0f, 0.5f, 0.0f, 1.0f);
	constexpr int32 AssetPathLimit = 140;
	constexpr int32 CookingPathLimit = 260;

	// Takes the panel as an argument because a free function has no widget of its own to bind to.
	// The visibility is bound and asked again while the heading lives, unlike bNextLayout, which
	// the callers read once per build.
	TSharedRef<SWidget> MakeClassicHeading(SZellvaneBrowser& Panel, const FText& Text)
	{
		return SNew(SBox).Visibility(&Panel, &SZellvaneBrowser::GetClassicOnlyVisibility)
			[
				SNew(STextBlock).Text(Text).Font(FAppStyle::GetFontStyle("BoldFont")).ColorAndOpacity(FStyleColors::Foreground)
			];
	}
}

FText SZellvaneBrowser::GetAssetInfoLabel(const FString& DisplayKey)
{
	// An unknown key comes back as its own text instead of an empty label: "Approx Size" finds the
	// translated label, while the tag spelling "ApproxSize" matches no row and is returned
	// unchanged.
	const FAssetInfoRow* Row = AssetInfoRows().FindByPredicate([&DisplayKey](const FAssetInfoRow& Each) { return DisplayKey.Equals(Each.DisplayKey, ESearchCase::IgnoreCase); });
	return Row != nullptr ? Row->Label : FText::FromString(DisplayKey);
}

void SZellvaneBrowser::AddDetailsRegistryRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry)
{
	// Without an object path there is nothing to look up, and the column gets neither heading nor
	// placeholder.
	if (Entry.PrimaryObjectPath.IsEmpty())
	{
		return;
	}
	// This reads registry data and does not load the asset. The false lets assets that exist only
	// in memory be found too.
	const FAssetData Asset = ZellvaneSubsystem::GetAssetRegistry().GetAssetByObjectPath(FSoftObjectPath(Entry.PrimaryObjectPath), false, true);
	if (!Asset.IsValid())
	{
		// Only the next layout gets a placeholder row for an asset the registry does not know; the
		// classic one returns with nothing added.
		if (bNextLayout)
		{
			AddDetailsInfoRow(Column, LOCTEXT("SectionAssetInfoHeader", "Asset info"), LOCTEXT("NoAssetInfo", "-  (no registry info)"), FStyleColors::ForegroundHeader);
		}
		return;
	}
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 6.0f, 0.0f, 2.0f))[MakeClassicHeading(*this, LOCTEXT("SectionAssetInfoHeader", "资产信息"))];
	if (bNextLayout)
	{
		// Counts the long package name without the object suffix: /Game/Props/Chair gives 17.
		const int32 Length = Asset.PackageName.ToString().Len();
		AddPathLengthRow(Column, NSLOCTEXT("ZellvaneTile", "TileViewTooltipAssetPathLengthKey", "Asset Filepath Length"), Length, AssetPathLimit);
		AddPathLengthRow(Column, NSLOCTEXT("ZellvaneTile", "TileViewTooltipPathLengthForCookingKey", "Cooking Filepath Length"), Length, CookingPathLimit);
	}
	int32 Added = 0;
	// Rows appear in the order of the asset's own tag map, not in that of the table.
	for (const auto& Tag : Asset.TagsAndValues)
	{
		const FAssetInfoRow* Row = FindAssetInfoRow(Tag.Key.ToString());
		const FString Value = Tag.Value.AsString();
		// A known tag with an empty value is neither shown nor counted, so an asset with only such
		// tags still reaches the placeholder below.
		if (Row != nullptr && !Value.IsEmpty())
		{
			AddDetailsInfoRow(Column, GetAssetInfoLabel(Row->DisplayKey), FText::FromString(Value), FStyleColors::Foreground);
			++Added;
		}
	}
	// The next layout needs no placeholder here, since its two path length rows already fill the
	// section.
	if (Added == 0 && !bNextLayout)
	{
		Column->AddSlot().AutoHeight()
			[
				SNew(STextBlock).Text(LOCTEXT("NoAssetInfo", "—（没有注册表信息）")).Font(FAppStyle::GetFontStyle("NormalFont")).ColorAndOpacity(FSlateColor::UseSubduedForeground())
			];
	}
}

void SZellvaneBrowser::AddPathLengthRow(const TSharedRef<SVerticalBox>& Column, const FText& Label, int32 Length, int32 Limit)
{
	// A length equal to the limit still passes: 140 / 140 keeps the normal colour, 141 / 140 turns
	// orange.
	const FSlateColor Color = Length > Limit ? FSlateColor(PathTooLongColor) : FStyleColors::Foreground;
	AddDetailsInfoRow(Column, Label, FText::FromString(FString::Printf(TEXT("%d / %d"), Length, Limit)), Color);
}

void SZellvaneBrowser::AddDetailsIntegrityRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry)
{
	TArray<FString> MissingFiles;
	// Checked once per build: files that vanish or return later change the text only when the
	// column is built again.
	const int32 Missing = FZellvaneManager::Get().VerifyEntryFiles(Entry, MissingFiles);
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 6.0f, 0.0f, 2.0f))[MakeClassicHeading(*this, LOCTEXT("SectionIntegrityHeader", "完整性"))];
	// Text, colour and tooltip all hang on this flag, so they cannot disagree. With two files
	// missing, the text carries the number 2 and the tooltip lists MissingFiles, one per line.
	const bool bComplete = Missing == 0;
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
		[
			SNew(STextBlock)
				.Text(bComplete ? LOCTEXT("IntegrityComplete", "完整性：完整") : FText::Format(LOCTEXT("IntegrityMissingFmt", "完整性：缺失 {0} 个文件"), FText::AsNumber(Missing)))
				.Font(FAppStyle::GetFontStyle("NormalFont"))
				.ColorAndOpacity(bComplete ? FStyleColors::ForegroundHeader : FSlateColor(MissingFilesColor))
				.ToolTipText(bComplete ? LOCTEXT("IntegrityCompleteTip", "entry.json 里列出的文件全部都在") : FText::FromString(FString::Join(MissingFiles, TEXT("\n"))))
				.Tag(TEXT("Zellvane.DetailsIntegrity"))
		];
}

// The entry is read only while building, for the count in the caption; the button does not keep
// the reference.
TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsFileListRow(const FZellvaneEntry& Entry)
{
	return SNew(SScrollBox)
		+ SScrollBox::Slot()
		[
			SNew(SButton).ContentPadding(FMargin(8.0f, 3.0f)).ToolTipText(LOCTEXT("ViewFileListTip", "在弹窗里查看完整文件列表"))
				.OnClicked(this, &SZellvaneBrowser::ShowFileListPopup).Tag(TEXT("Zellvane.FileListButton"))
			[
				SNew(STextBlock).Text(FText::Format(LOCTEXT("ViewFileListButton", "查看文件列表（{0}）"), FText::AsNumber(Entry.Files.Num()))).Font(FAppStyle::GetFontStyle("NormalFont"))
			]
		];
}

FReply SZellvaneBrowser::ShowFileListPopup()
{
	// Resolved at click time, with the same preference as GetDetailsTagTarget: the notes entry
	// first, then the focused one.
	const FZellvaneEntryPtr Entry = NotesEntry.IsValid() ? NotesEntry : FocusedEntry;
	if (!Entry.IsValid())
	{
		return FReply::Handled();
	}
	TArray<FString> Lines;
	Lines.Add(Entry->DisplayName);
	Lines.Add(FText::Format(LOCTEXT("FileListSizeFmt", "(共 {0} 个文件, {1})"), FText::AsNumber(Entry->Files.Num()),
		FText::FromString(ZellvanePaths::FormatFileSize(Entry->TotalSizeBytes))).ToString());
	Lines.Add(FString());
	for (const FZellvaneFileRecord& File : Entry->Files)
	{
		Lines.Add(FString::Printf(TEXT("%s   (%s)"), *File.RelativePath, *ZellvanePaths::FormatFileSize(File.SizeBytes)));
	}
	// The whole list travels as one text, so an entry without files still opens the box, with just
	// its name and totals. OK is the only answer, so the result is dropped.
	ZellvaneModalWait::Ask(EAppMsgType::Ok, FText::FromString(FString::Join(Lines, TEXT("\n"))));
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
