// The tile's other descriptions of its entry: a body in the manner of the engine's asset browser (with the
// project copy's registry facts), the same facts as one plain string, and display names of registry tags.
#include "SZellvaneTile.h"

#include "SZellvaneTileToolTip.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneTile"

namespace
{
	// The order here is the order of the rows in the tooltip. The list spans several asset types,
	// and a tag that a record lacks simply gives no row.
	const TCHAR* const RegistryTooltipTags[] = {TEXT("Triangles"), TEXT("Vertices"), TEXT("Materials"), TEXT("ApproxSize"), TEXT("LODs"),
		TEXT("NaniteEnabled"), TEXT("CollisionComplexity"), TEXT("CollidingPrimitives"), TEXT("UVChannels"), TEXT("Dimensions"), TEXT("Format"),
		TEXT("HasAlphaChannel"), TEXT("Skeleton"), TEXT("NumberOfFrames"), TEXT("SourceFrameRate"), TEXT("PhysicsAsset")};

	// Looks for the project's copy under the entry's own object path first. The result may be an
	// invalid record, so callers must test IsValid before they read it.
	FAssetData FindProjectCopyRecord(const FZellvaneEntry& Entry)
	{
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		FAssetData Record = Registry.GetAssetByObjectPath(FSoftObjectPath(Entry.PrimaryObjectPath));
		// The prefix test guards the chop below, which drops the six characters of "/Game/":
		// "/Game/Props/Chair" leaves "Props/Chair".
		if (!Record.IsValid() && Entry.PrimaryPackage.StartsWith(TEXT("/Game/")))
		{
			Record = Registry.GetAssetByObjectPath(FSoftObjectPath(FString::Printf(TEXT("/Game/Oxtarra/%s/%s"),
				*ZellvanePaths::SanitizePathSegment(Entry.DisplayName), *Entry.PrimaryPackage.RightChop(6))));
		}
		return Record;
	}

	// "{0} / {1}": the length against its limit, highlighted above it.
	void AddPathLengthRow(const TSharedRef<SVerticalBox>& InfoBox, const FText& Key, int32 Length, int32 Limit)
	{
		// The limit itself still counts as within bounds: 140 / 140 is drawn normally, 141 / 140
		// is highlighted.
		SZellvaneTileToolTip::MakeInfoRow(InfoBox, Key, FText::Format(LOCTEXT("PathLengthFmt", "{0} / {1}"), FText::AsNumber(Length),
			FText::AsNumber(Limit)), Length > Limit);
	}

	void AddRegistryRows(const TSharedRef<SVerticalBox>& InfoBox, const FAssetData& Record)
	{
		const FString Path = Record.GetObjectPathString();
		SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TileViewTooltipPath", "源工程路径"), FText::FromString(Path), false);
		// Both length rows count the characters of the same object path and differ only in the
		// limit. "/Game/Props/Chair.Chair" has 23, which gives 23 / 140 and 23 / 260.
		AddPathLengthRow(InfoBox, LOCTEXT("TileViewTooltipAssetPathLengthKey", "资产文件路径长度"), Path.Len(), 140);
		AddPathLengthRow(InfoBox, LOCTEXT("TileViewTooltipPathLengthForCookingKey", "烘焙文件路径长度"), Path.Len(), 260);
		for (const TCHAR* Tag : RegistryTooltipTags)
		{
			FString Value;
			// GetTagValue returns false for a tag the record does not carry, which is what filters
			// the mixed list down to the tags of this asset.
			if (Record.GetTagValue(FName(Tag), Value))
			{
				SZellvaneTileToolTip::MakeInfoRow(InfoBox, SZellvaneTile::GetTagDisplayName(FName(Tag)), FText::FromString(Value), false);
			}
		}
	}
}

