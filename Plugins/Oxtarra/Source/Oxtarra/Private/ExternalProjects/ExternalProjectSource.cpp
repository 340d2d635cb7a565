#include "ExternalProjectSource.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneUtils.h"

#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace
{
	using OxtarraExternalProjectUI::FExtProjFolderItem;
	using FFolderPtr = TSharedPtr<FExtProjFolderItem>;

	FFolderPtr MakeFolder(const FString& Path, const FString& Label)
	{
		FFolderPtr Folder = MakeShared<FExtProjFolderItem>();
		Folder->Path = Path;
		Folder->Label = Label;
		return Folder;
	}

	// Counts the item in the root and in every folder above its package, making the folders it needs.
	void AddToTree(const FString& PackageName, const FFolderPtr& Root, TMap<FString, FFolderPtr>& Lookup)
	{
		TArray<FString> Segments;
		PackageName.ParseIntoArray(Segments, TEXT("/"), true);
		if (Segments.Num() < 2 || !Segments[0].Equals(TEXT("Game"), ESearchCase::IgnoreCase))
		{
			return;
		}
		++Root->Count;
		FFolderPtr Parent = Root;
		FString Path = TEXT("/Game");
		for (int32 Index = 1; Index + 1 < Segments.Num(); ++Index)
		{
			Path += TEXT("/") + Segments[Index];
			FFolderPtr* Found = Lookup.Find(Path);
			FFolderPtr Node = Found ? *Found : FFolderPtr();
			if (!Node.IsValid())
			{
				Node = MakeFolder(Path, Segments[Index]);
				Lookup.Add(Path, Node);
				Parent->Children.Add(Node);
			}
			++Node->Count;
			Parent = Node;
		}
	}

	void SortChildren(FExtProjFolderItem& Folder)
	{
		Folder.Children.Sort([](const FFolderPtr& A, const FFolderPtr& B) { return A->Label.Compare(B->Label, ESearchCase::IgnoreCase) < 0; });
		for (const FFolderPtr& Child : Folder.Children)
		{
			SortChildren(*Child);
		}
	}

	FString FullPath(const FString& Path)
	{
		return FPaths::ConvertRelativePathToFull(Path);
	}
}

void FExternalProjectSource::BuildFolderTree()
{
	FolderRoots.Reset();
	const FFolderPtr Root = MakeFolder(TEXT("/Game"), TEXT("内容"));
	// Keyed by the full folder path; FString keys ignore case, so "/Game/Props" and "/Game/props" are one node.
	TMap<FString, FFolderPtr> Lookup;
	Lookup.Add(TEXT("/Game"), Root);
	for (const FExternalAssetItemPtr& Item : Items)
	{
		if (Item.IsValid())
		{
			AddToTree(Item->PackageName, Root, Lookup);
		}
	}
	SortChildren(*Root);
	if (Root->Children.Num() > 0 || Root->Count > 0)
	{
		FolderRoots.Add(Root);
	}
}

FExternalProjectSources& FExternalProjectSources::Get()
{
	static FExternalProjectSources Sources;
	return Sources;
}

void FExternalProjectSources::AddOrReplace(const FString& Name, const FString& ProjectPath, TArray<FExternalAssetItemPtr> Items)
{
	const FString Path = FullPath(ProjectPath);
	for (int32 Index = Projects.Num() - 1; Index >= 0; --Index)
	{
		if (Projects[Index].IsValid() && Projects[Index]->ProjectPath.Equals(Path, ESearchCase::IgnoreCase))
		{
			Projects.RemoveAt(Index);
		}
	}
	const FExternalProjectSourcePtr Source = MakeShared<FExternalProjectSource>();
	Source->Name = Name;
	Source->ProjectPath = Path;
	Source->EngineAssociation = ReadEngineAssociation(Path);
	Source->Items = MoveTemp(Items);
	Source->BuildFolderTree();
	Projects.Add(Source);
	UE_LOG(LogOxtarra, Display, TEXT("[extproj] 工程列表: %d 个（最新的 \"%s\"，%d 个资产）"), Projects.Num(), *Name, Source->Items.Num());
	OnChanged.Broadcast();
}

