/*
 * Prepares a tile's state from its library entry and answers what the card asks while it is laid
 * out and painted. Construct copies the arguments, asks the manager about availability and files,
 * looks up the project's own asset, and calls BuildParts last, once that state is set. The getters
 * work from the entry, size, selection and hover at the time of the call. Class text and type
 * colour come from static maps shared between tiles, and the in-project flag follows the manager's
 * availability revision.
 */
#include "SZellvaneTile.h"

#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetToolsModule.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "IAssetTools.h"
#include "IAssetTypeActions.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Styling/CoreStyle.h"
#include "Styling/StyleColors.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneTile"

namespace
{
	const FLinearColor TileGreyTypeColor(0.35f, 0.35f, 0.35f, 1.0f);

	bool IsValidRecord(const FAssetData& Data)
	{
		// A default-made FAssetData has None for both names, so an empty record fails here.
		// Whether the asset is loaded plays no part.
		return !Data.PackageName.IsNone() && !Data.AssetName.IsNone();
	}

	// In-memory assets included, filtered assets skipped. Every tile made while the wall scrolls asks this of its
	// entry, so the look-up adds no names (see FindAssetByObjectPathIfNamed).
	FAssetData FindRecordByObjectPath(const FString& ObjectPath)
	{
		return ZellvaneSubsystem::FindAssetByObjectPathIfNamed(ObjectPath, false, true);
	}

	// Class text and type colour per class string, kept until the module unloads; keys ignore case.
	TMap<FString, FText>& ClassTextCache()
	{
		static TMap<FString, FText> Cache;
		return Cache;
	}

	TMap<FString, FLinearColor>& TypeColorCache()
	{
		static TMap<FString, FLinearColor> Cache;
		return Cache;
	}

	// A string with a dot is first searched for in memory as a full object path. If that gives
	// nothing, the string is tried as a short name, loading if need be: "StaticMesh" becomes
	// "/Script/Engine.StaticMesh", then "/Script/CoreUObject.StaticMesh". Null leaves the caller
	// with its grey.
	UClass* ResolveTypeColorClass(const FString& ClassName)
	{
		UClass* Class = nullptr;
		if (ClassName.Contains(TEXT(".")))
		{
			Class = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *ClassName));
		}
		if (!Class)
		{
			Class = Cast<UClass>(StaticLoadObject(UClass::StaticClass(), nullptr, *(TEXT("/Script/Engine.") + ClassName)));
		}
		if (!Class)
		{
			Class = Cast<UClass>(StaticLoadObject(UClass::StaticClass(), nullptr, *(TEXT("/Script/CoreUObject.") + ClassName)));
		}
		return Class;
	}

	// The type colour the asset type actions give the class; only while the asset tools are already loaded.
	bool FindActionsTypeColor(const UClass* Class, FLinearColor& OutColor)
	{
		if (!FModuleManager::Get().IsModuleLoaded(TEXT("AssetTools")))
		{
			return false;
		}
		const TSharedPtr<IAssetTypeActions> Actions = FAssetToolsModule::GetModule().GetAssetTypeActionsForClass(Class).Pin();
		if (!Actions.IsValid())
		{
			return false;
		}
		const FColor Color = Actions->GetTypeColor();
		// The 8-bit colour is sRGB and FLinearColor is linear, so the table converts the channels:
		// 255 becomes 1.0, but 128 only about 0.22. Alpha carries no gamma and is just scaled. The
		// early returns leave OutColor as the caller set it.
		OutColor = FLinearColor(FLinearColor::sRGBToLinearTable[Color.R], FLinearColor::sRGBToLinearTable[Color.G],
			FLinearColor::sRGBToLinearTable[Color.B], Color.A / 255.0f);
		return true;
	}
}

SZellvaneTile::~SZellvaneTile()
{
	ParkThumbnailWidget(ThumbnailKey, ThumbnailWidget);
	// A panel refresh during a drag takes the tile away before the drop could; its ghost must not stay in the level.
	DestroyDragGhost();
}

