/*
 * Builds the paths and names under which thumbnails, listings, pick lists and results of a project
 * are kept, and writes the text formats those files use. The thumbnail map and its PNG folder
 * share one key made from the project path, so both are found again from the path alone. Recording
 * a baked picture reads the whole map, picks a PNG name no other package holds, writes the picture
 * and only then rewrites the map. A map line therefore is not added for a picture that failed to
 * save.
 */
#include "OxtarraExternalProject.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

namespace
{
	FString SanitizedBaseName(const FString& ProjectPath)
	{
		return ZellvanePaths::SanitizePathSegment(FPaths::GetBaseFilename(ProjectPath));
	}

	// The last line gets its CR LF too, so the joined text ends with a line break.
	FString JoinCrLf(const TArray<FString>& Lines)
	{
		FString Text;
		for (const FString& Line : Lines)
		{
			Text += Line;
			Text += TEXT("\r\n");
		}
		return Text;
	}

	// The PNG name for a package: its CRC name, unless another package's line already holds that name, so one
	// package's picture never replaces another's.
	FString ChooseBakedPngName(const FString& PackageName, const TArray<FString>& MapLines)
	{
		// FString sets compare ignoring case, which suits file names on a case-insensitive disk.
		TSet<FString> TakenByOthers;
		for (const FString& Line : MapLines)
		{
			const TArray<FString> Fields = OxtarraExternalProject::SplitTabFields(Line);
			if (Fields.Num() >= 2 && !Fields[0].Equals(PackageName, ESearchCase::IgnoreCase))
			{
				TakenByOthers.Add(FPaths::GetCleanFilename(Fields[1]));
			}
		}
		const uint32 Crc = OxtarraExternalProject::TextCrc(PackageName);
		// With a CRC of 1a2b3c4d the first choice is "1a2b3c4d.png"; if another package holds it,
		// "1a2b3c4d_1.png" is tried, then "_2". The package's own earlier line does not count as
		// taken, so baking it again overwrites its old picture.
		FString Name = FString::Printf(TEXT("%08x.png"), Crc);
		for (int32 Suffix = 1; TakenByOthers.Contains(Name); ++Suffix)
		{
			Name = FString::Printf(TEXT("%08x_%d.png"), Crc, Suffix);
		}
		return Name;
	}
}

namespace OxtarraExternalProjectUI
{
	FString GetExternalProjectCacheDir()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Oxtarra"), TEXT("ExternalProject")));
	}

	FString MakeProjectCacheKey(const FString& ProjectPath)
	{
		// The CRC is taken over the full path, so a relative and an absolute spelling give one
		// key. It is case-sensitive: the same path in other letter case gives another key.
		const FString FullPath = FPaths::ConvertRelativePathToFull(ProjectPath);
		return FString::Printf(TEXT("%s-thumbs-v2-%08x"), *SanitizedBaseName(FullPath), OxtarraExternalProject::TextCrc(FullPath));
	}

	FString GetThumbnailMapPath(const FString& ProjectPath)
	{
		return FPaths::Combine(GetExternalProjectCacheDir(), MakeProjectCacheKey(ProjectPath) + TEXT(".tsv"));
	}

	FString GetThumbnailDir(const FString& ProjectPath)
	{
		return FPaths::Combine(GetExternalProjectCacheDir(), MakeProjectCacheKey(ProjectPath));
	}

	FString GetDumpPath(const FString& ProjectPath)
	{
		// "D:/A/Game.uproject" gives "Game-dump.tsv", and so does "D:/B/Game.uproject".
		return FPaths::Combine(GetExternalProjectCacheDir(), SanitizedBaseName(ProjectPath) + TEXT("-dump.tsv"));
	}

	FString GetPickListPath(const FString& ProjectName)
	{
		return FPaths::Combine(GetExternalProjectCacheDir(), ZellvanePaths::SanitizePathSegment(ProjectName) + TEXT("-pick.txt"));
	}

	FString GetResultPath(const FString& ProjectName)
	{
		return FPaths::Combine(GetExternalProjectCacheDir(), ZellvanePaths::SanitizePathSegment(ProjectName) + TEXT("-result.tsv"));
	}
}

