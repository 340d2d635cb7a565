/*
 * Renders the assets listed in a tab-separated dump to PNG files and writes a map from package
 * name to picture path, closed by a DONE line. Both render commands go through RunThumbRender and
 * differ only in their FThumbRenderMode. Pairs from an earlier map are read before that file is
 * rewritten, and their packages are not rendered again. FThumbRunState carries the counters, the
 * taken file names and the map writer through the run. CapturePanelAfterLoadDump stands apart: a
 * ticker callback that requests a panel capture once its deadline has passed.
 */
#include "ZellvaneCommands.h"

#include "OxtarraExternalProject.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"

#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/ObjectThumbnail.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "Serialization/Archive.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// Counts written pictures, not dump lines.
	constexpr int32 ThumbsPerGarbageCollection = 20;

	// Blank and Failed are told apart only for the summary: neither gets a map line, so both are
	// tried again in the next run.
	enum class ERenderOutcome
	{
		Rendered,
		Blank,
		Failed,
	};

	// What differs between the module's renderer and the engine's own.
	struct FThumbRenderMode
	{
		const TCHAR* Command;
		const TCHAR* ProgressTag;
		bool bFinalLineNamesMap;
		// OutPng may be used only when the result is Rendered; a blank picture can leave bytes in
		// it too.
		ERenderOutcome (*Render)(UObject* Object, TArray<uint8>& OutPng);
	};

	struct FThumbRunState
	{
		TMap<FString, FString> Recorded;
		TSet<FString> UsedNames;
		FString ThumbsDir;
		// Not owned: the TUniquePtr in RunThumbRender holds the writer and outlives every use
		// through this pointer.
		FArchive* Map = nullptr;
		int32 Rendered = 0;
		int32 Blank = 0;
		int32 Failed = 0;
		int32 Skipped = 0;
	};

	ERenderOutcome RenderWithModule(UObject* Object, TArray<uint8>& OutPng)
	{
		if (!ZellvaneThumbnails::RenderAssetThumbnailPng(Object, 128, OutPng))
		{
			return ERenderOutcome::Failed;
		}
		return ZellvaneThumbnails::LooksLikeBlankPng(OutPng) ? ERenderOutcome::Blank : ERenderOutcome::Rendered;
	}

	ERenderOutcome RenderWithEngine(UObject* Object, TArray<uint8>& OutPng)
	{
		FObjectThumbnail Thumbnail;
		// NeverFlush does not wait for textures to stream in, so the picture shows whatever is
		// loaded at that moment.
		ThumbnailTools::RenderThumbnail(Object, 256, 256, ThumbnailTools::EThumbnailTextureFlushMode::NeverFlush, nullptr, &Thumbnail);
		const TArray<uint8>& Pixels = Thumbnail.GetUncompressedImageData();
		if (Thumbnail.GetImageWidth() <= 0 || Thumbnail.GetImageHeight() <= 0 || Pixels.IsEmpty())
		{
			return ERenderOutcome::Failed;
		}
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		// The engine delivers raw BGRA pixels with 8 bits per channel, which have to be encoded
		// before they can be stored as PNG.
		if (!Wrapper.IsValid() || !Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), Thumbnail.GetImageWidth(), Thumbnail.GetImageHeight(), ERGBFormat::BGRA, 8))
		{
			return ERenderOutcome::Failed;
		}
		OutPng = Wrapper->GetCompressed();
		// The || binds before the ?:, so an encoder that returns nothing counts as blank, not as
		// failed.
		return OutPng.IsEmpty() || ZellvaneThumbnails::LooksLikeBlankPng(OutPng) ? ERenderOutcome::Blank : ERenderOutcome::Rendered;
	}

	const FThumbRenderMode ModuleMode = {TEXT("ExtProjThumbsPng"), TEXT("[thumbsPng]"), true, &RenderWithModule};
	const FThumbRenderMode EngineMode = {TEXT("ExtProjEngineThumbs"), TEXT("[enginethumb]"), false, &RenderWithEngine};

	// The full render's child gets its paths as quoted switches, where blanks and commas survive.
	TArray<FString> ArgumentsOrCommandLine(const TArray<FString>& Words)
	{
		TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
		if (!Args.IsEmpty())
		{
			return Args;
		}
		FString In;
		FString Out;
		FString Thumbs;
		const TCHAR* CommandLine = FCommandLine::Get();
		// All three switches are needed; if one is missing the list stays empty and the caller
		// prints its usage line. A maximum cannot be given this way, so such a run has no limit.
		if (FParse::Value(CommandLine, TEXT("-OxtarraIn="), In) && FParse::Value(CommandLine, TEXT("-OxtarraOut="), Out)
			&& FParse::Value(CommandLine, TEXT("-OxtarraThumbs="), Thumbs))
		{
			Args = {In, Out, Thumbs};
		}
		return Args;
	}

	// Pairs of an earlier run whose PNG still exists; the others are rendered again.
	void ReadOldMap(const FString& OutTsv, FThumbRunState& State)
	{
		TArray<FString> Lines;
		if (!FPaths::FileExists(OutTsv) || !FFileHelper::LoadFileToStringArray(Lines, *OutTsv))
		{
			return;
		}
		for (const FString& Line : Lines)
		{
			const TArray<FString> Fields = OxtarraExternalProject::SplitTabFields(Line);
			// Skips the closing line and lines with fewer than two fields, such as one cut off
			// when a run was interrupted.
			if (!Line.StartsWith(TEXT("DONE")) && Fields.Num() >= 2 && FPaths::FileExists(Fields[1]))
			{
				State.Recorded.Add(Fields[0], Fields[1]);
			}
		}
		// Reserves the file names of kept pictures, so that TakePngPath cannot hand one to a
		// different package.
		for (const TPair<FString, FString>& Pair : State.Recorded)
		{
			State.UsedNames.Add(FPaths::GetCleanFilename(Pair.Value));
		}
	}

	// Two packages whose names share a text CRC must not overwrite each other's picture.
	FString TakePngPath(const FString& PackageName, FThumbRunState& State)
	{
		const uint32 Crc = OxtarraExternalProject::TextCrc(PackageName);
		FString Name = FString::Printf(TEXT("%08x.png"), Crc);
		// If 0a1b2c3d.png is taken, 0a1b2c3d_1.png is tried, then 0a1b2c3d_2.png, until a name is
		// free.
		for (int32 Suffix = 1; State.UsedNames.Contains(Name); ++Suffix)
		{
			Name = FString::Printf(TEXT("%08x_%d.png"), Crc, Suffix);
		}
		State.UsedNames.Add(Name);
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(State.ThumbsDir, Name));
	}

	void RenderOne(const FThumbRenderMode& Mode, const FString& PackageName, const FString& ObjectPath, FThumbRunState& State)
	{
		UObject* Object = ZellvaneThumbnails::LoadAssetByObjectPath(ObjectPath);
		TArray<uint8> Png;
		const ERenderOutcome Outcome = Object ? Mode.Render(Object, Png) : ERenderOutcome::Failed;
		if (Outcome != ERenderOutcome::Rendered)
		{
			// Picks one of the two counters and increments it; an asset that did not load counts
			// as failed.
			++(Outcome == ERenderOutcome::Blank ? State.Blank : State.Failed);
			return;
		}
		// A name is taken only after a successful render, so blank and failed assets use none up.
		const FString PngPath = TakePngPath(PackageName, State);
		if (!ZellvaneThumbnails::WritePngFile(Png, PngPath))
		{
			++State.Failed;
			return;
		}
		// Written after the PNG, so the map gets no line for a picture that could not be stored.
		OxtarraExternalProject::WriteUtf8Line(*State.Map, PackageName + TEXT("\t") + PngPath + TEXT("\r\n"));
		++State.Rendered;
	}

	void RenderDumpLines(const FThumbRenderMode& Mode, const TArray<FString>& DumpLines, int32 MaxRendered, double Start, FThumbRunState& State)
	{
		// Starts at 1: the first line of the dump is never treated as an asset.
		for (int32 Index = 1; Index < DumpLines.Num(); ++Index)
		{
			const TArray<FString> Fields = OxtarraExternalProject::SplitTabFields(DumpLines[Index]);
			// Field 1 holds the package name and field 2 the object path, so a usable line has at
			// least three fields.
			if (DumpLines[Index].IsEmpty() || DumpLines[Index].StartsWith(TEXT("DONE")) || Fields.Num() < 3)
			{
				continue;
			}
			// Tested before the limit, so reused pictures do not count against the maximum.
			if (State.Recorded.Contains(Fields[1]))
			{
				++State.Skipped;
				continue;
			}
			// Only written pictures count; blank and failed assets do not bring the end closer.
			if (State.Rendered >= MaxRendered)
			{
				break;
			}
			const int32 Before = State.Rendered;
			RenderOne(Mode, Fields[1], Fields[2], State);
			// The first condition stops repeats: if the count stands at 20 and the next asset is
			// blank, 20 % 20 is still 0, but nothing new was rendered.
			if (State.Rendered > Before && State.Rendered % ThumbsPerGarbageCollection == 0)
			{
				// In the editor, objects flagged RF_Standalone survive; elsewhere only referenced
				// objects do. No asset pointer is kept across loop rounds, so a full purge is
				// possible here.
				CollectGarbage(GIsEditor ? RF_Standalone : RF_NoFlags, true);
				UE_LOG(LogOxtarra, Display, TEXT("%s %d 张了（%.1f s）"), Mode.ProgressTag, State.Rendered, FPlatformTime::Seconds() - Start);
			}
		}
	}

	void RunThumbRender(const FThumbRenderMode& Mode, const TArray<FString>& Words)
	{
		const TArray<FString> Args = ArgumentsOrCommandLine(Words);
		if (Args.Num() < 3)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.%s <inTsv> <outTsv> <thumbsDir> [max]"), Mode.Command);
			return;
		}
		const FString& InTsv = Args[0];
		const FString& OutTsv = Args[1];
		// "0" or a word that is not a number becomes 1; a missing or empty argument means no
		// limit.
		const int32 MaxRendered = Args.Num() >= 4 && !Args[3].IsEmpty() ? FMath::Max(1, FCString::Atoi(*Args[3])) : MAX_int32;
		TArray<FString> DumpLines;
		if (!FFileHelper::LoadFileToStringArray(DumpLines, *InTsv))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("%s: 读不到清单 %s"), Mode.Command, *InTsv);
			return;
		}
		FThumbRunState State;
		State.ThumbsDir = Args[2];
		// Has to run before the writer below is created, because opening the same file for writing
		// empties it.
		ReadOldMap(OutTsv, State);
		IFileManager::Get().MakeDirectory(*State.ThumbsDir, true);
		// Lets others read the map while it is still being written.
		TUniquePtr<FArchive> Map(IFileManager::Get().CreateFileWriter(*OutTsv, FILEWRITE_AllowRead));
		if (!Map.IsValid())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("%s: 写不了映射 %s"), Mode.Command, *OutTsv);
			return;
		}
		State.Map = Map.Get();
		// The old pairs go in first, so the new map is complete on its own.
		for (const TPair<FString, FString>& Pair : State.Recorded)
		{
			OxtarraExternalProject::WriteUtf8Line(*Map, Pair.Key + TEXT("\t") + Pair.Value + TEXT("\r\n"));
		}
		const double Start = FPlatformTime::Seconds();
		RenderDumpLines(Mode, DumpLines, MaxRendered, Start, State);
		// The number covers every pair in the map: 30 reused and 12 new pictures give 42. The line
		// is also written when the maximum ended the run early.
		OxtarraExternalProject::WriteUtf8Line(*Map, FString::Printf(TEXT("DONE\t%d"), State.Recorded.Num() + State.Rendered));
		Map->Close();
		const FString Summary = FString::Printf(TEXT("%s done - rendered %d / reused %d / blank %d / failed %d / skipped %d in %.1f s"), Mode.ProgressTag,
			State.Rendered, State.Recorded.Num(), State.Blank, State.Failed, State.Skipped, FPlatformTime::Seconds() - Start);
		UE_LOG(LogOxtarra, Display, TEXT("%s%s"), *Summary, Mode.bFinalLineNamesMap ? *(TEXT(" -> ") + OutTsv) : TEXT(""));
	}
}

