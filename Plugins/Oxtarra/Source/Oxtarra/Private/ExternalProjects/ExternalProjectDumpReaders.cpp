#include "ExternalProjectSource.h"

#include "OxtarraExternalProject.h"
#include "ZellvaneLog.h"

#include "HAL/FileManager.h"
#include "Misc/CString.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	struct FLineSpan
	{
		int32 Start = 0;
		int32 Len = 0;
	};

	// Lines end at CR LF, LF or CR, and a final line end starts no further line, as the engine's line loader
	// splits them. Only the spans are found here, so a caller can look at the first and the last line before
	// it pays for copying any of them.
	TArray<FLineSpan> FindLines(const FString& Text)
	{
		TArray<FLineSpan> Lines;
		const TCHAR* Chars = *Text;
		const int32 Len = Text.Len();
		int32 Start = 0;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const TCHAR C = Chars[Index];
			if (C == TEXT('\r') || C == TEXT('\n'))
			{
				Lines.Add({Start, Index - Start});
				if (C == TEXT('\r') && Index + 1 < Len && Chars[Index + 1] == TEXT('\n'))
				{
					++Index;
				}
				Start = Index + 1;
			}
		}
		if (Start < Len)
		{
			Lines.Add({Start, Len - Start});
		}
		return Lines;
	}

	FString LineAt(const FString& Text, const FLineSpan& Span)
	{
		return Text.Mid(Span.Start, Span.Len);
	}

	bool StartsWithDone(const FString& Text, const FLineSpan& Span)
	{
		return Span.Len >= 4 && FCString::Strnicmp(*Text + Span.Start, TEXT("DONE"), 4) == 0;
	}

	FString AfterLast(const FString& Text, TCHAR Separator)
	{
		int32 Found = INDEX_NONE;
		return Text.FindLastChar(Separator, Found) ? Text.Mid(Found + 1) : FString();
	}

	// One asset line of four or more fields. The strict reader falls back to the package name for an object
	// path that ends in a point; the lenient one keeps the name empty.
	FExternalAssetItemPtr MakeItem(const TArray<FString>& Fields, bool bPackageNameFallback)
	{
		FExternalAssetItemPtr Item = MakeShared<FExternalAssetItem>();
		Item->ClassPath = Fields[0];
		Item->PackageName = Fields[1];
		Item->ObjectPath = Fields[2];
		Item->SizeBytes = FCString::Atoi64(*Fields[3]);
		int32 Point = INDEX_NONE;
		Item->AssetName = Item->ObjectPath.FindLastChar(TEXT('.'), Point) ? Item->ObjectPath.Mid(Point + 1) : AfterLast(Item->PackageName, TEXT('/'));
		Item->ClassName = Item->ClassPath.FindLastChar(TEXT('.'), Point) ? Item->ClassPath.Mid(Point + 1) : Item->ClassPath;
		if (bPackageNameFallback && Item->AssetName.IsEmpty())
		{
			Item->AssetName = Item->PackageName;
		}
		Item->SearchText = (Item->AssetName + TEXT(" ") + Item->ClassName + TEXT(" ") + Item->PackageName).ToLower();
		return Item;
	}

	bool IsProjectLine(const TArray<FString>& Fields)
	{
		return Fields.Num() >= 3 && Fields[0].Equals(TEXT("PROJECT"), ESearchCase::IgnoreCase);
	}
}

namespace OxtarraExternalProjectUI
{
	int32 ParseExternalProjectDump(const FString& DumpPath, TArray<FExternalAssetItemPtr>& OutItems, FString& OutProjectName, FString& OutError)
	{
		OutItems.Reset();
		FString Text;
		// Polled while the child writes: a dump that is not there yet costs one existence test.
		if (!IFileManager::Get().FileExists(*DumpPath) || !FFileHelper::LoadFileToString(Text, *DumpPath))
		{
			return DumpNotReady;
		}
		const TArray<FLineSpan> Lines = FindLines(Text);
		if (Lines.IsEmpty())
		{
			return DumpNotReady;
		}
		const TArray<FString> First = OxtarraExternalProject::SplitTabFields(LineAt(Text, Lines[0]));
		if (!IsProjectLine(First))
		{
			OutError = NSLOCTEXT("OxtarraExternalProject", "ExtDumpMalformed", "后台给出的清单格式不对(首行不是 PROJECT)").ToString();
			return DumpMalformed;
		}
		OutProjectName = First[1];
		if (!StartsWithDone(Text, Lines.Last()))
		{
			return DumpNotReady;
		}
		OutItems.Reserve(Lines.Num());
		for (int32 Index = 1; Index < Lines.Num(); ++Index)
		{
			if (Lines[Index].Len == 0 || StartsWithDone(Text, Lines[Index]))
			{
				continue;
			}
			const TArray<FString> Fields = OxtarraExternalProject::SplitTabFields(LineAt(Text, Lines[Index]));
			if (Fields.Num() >= 4)
			{
				OutItems.Add(MakeItem(Fields, true));
			}
		}
		OutItems.Sort([](const FExternalAssetItemPtr& A, const FExternalAssetItemPtr& B) { return A->AssetName.Compare(B->AssetName, ESearchCase::IgnoreCase) < 0; });
		return DumpRead;
	}
}

namespace ZellvaneCommands
{
	FExternalProjectSourcePtr LoadDumpIntoSources(const FString& DumpPath)
	{
		TArray<FString> Lines;
		if (!FFileHelper::LoadFileToStringArray(Lines, *DumpPath) || Lines.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("ExtProjLoadDump: 读不到 %s"), *DumpPath);
			return nullptr;
		}
		FString Name = FPaths::GetBaseFilename(DumpPath);
		FString ProjectPath;
		const TArray<FString> First = OxtarraExternalProject::SplitTabFields(Lines[0]);
		if (IsProjectLine(First))
		{
			Name = First[1];
			ProjectPath = First[2];
		}
		TArray<FExternalAssetItemPtr> Items;
		int32 Skipped = 0;
		for (int32 Index = 1; Index < Lines.Num(); ++Index)
		{
			const TArray<FString> Fields = OxtarraExternalProject::SplitTabFields(Lines[Index]);
			if (Fields.Num() >= 4 && !Fields[0].Equals(TEXT("DONE"), ESearchCase::IgnoreCase))
			{
				Items.Add(MakeItem(Fields, false));
			}
			else
			{
				++Skipped;
			}
		}
		const int32 ItemCount = Items.Num();
		FExternalProjectSources::Get().AddOrReplace(Name, ProjectPath, MoveTemp(Items));
		const FExternalProjectSourcePtr Source = FExternalProjectSources::Get().FindByProjectPath(ProjectPath);
		UE_LOG(LogOxtarra, Display, TEXT("ExtProjLoadDump: \"%s\" -> %d asset(s) (%d 行跳过), 文件夹树根 %d 个"), *Name, ItemCount, Skipped,
			Source.IsValid() ? Source->FolderRoots.Num() : 0);
		return Source;
	}
}