void FExternalProjectSources::Remove(const FString& ProjectPath)
{
	const FString Path = FullPath(ProjectPath);
	for (int32 Index = Projects.Num() - 1; Index >= 0; --Index)
	{
		if (Projects[Index].IsValid() && Projects[Index]->ProjectPath.Equals(Path, ESearchCase::IgnoreCase))
		{
			Projects.RemoveAt(Index);
			UE_LOG(LogOxtarra, Display, TEXT("[extproj] 关掉一个工程 -> 还剩 %d 个"), Projects.Num());
			OnChanged.Broadcast();
			return;
		}
	}
}

FExternalProjectSourcePtr FExternalProjectSources::FindByProjectPath(const FString& ProjectPath) const
{
	if (ProjectPath.IsEmpty())
	{
		return nullptr;
	}
	const FString Path = FullPath(ProjectPath);
	for (const FExternalProjectSourcePtr& Source : Projects)
	{
		if (Source.IsValid() && Source->ProjectPath.Equals(Path, ESearchCase::IgnoreCase))
		{
			return Source;
		}
	}
	return nullptr;
}

FString FExternalProjectSources::ReadEngineAssociation(const FString& ProjectFile)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *ProjectFile))
	{
		return FString();
	}
	TSharedPtr<FJsonObject> Json;
	const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
	FString Association;
	if (FJsonSerializer::Deserialize(Reader, Json) && Json.IsValid())
	{
		Json->TryGetStringField(TEXT("EngineAssociation"), Association);
	}
	return Association;
}

namespace OxtarraExternalProjectUI
{
	FText FormatProjectNameAndVersion(const FExternalProjectSource& Source)
	{
		const FString Version = ZellvanePaths::ShortEngineVersion(Source.EngineAssociation);
		if (Version.IsEmpty())
		{
			return FText::FromString(Source.Name);
		}
		return FText::Format(NSLOCTEXT("OxtarraExternalProject", "ExtProjNameVersionFmt", "{0}（{1}）"), FText::FromString(Source.Name),
			FText::FromString(Version));
	}
}

FExternalProjectThumbnailIndex& FExternalProjectThumbnailIndex::Get()
{
	static FExternalProjectThumbnailIndex Index;
	return Index;
}

bool FExternalProjectThumbnailIndex::AddMapping(const FString& ProjectPath, const FString& PackageName, const FString& PngPath)
{
	if (ProjectPath.IsEmpty() || PackageName.IsEmpty() || PngPath.IsEmpty())
	{
		return false;
	}
	TMap<FString, FString>& Packages = Mappings.FindOrAdd(ProjectPath);
	const FString* Existing = Packages.Find(PackageName);
	if (Existing && Existing->Equals(PngPath, ESearchCase::IgnoreCase))
	{
		return false;
	}
	Packages.Add(PackageName, PngPath);
	return true;
}

int32 FExternalProjectThumbnailIndex::CountMappings(const FString& ProjectPath) const
{
	const TMap<FString, FString>* Packages = Mappings.Find(ProjectPath);
	return Packages ? Packages->Num() : 0;
}

int32 FExternalProjectThumbnailIndex::CountUsableThumbnails(const FString& ProjectPath, int32 MaxCount) const
{
	const TMap<FString, FString>* Packages = Mappings.Find(ProjectPath);
	if (!Packages)
	{
		return 0;
	}
	FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
	int32 Asked = 0;
	int32 Usable = 0;
	for (const TPair<FString, FString>& Mapping : *Packages)
	{
		if (MaxCount > 0 && Asked >= MaxCount)
		{
			break;
		}
		++Asked;
		Usable += Cache.GetBrushForAbsoluteFile(Mapping.Value) ? 1 : 0;
	}
	return Usable;
}