// Puts the registry facts of the project copy first and the library's own facts after them. Unlike
// BuildTooltipContent, it takes its brushes and name font from the module style alone, so its look
// does not follow the application style.
TSharedRef<SWidget> SZellvaneTile::BuildRegistryTooltip()
{
	if (!Entry.IsValid())
	{
		return SNew(STextBlock).Text(FText::GetEmpty());
	}
	const FZellvaneEntry& Shown = *Entry;
	const TSharedRef<SVerticalBox> InfoBox = SNew(SVerticalBox);
	// The registry is asked on each call and nothing is cached, so the rows follow the registry's
	// state at that moment.
	const FAssetData Record = FindProjectCopyRecord(Shown);
	if (Record.IsValid())
	{
		AddRegistryRows(InfoBox, Record);
	}
	else
	{
		// One placeholder row stands in for the whole registry block when no record was found.
		SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("SectionAssetInfoHeader", "Asset info"), LOCTEXT("NoAssetInfo", "-  (no registry info)"), false);
	}
	// An empty category gets a label of its own here, whereas BuildTooltipContent shows the field
	// as it is.
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipCategoryKey", "分类"),
		Shown.Category.IsEmpty() ? LOCTEXT("Uncategorized", "未分类") : FText::FromString(Shown.Category), false);
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("FieldFiles", "Files"), FText::FromString(FString::Printf(TEXT("%d (%s)"), Shown.Files.Num(),
		*ZellvanePaths::FormatFileSize(Shown.TotalSizeBytes))), false);
	// This comes from the tile's own flag and not from the record looked up above, so a missing
	// record does not by itself turn it to False.
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipInProjectKey", "已在本工程"), FText::FromString(bInProject ? TEXT("True") : TEXT("False")), false);
	if (Manager)
	{
		SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipInLibraryKey", "库内位置"), FText::FromString(Manager->GetEntryFolder(Shown)), false);
	}
	// The row is added even without tags; joining an empty list gives an empty value.
	SZellvaneTileToolTip::MakeInfoRow(InfoBox, LOCTEXT("TipTagsKey", "标签"), FText::FromString(FString::Join(Shown.Tags, TEXT(", "))), false);
	return SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.CBTile.TooltipNonContentBorder")).Padding(6.0f)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
			[
				SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.CBTile.TooltipContentBorder")).Padding(6.0f)
				[
					SNew(STextBlock).Text(FText::FromString(Shown.DisplayName)).Font(FZellvaneStyle::GetFontStyle("Zellvane.CBTile.TooltipNameFont"))
				]
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.CBTile.TooltipContentBorder")).Padding(6.0f)[InfoBox]
			]
		];
}

// Gives the entry's facts as one string, one fact per line, with a closing remark on the engine
// version where it applies. It reads only the entry, the manager and the running version, and does
// not ask the asset registry.
FString SZellvaneTile::BuildPlainTooltipText() const
{
	if (!Entry.IsValid())
	{
		return FString();
	}
	const FZellvaneEntry& Shown = *Entry;
	FString Text = Shown.DisplayName;
	// Each added line brings its own leading line break, so the text never ends in a stray one,
	// and lines can be added or removed independently.
	Text += FString::Printf(TEXT("\nType: %s"), *GetClassText(Entry).ToString());
	Text += FString::Printf(TEXT("\nCategory: %s"), *Shown.Category);
	Text += FString::Printf(TEXT("\nTags: %s"), *FString::Join(Shown.Tags, TEXT(", ")));
	// Without a manager the label stays and its value is blank, unlike the widget versions, which
	// drop the row.
	Text += FString::Printf(TEXT("\nIn library / 库内位置: %s"), Manager ? *Manager->GetEntryFolder(Shown) : TEXT(""));
	Text += FString::Printf(TEXT("\nOriginal package in the source project / 源工程包路径: %s"), *Shown.PrimaryPackage);
	Text += FString::Printf(TEXT("\nFiles: %d (%s)"), Shown.Files.Num(), *ZellvanePaths::FormatFileSize(Shown.TotalSizeBytes));
	Text += FString::Printf(TEXT("\nSource project: %s"), *Shown.SourceProjectName);
	Text += FString::Printf(TEXT("\nSource engine: %s"), *Shown.EngineVersion);
	const FString Running = ZellvanePaths::GetEngineVersionString();
	// The newer case is tested first, so the branch after it can take a differing version as an
	// older one. It compares the first three characters: an entry from 5.3.2 gets the note in
	// 5.4.0 ("5.3" against "5.4") but not in 5.3.0. A version shorter than three characters, an
	// empty one included, gets no note.
	if (ZellvanePaths::IsEntryFromNewerEngine(Shown.EngineVersion))
	{
		Text += FString::Printf(TEXT("\n\nWarning: this asset was saved with %s, which is **newer** than this engine (%s) - it cannot be imported."),
			*Shown.EngineVersion, *Running);
	}
	else if (Shown.EngineVersion.Len() >= 3 && Running.Len() >= 3 && !Shown.EngineVersion.Left(3).Equals(Running.Left(3), ESearchCase::CaseSensitive))
	{
		Text += FString::Printf(TEXT("\n\nNote: saved with an older engine (%s); it will be upgraded automatically when imported."), *Shown.EngineVersion);
	}
	Text += TEXT("\n\nDouble-click = import into the project; drag = import and drop into the viewport; right-click = more actions");
	return Text;
}