void SZellvaneTile::Construct(const FArguments& InArgs)
{
	Entry = InArgs._Entry;
	Manager = InArgs._Manager;
	OnDoubleClicked = InArgs._OnDoubleClicked;
	OnClicked = InArgs._OnClicked;
	OnSelectAll = InArgs._OnSelectAll;
	// The size getters call Get() without asking whether the attribute is set, so an unset one
	// gets a value here. IsSelected needs none, as IsSelectedNow checks IsSet itself.
	ThumbnailSize = InArgs._ThumbnailSize.IsSet() ? InArgs._ThumbnailSize : TAttribute<float>(128.0f);
	IsSelected = InArgs._IsSelected;
	SelectedCount = InArgs._SelectedCount.IsSet() ? InArgs._SelectedCount : TAttribute<int32>(1);

	if (Entry.IsValid() && Manager)
	{
		bInProject = Manager->IsEntryAvailableInProject(*Entry);
		ProjectThumbnailStamp = Manager->GetAvailabilityRevision();
		FindProjectAssetData();
		if (IsValidRecord(ProjectAssetData))
		{
			SetUpProjectThumbnail();
		}
		// An answer the manager already has is taken at once; else the entry's files are looked at after the card is
		// first shown (CheckFilesOnce), a few cards per frame.
		int32 KnownMissing = 0;
		bFilesChecked = Manager->FindMissingFileCountCached(*Entry, KnownMissing);
		// Without a known answer bFilesChecked is false, and ShowsMissingMark then hides the mark
		// whatever this flag holds.
		bHasMissingFiles = KnownMissing > 0;
		// Starts as true so that an entry that names no thumbnail file counts as having none; only
		// a file found on disk clears it.
		bThumbnailFileMissing = true;
		if (!Entry->ThumbnailFile.IsEmpty())
		{
			bThumbnailFileMissing = !IFileManager::Get().FileExists(*FPaths::Combine(Manager->GetLibraryRoot(), Entry->ThumbnailFile));
		}
	}
	ComputeHasProjectCopy();
	if (Entry.IsValid())
	{
		UE_LOG(LogOxtarra, Verbose, TEXT("tile \"%s\": thumbnail source = %s"), *Entry->DisplayName,
			bHasProjectCopy ? TEXT("PROJECT COPY") : TEXT("LIBRARY PNG / external asset"));
	}
	BuildParts();
}

// The caller must have a valid Entry. The exact object path goes first; when it is empty or finds
// nothing, the first usable record of the entry's package is taken, whatever its asset name.
void SZellvaneTile::FindProjectAssetData()
{
	if (!Entry->PrimaryObjectPath.IsEmpty())
	{
		ProjectAssetData = FindRecordByObjectPath(Entry->PrimaryObjectPath);
	}
	if (IsValidRecord(ProjectAssetData) || Entry->PrimaryPackage.IsEmpty())
	{
		return;
	}
	TArray<FAssetData> Records;
	ZellvaneSubsystem::FindAssetsByPackageNameIfNamed(Entry->PrimaryPackage, Records, false, true);
	const FAssetData* Found = Records.FindByPredicate([](const FAssetData& Data) { return IsValidRecord(Data); });
	ProjectAssetData = Found ? *Found : FAssetData();
}

