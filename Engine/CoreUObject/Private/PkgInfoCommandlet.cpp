/*
 * Prints one JSON object per package file, each on its own line, for the files and folders named
 * on a command line. The registrar hands the parameters to RunPkgInfo, which splits them, expands
 * folders into sorted file lists and passes each file to DescribeFile. That reads the file, takes
 * its package name from its place on disk where it can, builds the line in an FJsonLine and gives
 * it to the caller's WriteLine, which is stdout for the commandlet. A file that can't be read
 * still gets a line, with an error key, and makes the exit code 1.
 */
#include "Commandlets/PkgInfoCommandlet.h"

#include "Commandlets/StandInCommandlets.h"
#include "UObject/PackageFileInfo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

DEFINE_LOG_CATEGORY_STATIC(LogPkgInfo, Log, All);

namespace
{
	namespace fs = std::filesystem;

	// Just enough JSON writing for one line per package; keys keep the order they are added in.
	class FJsonLine
	{
	public:
		// Clearing the flag after the colon keeps a comma from landing between a key and its
		// value. Key a, Number 1, Key b, Number 2 gives "a":1,"b":2.
		FJsonLine& Key(const TCHAR* Name)
		{
			Separate();
			Quote(Name);
			Text += TEXT(":");
			bNeedComma = false;
			return *this;
		}
		FJsonLine& String(const FString& Value) { Separate(); Quote(*Value); return *this; }
		FJsonLine& Number(int64 Value) { Separate(); Text += FString::Printf(TEXT("%lld"), (long long)Value); return *this; }
		FJsonLine& Open(const TCHAR* Bracket) { Separate(); Text += Bracket; bNeedComma = false; return *this; }
		FJsonLine& Close(const TCHAR* Bracket) { Text += Bracket; bNeedComma = true; return *this; }
		FJsonLine& Strings(const TArray<FString>& Values)
		{
			Open(TEXT("["));
			for (const FString& Value : Values)
			{
				String(Value);
			}
			return Close(TEXT("]"));
		}
		const FString& Get() const { return Text; }

	private:
		// Writes the comma owed by the item before and then owes one itself, so commas land only
		// between items. Open clears the debt for its first child, and Close sets it again for
		// whatever follows the bracket.
		void Separate()
		{
			if (bNeedComma)
			{
				Text += TEXT(",");
			}
			bNeedComma = true;
		}
		void Quote(const TCHAR* Value)
		{
			Text += TEXT("\"");
			for (const TCHAR* C = Value; *C; ++C)
			{
				if (*C == TEXT('"') || *C == TEXT('\\'))
				{
					Text.AppendChar(TEXT('\\')).AppendChar(*C);
				}
				else if (*C < 0x20)
				{
					Text += FString::Printf(TEXT("\\u%04x"), (uint32)*C);
				}
				else
				{
					Text.AppendChar(*C);
				}
			}
			Text += TEXT("\"");
		}

		FString Text;
		bool bNeedComma = false;
	};

	FString ToF(const fs::path& Path) { return UE::StandIn::Utf8ToFString(Path.string()); }

	// Quotes are dropped and only decide whether blanks split: -tags "My Dir/A.uasset" gives two
	// tokens, the second with its blank. An unclosed quote runs to the end of the parameters.
	TArray<FString> Tokenize(const FString& Params)
	{
		TArray<FString> Tokens;
		FString Current;
		bool bQuoted = false;
		bool bHasToken = false;
		for (TCHAR C : Params)
		{
			if (C == TEXT('"'))
			{
				bQuoted = !bQuoted;
				// Makes an empty pair of quotes count as a token, which the empty Current could
				// not show.
				bHasToken = true;
			}
			else if (!bQuoted && (C == TEXT(' ') || C == TEXT('\t')))
			{
				if (bHasToken)
				{
					Tokens.Add(MoveTemp(Current));
				}
				Current.Reset();
				bHasToken = false;
			}
			else
			{
				Current.AppendChar(C);
				bHasToken = true;
			}
		}
		if (bHasToken)
		{
			Tokens.Add(MoveTemp(Current));
		}
		return Tokens;
	}

	bool IsPackageFile(const fs::path& Path)
	{
		const std::string Extension = Path.extension().string();
		return Extension == ".uasset" || Extension == ".umap";
	}