// Turns a registry tag into its label for a tooltip row. It is static and needs no tile, which
// lets the row helper above call it.
FText SZellvaneTile::GetTagDisplayName(const FName& TagName)
{
	// The table is built once, on the first call, and shared by all later ones. It holds FText
	// rather than plain strings so that the labels stay localizable.
	static const TMap<FString, FText> Names = []()
	{
		TMap<FString, FText> Table;
		Table.Add(TEXT("Path"), LOCTEXT("TagName_Path", "路径"));
		Table.Add(TEXT("DiskSize"), LOCTEXT("TagName_DiskSize", "磁盘空间"));
		Table.Add(TEXT("ApproxSize"), LOCTEXT("TagName_ApproxSize", "大概大小"));
		Table.Add(TEXT("CollisionComplexity"), LOCTEXT("TagName_CollisionComplexity", "碰撞复杂度"));
		Table.Add(TEXT("CollidingPrimitives"), LOCTEXT("TagName_CollidingPrimitives", "发生碰撞的部分"));
		Table.Add(TEXT("CollisionPrims"), LOCTEXT("TagName_CollisionPrims", "碰撞图元数"));
		Table.Add(TEXT("DefaultCollision"), LOCTEXT("TagName_DefaultCollision", "默认碰撞"));
		Table.Add(TEXT("LODGroup"), LOCTEXT("TagName_LODGroup", "LOD组"));
		Table.Add(TEXT("LODs"), LOCTEXT("TagName_LODs", "LOD 层级"));
		Table.Add(TEXT("Materials"), LOCTEXT("TagName_Materials", "材质数"));
		Table.Add(TEXT("Triangles"), LOCTEXT("TagName_Triangles", "三角面数"));
		Table.Add(TEXT("Vertices"), LOCTEXT("TagName_Vertices", "顶点数"));
		// Two tag names share one label here, as SourceFiles and SourceFile do below; the keys
		// must differ, the labels need not.
		Table.Add(TEXT("VertexCount"), LOCTEXT("TagName_VertexCount", "顶点数"));
		Table.Add(TEXT("UVChannels"), LOCTEXT("TagName_UVChannels", "UV 通道"));
		Table.Add(TEXT("SourceFiles"), LOCTEXT("TagName_SourceFiles", "源文件"));
		Table.Add(TEXT("SourceFile"), LOCTEXT("TagName_SourceFile", "源文件"));
		Table.Add(TEXT("NaniteEnabled"), LOCTEXT("TagName_NaniteEnabled", "纳米"));
		Table.Add(TEXT("HasVertexColors"), LOCTEXT("TagName_HasVertexColors", "顶点色"));
		Table.Add(TEXT("Compression"), LOCTEXT("TagName_Compression", "压缩"));
		Table.Add(TEXT("TextureGroup"), LOCTEXT("TagName_TextureGroup", "贴图组"));
		Table.Add(TEXT("ImportedSize"), LOCTEXT("TagName_ImportedSize", "导入尺寸"));
		Table.Add(TEXT("IsSkeletalMesh"), LOCTEXT("TagName_IsSkeletalMesh", "骨骼网格体"));
		return Table;
	}();
	const FText* Found = Names.Find(TagName.ToString());
	// A tag without an entry shows its raw name. Of the tags in RegistryTooltipTags this applies
	// to Dimensions and Skeleton, for example, so a new tag works before it has a label.
	return Found ? *Found : FText::FromName(TagName);
}

#undef LOCTEXT_NAMESPACE