void SZellvaneTile::ComputeHasProjectCopy()
{
	bHasProjectCopy = false;
	// Packages outside /Game/ never count as a project copy: an entry for
	// "/Engine/BasicShapes/Cube" keeps false even when that asset can be found.
	if (!Entry.IsValid() || !Entry->PrimaryPackage.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
	{
		return;
	}
	// The asset where it was saved from, else the copy an import placed in the entry's project copy folder (by
	// full object path: a bare package path names no asset and is never found).
	bHasProjectCopy = IsValidRecord(FindRecordByObjectPath(Entry->PrimaryObjectPath));
	for (const FString& CopyPath : ZellvaneThumbnails::ProjectCopyObjectPaths(*Entry))
	{
		// The flag is tested first, so after one hit the remaining paths cost no look-up.
		bHasProjectCopy = bHasProjectCopy || IsValidRecord(FindRecordByObjectPath(CopyPath));
	}
}

FReply SZellvaneTile::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// Shift and Control presses belong to the tile view's own multi-selection.
	if (MouseEvent.IsShiftDown() || MouseEvent.IsControlDown() || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	UE_LOG(LogOxtarra, Verbose, TEXT("Zellvane tile: LMB down on \"%s\" - drag detection armed"), Entry.IsValid() ? *Entry->DisplayName : TEXT("?"));
	OnClicked.ExecuteIfBound();
	// A handled press does not bubble to the parent widgets, so OnClicked is how the owner hears
	// of it. Slate calls OnDragDetected once the pointer has moved far enough with the button
	// held, and the focus is what brings Delete and Ctrl+A to OnKeyDown.
	return FReply::Handled().DetectDrag(SharedThis(this), EKeys::LeftMouseButton).SetUserFocus(SharedThis(this), EFocusCause::Mouse);
}

// The stored flag is good while its stamp equals the manager's revision and nothing is marked
// dirty. With stamp -1 and revision 3 the manager is asked; the next call at 3 returns the flag.
// While the manager stays dirty, each call asks again.
bool SZellvaneTile::IsInProjectCached()
{
	if (!Manager)
	{
		return bInProject;
	}
	const int32 Revision = Manager->GetAvailabilityRevision();
	if (Revision == InProjectStamp && !Manager->IsAvailabilityDirty())
	{
		return bInProject;
	}
	// Uses the revision read before the question: should answering it move the revision, the stamp
	// is already out of date and the next call asks again.
	InProjectStamp = Revision;
	bInProject = Entry.IsValid() && Manager->IsEntryAvailableInProject(*Entry);
	return bInProject;
}

FLinearColor SZellvaneTile::GetTypeColor() const
{
	return Entry.IsValid() ? ComputeTypeColor(Entry->PrimaryClass) : TileGreyTypeColor;
}

// Grey is stored for a failed look-up too, so the searches and loads in ResolveTypeColorClass run
// once per class string, not each time a tile is painted.
FLinearColor SZellvaneTile::ComputeTypeColor(const FString& ClassName)
{
	if (const FLinearColor* Cached = TypeColorCache().Find(ClassName))
	{
		return *Cached;
	}
	FLinearColor Color = TileGreyTypeColor;
	bool bFoundClass = false;
	bool bFoundActions = false;
	if (!ClassName.IsEmpty())
	{
		if (const UClass* Class = ResolveTypeColorClass(ClassName))
		{
			bFoundClass = true;
			bFoundActions = FindActionsTypeColor(Class, Color);
		}
	}
	UE_LOG(LogOxtarra, Verbose, TEXT("[typecolor] class=\"%s\" foundClass=%d foundActions=%d color=(%.2f,%.2f,%.2f)"), *ClassName,
		bFoundClass ? 1 : 0, bFoundActions ? 1 : 0, Color.R, Color.G, Color.B);
	TypeColorCache().Add(ClassName, Color);
	return Color;
}

FText SZellvaneTile::GetClassText(const FZellvaneEntryPtr& InEntry)
{
	if (!InEntry.IsValid())
	{
		return FText::GetEmpty();
	}
	const FString& ClassName = InEntry->PrimaryClass;
	if (const FText* Cached = ClassTextCache().Find(ClassName))
	{
		return *Cached;
	}
	// Searches memory only, so showing a tile loads no class; one that is not found shows its raw
	// string, and an empty string shows "Asset". ExactClass accepts only objects whose own class
	// is UClass, which leaves out Blueprint generated classes.
	const UClass* Class = ClassName.IsEmpty() ? nullptr
		: Cast<UClass>(StaticFindFirstObject(UClass::StaticClass(), *ClassName, EFindFirstObjectOptions::ExactClass));
	const FText Text = Class ? Class->GetDisplayNameText() : FText::FromString(ClassName.IsEmpty() ? FString(TEXT("Asset")) : ClassName);
	ClassTextCache().Add(ClassName, Text);
	return Text;
}

const FSlateBrush* SZellvaneTile::GetThumbnailAreaBrush() const
{
	return FZellvaneStyle::GetBrush("Zellvane.CBTile.ThumbnailAreaBackground");
}

FOptionalSize SZellvaneTile::GetThumbnailSize() const
{
	return FOptionalSize(ThumbnailSize.Get());
}

FOptionalSize SZellvaneTile::GetTypeIconBoxSize() const
{
	return FOptionalSize(FMath::Max(0.9f * ThumbnailSize.Get(), 8.0f));
}

EVisibility SZellvaneTile::GetNameAreaVisibility() const
{
	return ThumbnailSize.Get() >= 48.0f ? EVisibility::Visible : EVisibility::Collapsed;
}

const FSlateBrush* SZellvaneTile::GetContentBrush() const
{
	const bool bSelected = IsSelectedNow();
	const bool bHovered = IsHovered();
	// The combined state has to be tested first, or the plain selected branch below would take it.
	if (bSelected && bHovered)
	{
		return FZellvaneStyle::GetBrush("Zellvane.CBTile.ContentSelectedHover");
	}
	if (bSelected)
	{
		return FZellvaneStyle::GetBrush("Zellvane.CBTile.ContentSelected");
	}
	return FZellvaneStyle::GetBrush(bHovered ? "Zellvane.CBTile.ContentHover" : "Zellvane.CBTile.Content");
}

// Sizes from 85 up get the full font and those from 50 to just under 85 the small one. The very
// small font shows only from 48 to just under 50, because GetNameAreaVisibility collapses the name
// below 48.
FName SZellvaneTile::GetNameFontName() const
{
	const float Size = ThumbnailSize.Get();
	if (Size >= 85.0f)
	{
		return "Zellvane.CBTile.NameFont";
	}
	return Size >= 50.0f ? FName("Zellvane.CBTile.NameFontSmall") : FName("Zellvane.CBTile.NameFontVerySmall");
}

FSlateFontInfo SZellvaneTile::GetNameFont() const
{
	return FZellvaneStyle::GetFontStyle(GetNameFontName());
}

FSlateFontInfo SZellvaneTile::GetClassLineFont() const
{
	return FZellvaneStyle::GetFontStyle("Zellvane.CBTile.NameFontSmall");
}

FSlateColor SZellvaneTile::GetClassLineColor() const
{
	return IsSelectedNow() || IsHovered() ? FStyleColors::White : FSlateColor::UseSubduedForeground();
}

FSlateColor SZellvaneTile::GetNameColor() const
{
	return FStyleColors::White;
}

FText SZellvaneTile::GetNameText() const
{
	return Entry.IsValid() ? FText::FromString(Entry->DisplayName) : FText::GetEmpty();
}

EVisibility SZellvaneTile::GetFavoriteVisibility() const
{
	return Entry.IsValid() && Entry->bFavorite ? EVisibility::Visible : EVisibility::Collapsed;
}

EVisibility SZellvaneTile::GetInProjectDotVisibility() const
{
	// The flag is a cache of the manager's answer: refreshing it is no change the caller could see.
	return Entry.IsValid() && const_cast<SZellvaneTile*>(this)->IsInProjectCached() ? EVisibility::Visible : EVisibility::Collapsed;
}

const FSlateBrush* SZellvaneTile::GetInProjectDotBrush() const
{
	return ZellvaneThumbnails::GetNotInProjectBadgeBrush();
}

EVisibility SZellvaneTile::GetMissingFilesVisibility() const
{
	// Asked directly, the answer is worked out now; the card's paint draws the mark only once it is known.
	const_cast<SZellvaneTile*>(this)->CheckFilesOnce();
	return bHasMissingFiles ? EVisibility::Visible : EVisibility::Collapsed;
}

const FSlateBrush* SZellvaneTile::GetTileBrush() const
{
	return FZellvaneStyle::GetBrush(IsHovered() ? "Zellvane.TileSelected" : "Zellvane.TileNormal");
}

// Selection wins over hover here; unlike GetContentBrush there is no brush for both together.
const FSlateBrush* SZellvaneTile::GetBorderBrush() const
{
	if (IsSelectedNow())
	{
		return FZellvaneStyle::GetBrush("Zellvane.CBTile.BorderSelected");
	}
	return FZellvaneStyle::GetBrush(IsHovered() ? "Zellvane.CBTile.BorderHover" : "Zellvane.CBTile.Border");
}

FSlateColor SZellvaneTile::GetRecessedColor() const
{
	return FStyleColors::Recessed;
}

#undef LOCTEXT_NAMESPACE
