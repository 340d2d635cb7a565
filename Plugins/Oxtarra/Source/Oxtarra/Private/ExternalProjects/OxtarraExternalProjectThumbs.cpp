/*
 * Runs one thumbnail pass over a project listing and writes a map from package name to PNG path.
 * Pictures from the previous map are reused while their files exist; the others are rendered,
 * textures first without a limit, then the remaining assets within a time budget. One state object
 * carries the old map, the taken file names, the open writer and the counters through the pass.
 * Each map line is flushed as soon as its picture is ready, and a closing DONE line with the line
 * count marks a finished pass.
 */
#include "OxtarraExternalProject.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"

#include "Engine/Texture.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "TextureCompiler.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using namespace OxtarraExternalProject;

	// Assets without a reusable picture share this much time once the textures are done.
	constexpr double NonTextureBudgetSeconds = 60.0;
	constexpr int32 ThumbnailPixels = 128;

	bool IsDoneLine(const FString& Line)
	{
		return Line.StartsWith(TEXT("DONE"), ESearchCase::IgnoreCase);
	}

	TArray<FThumbWorkItem> ReadWorkItems(const TArray<FString>& DumpLines)
	{
		TArray<FThumbWorkItem> Items;
		// Starts at 1, so the first line of the listing never becomes an item, whatever it holds.
		for (int32 Index = 1; Index < DumpLines.Num(); ++Index)
		{
			const FString& Line = DumpLines[Index];
			if (Line.IsEmpty() || IsDoneLine(Line))
			{
				continue;
			}
			const TArray<FString> Fields = SplitTabFields(Line);
			if (Fields.Num() >= 3)
			{
				FThumbWorkItem& Item = Items.AddDefaulted_GetRef();
				Item.ClassPath = Fields[0];
				Item.PackageName = Fields[1];
				Item.ObjectPath = Fields[2];
				// This is a substring test on the whole class path, so "/Script/Engine.Texture2D"
				// and every other path containing "Texture" count as textures.
				Item.bIsTexture = Item.ClassPath.Contains(TEXT("Texture"), ESearchCase::IgnoreCase);
			}
		}
		// Textures first: they are never cut by the time budget.
		Items.StableSort([](const FThumbWorkItem& A, const FThumbWorkItem& B) { return A.bIsTexture && !B.bIsTexture; });
		return Items;
	}

	// Without a readable map the state stays empty and every item counts as new. If a package
	// appears twice, its later line wins in OldMap, while both file names stay reserved.
	void ReadOldMap(const FString& MapPath, FThumbsPassState& State)
	{
		TArray<FString> Lines;
		if (!IFileManager::Get().FileExists(*MapPath) || !FFileHelper::LoadFileToStringArray(Lines, *MapPath))
		{
			return;
		}
		for (const FString& Line : Lines)
		{
			const TArray<FString> Fields = IsDoneLine(Line) ? TArray<FString>() : SplitTabFields(Line);
			if (Fields.Num() >= 2 && !Fields[0].IsEmpty())
			{
				State.OldMap.Add(Fields[0], Fields[1]);
				State.UsedNames.Add(FPaths::GetCleanFilename(Fields[1]));
			}
		}
	}

	// A fresh picture of the item in the PNG folder; empty when none was written. Sets bOutBlank for a blank render.
	FString RenderNewThumbnail(FThumbsPassState& State, const FThumbWorkItem& Item, bool& bOutBlank)
	{
		bOutBlank = false;
		UObject* Object = ZellvaneThumbnails::LoadAssetByObjectPath(Item.ObjectPath);
		// Cast gives null for a null object, so a failed load passes through here to the check
		// below.
		if (UTexture* Texture = Cast<UTexture>(Object))
		{
			// Textures may still be compiling in the background after loading; waiting here keeps
			// an unfinished one from being rendered.
			FTextureCompilingManager::Get().FinishCompilation({Texture});
		}
		TArray<uint8> Png;
		if (Object == nullptr || !ZellvaneThumbnails::RenderAssetThumbnailPng(Object, ThumbnailPixels, Png))
		{
			return FString();
		}
		// A blank picture is not saved and gets no map line, so a later run tries the asset again.
		if (ZellvaneThumbnails::LooksLikeBlankPng(Png))
		{
			bOutBlank = true;
			return FString();
		}
		const uint32 Crc = TextCrc(Item.PackageName);
		FString Name = FString::Printf(TEXT("%08x.png"), Crc);
		// Names from the old map stay reserved even when their files are gone: a package mapped to
		// "1a2b3c4d.png" whose file was deleted is rendered again as "1a2b3c4d_1.png".
		for (int32 Suffix = 1; State.UsedNames.Contains(Name); ++Suffix)
		{
			Name = FString::Printf(TEXT("%08x_%d.png"), Crc, Suffix);
		}
		const FString Target = FPaths::Combine(State.ThumbsDir, Name);
		if (!ZellvaneThumbnails::WritePngFile(Png, Target))
		{
			return FString();
		}
		State.UsedNames.Add(Name);
		return FPaths::ConvertRelativePathToFull(Target);
	}

	// Takes over the writer: closes and deletes it, then clears the state's pointer to it. The
	// count in the DONE line leaves out the DONE line itself.
	void FinishMap(FThumbsPassState& State, const FString& OutPath, FArchive* Writer)
	{
		WriteUtf8Line(*Writer, FString::Printf(TEXT("%s\t%d"), TEXT("DONE"), State.LinesWritten));
		Writer->Close();
		delete Writer;
		State.MapWriter = nullptr;
		UE_LOG(LogOxtarraExternalProject, Display,
			TEXT("thumbnails: %d rendered, %d reused, %d blank (type icon), %d without a thumbnail, %d skipped (time budget) -> %s (%d lines)"),
			State.Rendered, State.Reused, State.Blank, State.Without, State.Skipped, *OutPath, State.LinesWritten);
	}
}