namespace ZellvaneCommands
{
	void HandleExtProjThumbsPng(const TArray<FString>& Args)
	{
		RunThumbRender(ModuleMode, Args);
	}

	void HandleExtProjEngineThumbs(const TArray<FString>& Args)
	{
		RunThumbRender(EngineMode, Args);
	}

	bool CapturePanelAfterLoadDump(float DeltaTime, FString OutputPath, TSharedRef<double> Deadline)
	{
		// Returning true keeps the ticker running, returning false removes it; after the deadline
		// there is exactly one attempt.
		if (FPlatformTime::Seconds() < *Deadline)
		{
			return true;
		}
		// A quote inside the path would end the quoted argument early and hand the capture another file name.
		if (OutputPath.Contains(TEXT("\"")))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("ExtProjLoadDump: no panel capture to a path holding a double quote: %s"), *OutputPath);
			return false;
		}
		if (GEngine)
		{
			// The console splits at blanks: a path holding one goes quoted, as the capture's argument reader joins it.
			const FString Path = OutputPath.Contains(TEXT(" ")) ? TEXT("\"") + OutputPath + TEXT("\"") : OutputPath;
			GEngine->Exec(nullptr, *FString::Printf(TEXT("Oxtarra.CapturePanel %s 1600 1000"), *Path), *GLog);
		}
		return false;
	}
}