namespace OxtarraExternalProject
{
	TArray<FString> SplitTabFields(const FString& Line)
	{
		TArray<FString> Fields;
		// Because empty fields are dropped, later ones move up: "a", tab, tab, "b" gives two
		// fields, with "b" at index 1.
		Line.ParseIntoArray(Fields, TEXT("\t"), true);
		return Fields;
	}

	uint32 TextCrc(const FString& Text)
	{
		return FCrc::StrCrc32(*Text);
	}

	void WriteUtf8Line(FArchive& Writer, const FString& Line)
	{
		// The converted text lives in this local, so it must stay in scope until Serialize has
		// read it. No line break is added; callers append their own.
		FTCHARToUTF8 Utf8(*Line);
		Writer.Serialize(const_cast<ANSICHAR*>(Utf8.Get()), Utf8.Length());
		Writer.Flush();
	}

	bool WriteResultFile(const FString& ResultPath, const FString& Status, const FString& Message)
	{
		// Each break character becomes one space, so a CR LF inside the message leaves two.
		const FString OneLine = Message.Replace(TEXT("\r"), TEXT(" ")).Replace(TEXT("\n"), TEXT(" ")).TrimStartAndEnd();
		const FString Text = FString::Printf(TEXT("%s\t%s\r\n"), *Status, *OneLine);
		if (!FFileHelper::SaveStringToFile(Text, *ResultPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			UE_LOG(LogOxtarraExternalProject, Error, TEXT("could not write the result file: %s"), *ResultPath);
			return false;
		}
		return true;
	}

	bool RecordBakedThumbnail(const FString& PackageName, const TArray<uint8>& Png)
	{
		if (PackageName.IsEmpty() || Png.Num() == 0)
		{
			return false;
		}
		// The empty case is kept apart because making an empty path full would yield a directory,
		// and the check below would then miss it.
		const FString ProjectPath = FPaths::GetProjectFilePath().IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(FPaths::GetProjectFilePath());
		if (ProjectPath.IsEmpty())
		{
			return false;
		}
		const FString PngDir = OxtarraExternalProjectUI::GetThumbnailDir(ProjectPath);
		const FString MapPath = OxtarraExternalProjectUI::GetThumbnailMapPath(ProjectPath);
		IFileManager::Get().MakeDirectory(*PngDir, true);

		TArray<FString> Lines;
		// A map that does not exist yet leaves the array empty, and the code below then starts a
		// new one.
		FFileHelper::LoadFileToStringArray(Lines, *MapPath);
		// The old end line has to go first, or the new entry would land after it and the count
		// below would include it.
		Lines.RemoveAll([](const FString& Line) { return Line.StartsWith(TEXT("DONE"), ESearchCase::IgnoreCase); });

		const FString PngPath = FPaths::Combine(PngDir, ChooseBakedPngName(PackageName, Lines));
		if (!ZellvaneThumbnails::WritePngFile(Png, PngPath))
		{
			return false;
		}
		const FString NewLine = PackageName + TEXT("\t") + PngPath;
		if (!Lines.ContainsByPredicate([&NewLine](const FString& Line) { return Line.Equals(NewLine, ESearchCase::IgnoreCase); }))
		{
			Lines.Add(NewLine);
		}
		// The count is taken before the line is added: three entries give "DONE", tab, "3".
		Lines.Add(FString::Printf(TEXT("DONE\t%d"), Lines.Num()));
		// Automatic encoding: plain text while every character is ASCII, UTF-16 with a byte-order mark otherwise.
		return FFileHelper::SaveStringToFile(JoinCrLf(Lines), *MapPath, FFileHelper::EEncodingOptions::AutoDetect);
	}
}