	// Files of a folder in a stable order, so that two runs print the same lines.
	void CollectFiles(const fs::path& Path, TArray<fs::path>& OutFiles)
	{
		std::error_code Error;
		if (!fs::is_directory(Path, Error))
		{
			// A path that is no folder is taken as given, without the extension test, so a missing
			// file ends up as an error line instead of vanishing.
			OutFiles.Add(Path);
			return;
		}
		std::vector<fs::path> Found;
		for (fs::recursive_directory_iterator It(Path, Error), End; !Error && It != End; It.increment(Error))
		{
			if (It->is_regular_file(Error) && IsPackageFile(It->path()))
			{
				Found.push_back(It->path());
			}
		}
		std::sort(Found.begin(), Found.end());
		for (const fs::path& File : Found)
		{
			OutFiles.Add(File);
		}
	}

	void WriteThumbnails(FJsonLine& Json, const FPackageFileInfo& Info)
	{
		Json.Key(TEXT("thumbnails")).Open(TEXT("["));
		for (const FPackageFileThumbnail& Thumbnail : Info.Thumbnails)
		{
			Json.Open(TEXT("{")).Key(TEXT("class")).String(Thumbnail.ClassName).Key(TEXT("object")).String(Thumbnail.ObjectPath);
			Json.Key(TEXT("width")).Number(Thumbnail.Width).Key(TEXT("height")).Number(Thumbnail.Height);
			Json.Key(TEXT("bytes")).Number(Thumbnail.Bytes.Num()).Key(TEXT("format")).String(LexToString(Thumbnail.Format)).Close(TEXT("}"));
		}
		Json.Close(TEXT("]"));
	}

	void WriteRegistryObjects(FJsonLine& Json, const FPackageFileInfo& Info, bool bTags)
	{
		Json.Key(TEXT("registryObjects")).Open(TEXT("["));
		for (const FPackageFileRegistryObject& Object : Info.RegistryObjects)
		{
			Json.Open(TEXT("{")).Key(TEXT("path")).String(Object.ObjectPath).Key(TEXT("class")).String(Object.ObjectClassName);
			if (bTags)
			{
				Json.Key(TEXT("tags")).Open(TEXT("{"));
				for (const TPair<FString, FString>& Tag : Object.Tags)
				{
					Json.Key(*Tag.Key).String(Tag.Value);
				}
				Json.Close(TEXT("}"));
			}
			Json.Close(TEXT("}"));
		}
		Json.Close(TEXT("]"));
	}

	void WriteFacts(FJsonLine& Json, const FPackageFileInfo& Info, bool bTags)
	{
		const FPackageFileExport* Main = Info.FindMainAssetExport();
		TArray<FString> AssetNames;
		for (const FPackageFileExport* Export : Info.GetAssetExports())
		{
			AssetNames.Add(Export->ObjectName);
		}
		Json.Key(TEXT("savedBy")).String(Info.GetSavedBy()).Key(TEXT("fileVersionUE5")).Number(Info.Summary.FileVersionUE5);
		// Without a main export the class is an empty string, so the key is there for every file
		// that was read.
		Json.Key(TEXT("mainAssetClass")).String(Main ? Main->ClassPath : FString());
		Json.Key(TEXT("assetExports")).Strings(AssetNames);
		Json.Key(TEXT("hardPackageDependencies")).Strings(Info.GetHardPackageDependencies());
		Json.Key(TEXT("scriptPackages")).Strings(Info.GetScriptPackages());
		Json.Key(TEXT("softPackageReferences")).Strings(Info.SoftPackageReferences);
		WriteThumbnails(Json, Info);
		WriteRegistryObjects(Json, Info, bTags);
		Json.Key(TEXT("fileSize")).Number(Info.FileSize);
	}