namespace OxtarraExternalProject
{
	// Needs an open MapWriter in the state. Each call raises exactly one of Reused, Rendered,
	// Blank or Without, and only the first two add a map line.
	void RenderOrReuseThumbnail(FThumbsPassState& State, const FThumbWorkItem& Item)
	{
		FString PngPath;
		bool bBlank = false;
		const FString* Old = State.OldMap.Find(Item.PackageName);
		if (Old && IFileManager::Get().FileExists(**Old))
		{
			PngPath = *Old;
			++State.Reused;
		}
		else
		{
			PngPath = RenderNewThumbnail(State, Item, bBlank);
			State.Rendered += PngPath.IsEmpty() ? 0 : 1;
		}
		UE_LOG(LogOxtarraExternalProject, Verbose, TEXT("thumbnail of %s: %s"), *Item.PackageName,
			PngPath.IsEmpty() ? (bBlank ? TEXT("blank") : TEXT("none")) : *PngPath);
		if (PngPath.IsEmpty())
		{
			++(bBlank ? State.Blank : State.Without);
			return;
		}
		WriteUtf8Line(*State.MapWriter, Item.PackageName + TEXT("\t") + PngPath + TEXT("\r\n"));
		++State.LinesWritten;
		// Items without a picture have already returned, so the sum is at least 1 here and the
		// collection runs at the 10th, 20th, 30th written line.
		if ((State.Rendered + State.Reused) % 10 == 0)
		{
			// Loading many assets in one child would otherwise keep every one of them in memory.
			CollectGarbage(GIsEditor ? RF_Standalone : RF_NoFlags, true);
		}
	}

	int32 RunThumbsMode(const FString& InPath, const FString& OutPath, const FString& ThumbsDir)
	{
		ZellvaneThumbnails::SetThumbnailHeadlessMode(true);
		if (InPath.IsEmpty() || OutPath.IsEmpty() || ThumbsDir.IsEmpty())
		{
			UE_LOG(LogOxtarraExternalProject, Error, TEXT("thumbnail mode needs %s, %s and %s"), TEXT("-OxtarraIn="), TEXT("-OxtarraOut="), TEXT("-OxtarraThumbs="));
			return 1;
		}
		TArray<FString> DumpLines;
		if (!FFileHelper::LoadFileToStringArray(DumpLines, *InPath))
		{
			UE_LOG(LogOxtarraExternalProject, Error, TEXT("could not read the listing: %s"), *InPath);
			return 1;
		}
		const TArray<FThumbWorkItem> Items = ReadWorkItems(DumpLines);
		FThumbsPassState State;
		// Must come before the writer is created: OutPath is both the old map and the new one, and
		// opening it for writing empties it.
		ReadOldMap(OutPath, State);
		State.ThumbsDir = FPaths::ConvertRelativePathToFull(ThumbsDir);
		IFileManager::Get().MakeDirectory(*State.ThumbsDir, true);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(FPaths::ConvertRelativePathToFull(OutPath)), true);

		// Readable while it grows: the browsing editor picks up every line as soon as it is flushed.
		FArchive* Writer = IFileManager::Get().CreateFileWriter(*OutPath, FILEWRITE_AllowRead);
		if (Writer == nullptr)
		{
			UE_LOG(LogOxtarraExternalProject, Error, TEXT("could not write the thumbnail map: %s"), *OutPath);
			return 1;
		}
		State.MapWriter = Writer;
		for (const FThumbWorkItem& Item : Items)
		{
			if (Item.bIsTexture)
			{
				RenderOrReuseThumbnail(State, Item);
			}
		}
		// The clock starts after the textures, so their time does not use up the budget.
		const double BudgetStart = FPlatformTime::Seconds();
		for (const FThumbWorkItem& Item : Items)
		{
			if (Item.bIsTexture)
			{
				continue;
			}
			// Packages in the old map pass regardless of time. The check comes before each item:
			// one reached after 59 seconds is still rendered to the end, one reached after 61 is
			// skipped. The loop goes on instead of stopping, because mapped packages further down
			// must still get their lines in the new map.
			if (!State.OldMap.Contains(Item.PackageName) && FPlatformTime::Seconds() - BudgetStart > NonTextureBudgetSeconds)
			{
				++State.Skipped;
				continue;
			}
			RenderOrReuseThumbnail(State, Item);
		}
		FinishMap(State, OutPath, Writer);
		return 0;
	}
}