	bool DescribeFile(const fs::path& File, bool bTags, const TFunction<void(const FString&)>& WriteLine)
	{
		const FString Filename = ToF(File);
		FPackageFileInfo Info;
		FString Error;
		const bool bRead = ReadPackageFileInfo(Filename, Info, Error);
		FString PackageName = UE::StandIn::PackageNameFromContentPath(Filename);
		FJsonLine Json;
		Json.Open(TEXT("{")).Key(TEXT("file")).String(Filename);
		// The name from the disk layout wins. The one held in the package is used only when no
		// project or plugin is found above the file.
		Json.Key(TEXT("packageName")).String(PackageName.IsEmpty() ? Info.PackageName : PackageName);
		if (bRead)
		{
			Info.SetPackageName(PackageName.IsEmpty() ? Info.PackageName : PackageName);
			WriteFacts(Json, Info, bTags);
		}
		else
		{
			UE_LOG(LogPkgInfo, Warning, TEXT("%s: %s"), *Filename, *Error);
			// Both versions at zero mean none was obtained, so the key is left out. A package with
			// only a UE4 version gets it with 0.
			if (Info.Summary.FileVersionUE5 != 0 || Info.Summary.FileVersionUE4 != 0)
			{
				Json.Key(TEXT("fileVersionUE5")).Number(Info.Summary.FileVersionUE5);
			}
			Json.Key(TEXT("error")).String(Error);
		}
		Json.Close(TEXT("}"));
		WriteLine(Json.Get());
		return bRead;
	}

	int32 RunFromCommandLine(const FString& Params)
	{
		return UE::StandIn::RunPkgInfo(Params, [](const FString& Line)
		{
			std::fputs(UE::StandIn::FStringToUtf8(Line).c_str(), stdout);
			std::fputc('\n', stdout);
			// Flushed per line, so a program reading through a pipe gets each package as soon as
			// it is done.
			std::fflush(stdout);
		});
	}

	FStandInCommandletRegistrar GPkgInfoRegistrar(TEXT("PkgInfo"), &RunFromCommandLine);
}

namespace UE::StandIn
{
	// Climbs from the file's folder to the first ancestor that has the file under its Content
	// folder and holds a .uproject or .uplugin. /P/Content/Maps/A.umap beside /P/X.uproject gives
	// /Game/Maps/A; a plugin Foo gives /Foo/ instead. Returns an empty string when nothing
	// matches.
	FString PackageNameFromContentPath(const FString& Filename)
	{
		std::error_code Error;
		const fs::path File = fs::absolute(fs::path(FStringToUtf8(Filename)), Error).lexically_normal();
		for (fs::path Root = File.parent_path(); Root.has_relative_path(); Root = Root.parent_path())
		{
			const fs::path Relative = File.lexically_relative(Root / "Content");
			if (Relative.empty() || Relative.begin()->string() == "..")
			{
				continue;
			}
			// With the error code overload, a folder that can't be opened yields no entries and
			// the climb goes on.
			for (const fs::directory_entry& Entry : fs::directory_iterator(Root, Error))
			{
				const std::string Extension = Entry.path().extension().string();
				if (Extension == ".uplugin" || Extension == ".uproject")
				{
					const std::string Mount = Extension == ".uproject" ? "/Game/" : "/" + Entry.path().stem().string() + "/";
					return Utf8ToFString(Mount + (Relative.parent_path() / Relative.stem()).generic_string());
				}
			}
		}
		return FString();
	}

	int32 RunPkgInfo(const FString& Params, const TFunction<void(const FString& Line)>& WriteLine)
	{
		bool bTags = false;
		TArray<fs::path> Files;
		for (const FString& Token : Tokenize(Params))
		{
			if (Token.StartsWith(TEXT("-")))
			{
				// Other switches, such as -json, are skipped rather than taken as paths.
				bTags |= Token.Equals(TEXT("-tags"), ESearchCase::IgnoreCase);
				continue;
			}
			CollectFiles(fs::path(FStringToUtf8(Token)), Files);
		}
		if (Files.IsEmpty())
		{
			UE_LOG(LogPkgInfo, Error, TEXT("PkgInfo: no package files given or found (usage: -run=PkgInfo -json <file or folder>...)"));
			return 1;
		}
		int32 Refused = 0;
		for (const fs::path& File : Files)
		{
			Refused += DescribeFile(File, bTags, WriteLine) ? 0 : 1;
		}
		UE_LOG(LogPkgInfo, Display, TEXT("PkgInfo: %d package files, %d refused"), Files.Num(), Refused);
		return Refused == 0 ? 0 : 1;
	}
}
