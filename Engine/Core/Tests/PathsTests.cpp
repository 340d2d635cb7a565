/*
 * Pins down the text rules of FPaths: splitting, joining, collapsing, normalizing, comparing and
 * validating paths, then the folders derived from the project file, the build and the environment.
 * Many tests walk a table of cases and compare results as narrow text, with the input shown on
 * failure. The text rules need no files on disk, but the folder tests touch process-wide state:
 * the project file path, environment variables and the intermediate folder override. The project
 * file test expects that no project file was set earlier in the process, and leaves one set when
 * it ends.
 */
#include "Misc/Paths.h"
#include "HAL/FileManager.h"
#include "Internationalization/Text.h"
#include "Testing/PathOverrides.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
	// Sets an environment variable for one scope and brings back the earlier state on leaving it.
	// A variable that did not exist is removed again rather than left as empty text, because
	// getenv tells the two apart.
	struct FScopedEnv
	{
		FScopedEnv(const char* InName, const char* Value) : Name(InName)
		{
			// The old value has to be copied before setenv runs, since the pointer from getenv may
			// change or dangle once the variable is set again.
			if (const char* Old = std::getenv(Name))
			{
				OldValue = Old;
				bHadValue = true;
			}
			// The last argument makes setenv replace an existing value; with 0 a variable that is
			// already set would keep its old one.
			setenv(Name, Value, 1);
		}
		~FScopedEnv()
		{
			if (bHadValue)
			{
				setenv(Name, OldValue.c_str(), 1);
			}
			else
			{
				unsetenv(Name);
			}
		}
		// Borrowed, not copied, so the text must outlive this object; the string literals passed
		// here do.
		const char* Name;
		std::string OldValue;
		// Tells a variable that held empty text from one that was not set, which OldValue alone
		// cannot show.
		bool bHadValue = false;
	};
}

// The last separator of either kind ends the folder part, and the last dot after it starts the
// extension. "a\b/c.tar.gz" gives folder "a\b", with its backslash kept, base name "c.tar" and
// extension "gz".
TEST(Paths, SplitsPathsWithEitherSeparator)
{
	struct FCase
	{
		const TCHAR* Path;
		const TCHAR* Path_;
		const TCHAR* Clean;
		const TCHAR* Base;
		const TCHAR* Extension;
	};
	// The later rows are the edge cases: a dot in a folder name starts no extension, a trailing
	// slash leaves the name parts empty, and the leading dot of ".gitignore" counts as the start
	// of an extension, so its base name is empty.
	const FCase Cases[] = {
		{TEXT("/a/b/c.txt"), TEXT("/a/b"), TEXT("c.txt"), TEXT("c"), TEXT("txt")},
		{TEXT("C:\\Lib\\Entry\\pkg.uasset"), TEXT("C:\\Lib\\Entry"), TEXT("pkg.uasset"), TEXT("pkg"), TEXT("uasset")},
		{TEXT("a\\b/c.tar.gz"), TEXT("a\\b"), TEXT("c.tar.gz"), TEXT("c.tar"), TEXT("gz")},
		{TEXT("dir.v2/file"), TEXT("dir.v2"), TEXT("file"), TEXT("file"), TEXT("")},
		{TEXT("/a/b/"), TEXT("/a/b"), TEXT(""), TEXT(""), TEXT("")},
		{TEXT("name"), TEXT(""), TEXT("name"), TEXT("name"), TEXT("")},
		{TEXT(".gitignore"), TEXT(""), TEXT(".gitignore"), TEXT(""), TEXT("gitignore")},
	};
	for (const FCase& Case : Cases)
	{
		const FString Path(Case.Path);
		EXPECT_EQ(Narrow(FPaths::GetPath(Path)), Narrow(Case.Path_)) << Narrow(Path);
		EXPECT_EQ(Narrow(FPaths::GetCleanFilename(Path)), Narrow(Case.Clean)) << Narrow(Path);
		EXPECT_EQ(Narrow(FPaths::GetBaseFilename(Path)), Narrow(Case.Base)) << Narrow(Path);
		EXPECT_EQ(Narrow(FPaths::GetExtension(Path)), Narrow(Case.Extension)) << Narrow(Path);
	}
	// The second argument asks for the dot to be kept in the result.
	EXPECT_EQ(Narrow(FPaths::GetExtension(TEXT("a/b.png"), true)), ".png");
	EXPECT_EQ(Narrow(FPaths::GetBaseFilename(TEXT("a.b/c"), false)), "a.b/c") << "a dot in a folder name is no extension";
	EXPECT_EQ(Narrow(FPaths::GetBaseFilename(TEXT("a/b/c.txt"), false)), "a/b/c");
	// The leaf skips a trailing separator, whereas GetCleanFilename gives empty text for such a
	// path.
	EXPECT_EQ(Narrow(FPaths::GetPathLeaf(TEXT("/a/Leaf/"))), "Leaf");
	EXPECT_EQ(Narrow(FPaths::GetPathLeaf(TEXT("C:\\a\\Leaf"))), "Leaf");
}

// ChangeExtension replaces only an extension that is already there, while SetExtension also adds
// one where there is none. Both look at the file name alone, so the dot in "a.d/b" is left in
// peace.
TEST(Paths, ChangesAndSetsExtensions)
{
	EXPECT_EQ(Narrow(FPaths::ChangeExtension(TEXT("a/b.txt"), TEXT("json"))), "a/b.json");
	// The new extension may come with or without its dot; the result has exactly one either way.
	EXPECT_EQ(Narrow(FPaths::ChangeExtension(TEXT("a/b.txt"), TEXT(".json"))), "a/b.json");
	EXPECT_EQ(Narrow(FPaths::ChangeExtension(TEXT("a/b.txt"), TEXT(""))), "a/b");
	EXPECT_EQ(Narrow(FPaths::ChangeExtension(TEXT("a.d/b"), TEXT("json"))), "a.d/b") << "no extension: unchanged";
	EXPECT_EQ(Narrow(FPaths::SetExtension(TEXT("a.d/b"), TEXT("json"))), "a.d/b.json");
	EXPECT_EQ(Narrow(FPaths::SetExtension(TEXT("a/b.txt"), TEXT("png"))), "a/b.png");
	FString P, F, E;
	FPaths::Split(TEXT("/x/y/z.uasset"), P, F, E);
	// The bars show where each of the three parts ends, so one comparison covers them all; the
	// extension comes without its dot.
	EXPECT_EQ(Narrow(P + TEXT("|") + F + TEXT("|") + E), "/x/y|z|uasset");
}

TEST(Paths, CombinesWithOneSeparator)
{
	EXPECT_EQ(Narrow(FPaths::Combine(TEXT("a"), TEXT("b"), TEXT("c.txt"))), "a/b/c.txt");
	EXPECT_EQ(Narrow(FPaths::Combine(FString(TEXT("a/")), TEXT("b"))), "a/b");
	// A backslash at the end of a part already counts as the separator and is kept as it is.
	EXPECT_EQ(Narrow(FPaths::Combine(TEXT("a\\"), TEXT("b"))), "a\\b");
	// A leading slash on a later part serves as the separator and does not start the path again
	// from the root.
	EXPECT_EQ(Narrow(FPaths::Combine(TEXT("a"), TEXT("/b"))), "a/b");
	// An empty first part adds no separator, as "/b" would turn a relative path into an absolute
	// one. An empty last part does leave one behind, giving "a/".
	EXPECT_EQ(Narrow(FPaths::Combine(TEXT(""), TEXT("b"))), "b");
	EXPECT_EQ(Narrow(FPaths::Combine(TEXT("a"), TEXT(""))), "a/");
}

// The path is edited in place, with each ".." taking away the folder before it: "a/b/../../c"
// loses b, then a, and leaves "c". In "a/../../b" the second ".." has nothing left to take, so the
// call returns false and the path reads as before.
TEST(Paths, CollapsesRelativeDirectories)
{
	struct FCase
	{
		const TCHAR* In;
		bool bResult;
		const TCHAR* Out;
	};
	// A root or drive cannot be climbed out of, so "/.." and "C:/.." fail. Double slashes fold
	// into one except at the very start, where "//server/x" keeps both.
	const FCase Cases[] = {
		{TEXT("/a/b/../c"), true, TEXT("/a/c")},
		{TEXT("/a/./b/./c/"), true, TEXT("/a/b/c/")},
		{TEXT("a\\b\\..\\c"), true, TEXT("a/c")},
		{TEXT("a/b/../../c"), true, TEXT("c")},
		{TEXT("C:/x/../y"), true, TEXT("C:/y")},
		{TEXT("/a//b"), true, TEXT("/a/b")},
		{TEXT("../a"), false, TEXT("../a")},
		{TEXT("a/../../b"), false, TEXT("a/../../b")},
		{TEXT("/.."), false, TEXT("/..")},
		{TEXT("C:/.."), false, TEXT("C:/..")},
		// Nothing to collapse: the path as it is, with its separators made forward.
		{TEXT("/a/b.c/d"), true, TEXT("/a/b.c/d")},
		{TEXT("/a/..b/c./"), true, TEXT("/a/..b/c./")},
		{TEXT("a\\b\\c"), true, TEXT("a/b/c")},
		{TEXT("/"), true, TEXT("/")},
		{TEXT(""), true, TEXT("")},
		{TEXT("//server/x"), true, TEXT("//server/x")},
		{TEXT("/a/b//"), true, TEXT("/a/b/")},
		{TEXT("/a/."), true, TEXT("/a")},
		{TEXT("./a"), true, TEXT("a")},
		{TEXT("a/.."), true, TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		// Each case needs its own writable copy, because the call changes its argument.
		FString Path(Case.In);
		EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), Case.bResult) << Narrow(Case.In);
		EXPECT_EQ(Narrow(Path), Narrow(Case.Out)) << Narrow(Case.In);
	}
}

TEST(Paths, NormalizesNamesAndSlashes)
{
	FString File(TEXT("C:\\a\\b\\c.txt"));
	FPaths::NormalizeFilename(File);
	EXPECT_EQ(Narrow(File), "C:/a/b/c.txt");
	struct FCase
	{
		const TCHAR* In;
		const TCHAR* Out;
	};
	// A trailing slash is dropped unless it is the root itself: "/" would become empty, and "C:/"
	// would become "C:", without it.
	const FCase Directories[] = {
		{TEXT("a\\b\\"), TEXT("a/b")},
		{TEXT("/a/b/"), TEXT("/a/b")},
		{TEXT("/"), TEXT("/")},
		{TEXT("C:/"), TEXT("C:/")},
		{TEXT("a/b"), TEXT("a/b")},
	};
	for (const FCase& Case : Directories)
	{
		FString Path(Case.In);
		FPaths::NormalizeDirectoryName(Path);
		EXPECT_EQ(Narrow(Path), Narrow(Case.Out)) << Narrow(Case.In);
	}
	// Runs of the same separator shrink to one, but its kind is kept: two backslashes become one
	// backslash, not a forward slash.
	FString Slashes(TEXT("a//b\\\\c///d"));
	FPaths::RemoveDuplicateSlashes(Slashes);
	EXPECT_EQ(Narrow(Slashes), "a/b\\c/d");
}

// A leading slash of either kind or a drive letter with a colon makes a path absolute, on this
// platform too. Empty text counts as relative and is no drive.
TEST(Paths, TellsRelativeFromAbsoluteAndDrives)
{
	EXPECT_TRUE(FPaths::IsRelative(TEXT("a/b")));
	EXPECT_TRUE(FPaths::IsRelative(TEXT("../a")));
	EXPECT_TRUE(FPaths::IsRelative(TEXT("")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("/a")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("\\a")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("C:\\a")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("d:")));
	EXPECT_TRUE(FPaths::IsDrive(TEXT("C:")));
	EXPECT_TRUE(FPaths::IsDrive(TEXT("C:\\")));
	EXPECT_TRUE(FPaths::IsDrive(TEXT("/")));
	// The path is judged by what it collapses to: "C:/a/.." comes down to the drive itself.
	EXPECT_TRUE(FPaths::IsDrive(TEXT("C:/a/..")));
	EXPECT_FALSE(FPaths::IsDrive(TEXT("C:/a")));
	EXPECT_FALSE(FPaths::IsDrive(TEXT("")));
}

// The base and the path are joined, separators are made forward and dots are collapsed:
// "/base/dir" with "x\y/../z.txt" passes through "/base/dir/x/y/../z.txt" to "/base/dir/x/z.txt".
// With one argument the base is the working folder.
TEST(Paths, ConvertsRelativePathsToFull)
{
	EXPECT_EQ(Narrow(FPaths::ConvertRelativePathToFull(TEXT("/base/dir"), TEXT("x\\y/../z.txt"))), "/base/dir/x/z.txt");
	EXPECT_EQ(Narrow(FPaths::ConvertRelativePathToFull(TEXT("/base/dir/"), TEXT("../up"))), "/base/up");
	// An absolute path ignores the base but is still tidied.
	EXPECT_EQ(Narrow(FPaths::ConvertRelativePathToFull(TEXT("/base"), TEXT("/abs//p/./q"))), "/abs/p/q");
	EXPECT_EQ(Narrow(FPaths::ConvertRelativePathToFull(TEXT("C:\\Proj\\Content\\"))), "C:/Proj/Content/");

	char Cwd[4096];
	ASSERT_NE(getcwd(Cwd, sizeof(Cwd)), nullptr);
	// The expected text is built from the live working folder, so the test can be started from
	// anywhere.
	const FString Expected = FPaths::Combine(UE::StandIn::Utf8ToFString(Cwd), TEXT("rel/file.txt"));
	EXPECT_EQ(Narrow(FPaths::ConvertRelativePathToFull(TEXT("rel/./file.txt"))), Narrow(Expected));
}

// What follows the last slash of RelativeTo counts as a file, so "/a/b/file.uproject" stands for
// the folder "/a/b/". From "/a/b/c/" to "/a/x/y.txt" the shared part is "/a/"; the two folders
// left over, b and c, give "../../", followed by "x/y.txt".
TEST(Paths, MakesPathsRelativeToAFolderOrFile)
{
	struct FCase
	{
		const TCHAR* Path;
		const TCHAR* RelativeTo;
		const TCHAR* Out;
	};
	const FCase Cases[] = {
		{TEXT("/a/b/c/d.txt"), TEXT("/a/b/"), TEXT("c/d.txt")},
		{TEXT("/a/b/c/d.txt"), TEXT("/a/b/file.uproject"), TEXT("c/d.txt")},
		{TEXT("/a/x/y.txt"), TEXT("/a/b/c/"), TEXT("../../x/y.txt")},
		{TEXT("C:\\a\\x\\"), TEXT("C:/a/b/"), TEXT("../x/")},
	};
	for (const FCase& Case : Cases)
	{
		FString Path(Case.Path);
		EXPECT_TRUE(FPaths::MakePathRelativeTo(Path, Case.RelativeTo)) << Narrow(Case.Path);
		EXPECT_EQ(Narrow(Path), Narrow(Case.Out)) << Narrow(Case.Path);
	}
	// No chain of ".." leads from one drive to another, so the call has to report failure.
	FString OtherDrive(TEXT("D:/a/b.txt"));
	EXPECT_FALSE(FPaths::MakePathRelativeTo(OtherDrive, TEXT("C:/a/")));
}

TEST(Paths, ComparesPathsAndContainment)
{
	EXPECT_TRUE(FPaths::IsSamePath(TEXT("/a/b/"), TEXT("/a\\c\\..\\b")));
	EXPECT_FALSE(FPaths::IsSamePath(TEXT("/a/B"), TEXT("/a/b"))) << "the file system is case-sensitive";
	EXPECT_TRUE(FPaths::IsUnderDirectory(TEXT("/lib/Assets/x.uasset"), TEXT("/lib/Assets/")));
	// A folder counts as being under itself.
	EXPECT_TRUE(FPaths::IsUnderDirectory(TEXT("/lib/Assets"), TEXT("/lib/Assets")));
	// Containment needs a folder boundary after the shared text, so a longer name with the same
	// beginning is outside.
	EXPECT_FALSE(FPaths::IsUnderDirectory(TEXT("/lib/AssetsOld/x"), TEXT("/lib/Assets")));
	// The ".." is resolved first, which makes this "/lib/x", outside the folder.
	EXPECT_FALSE(FPaths::IsUnderDirectory(TEXT("/lib/Assets/../x"), TEXT("/lib/Assets")));
}

TEST(Paths, ValidatesAndCleansFileNames)
{
	// Without a replacement character the forbidden ones are dropped, separators included, since a
	// single name cannot hold folders.
	EXPECT_EQ(Narrow(FPaths::MakeValidFileName(TEXT("a:b*c?d\"e<f>g|h/i\\j"))), "abcdefghij");
	EXPECT_EQ(Narrow(FPaths::MakeValidFileName(TEXT("a:b"), '_')), "a_b");
	EXPECT_EQ(Narrow(FPaths::MakeValidFileName(TEXT("中文 name.txt"))), "中文 name.txt");
	FText Reason;
	EXPECT_TRUE(FPaths::ValidatePath(TEXT("C:/Lib/Entry 1/中.uasset"), &Reason));
	EXPECT_FALSE(FPaths::ValidatePath(TEXT("/Lib/a?b"), &Reason));
	EXPECT_FALSE(Reason.IsEmpty());
	// CON is a reserved device name on Windows. It is matched against the whole name without its
	// extension, so "CONSOLE.txt" passes. The reason argument may be left out.
	EXPECT_FALSE(FPaths::ValidatePath(TEXT("/Lib/CON.txt")));
	EXPECT_TRUE(FPaths::ValidatePath(TEXT("/Lib/CONSOLE.txt")));
}

TEST(Paths, ProjectFoldersFollowTheProjectFile)
{
	// These two lines hold only while nothing in this process has set a project file; until then
	// the content folder is empty text.
	EXPECT_FALSE(FPaths::IsProjectFilePathSet());
	EXPECT_TRUE(FPaths::ProjectContentDir().IsEmpty());
	// The mixed separators show that the path is normalized when it is stored. The folders below
	// all come from its folder part and end in a slash.
	FPaths::SetProjectFilePath(TEXT("/tmp/Demo\\Demo.uproject"));
	EXPECT_TRUE(FPaths::IsProjectFilePathSet());
	EXPECT_EQ(Narrow(FPaths::GetProjectFilePath()), "/tmp/Demo/Demo.uproject");
	EXPECT_EQ(Narrow(FPaths::ProjectDir()), "/tmp/Demo/");
	EXPECT_EQ(Narrow(FPaths::ProjectContentDir()), "/tmp/Demo/Content/");
	EXPECT_EQ(Narrow(FPaths::ProjectSavedDir()), "/tmp/Demo/Saved/");
	EXPECT_EQ(Narrow(FPaths::ProjectIntermediateDir()), "/tmp/Demo/Intermediate/");
	EXPECT_EQ(Narrow(FPaths::ProjectPluginsDir()), "/tmp/Demo/Plugins/");
	EXPECT_EQ(Narrow(FPaths::ProjectConfigDir()), "/tmp/Demo/Config/");
	EXPECT_EQ(Narrow(FPaths::ProjectLogDir()), "/tmp/Demo/Saved/Logs/");
	EXPECT_EQ(Narrow(FPaths::ScreenShotDir()), "/tmp/Demo/Saved/Screenshots/Linux/");
	EXPECT_EQ(Narrow(FPaths::ProjectUserDir()), "/tmp/Demo/");
}

// The build supplies the default engine folder. The variables are looked at on each call, so a
// scoped change shows at once and is gone when its scope ends.
TEST(Paths, EngineFoldersComeFromTheBuildOrTheEnvironment)
{
	EXPECT_EQ(Narrow(FPaths::EngineDir()), std::string(OXTARRA_SOURCE_DIR) + "/Engine/");
	EXPECT_EQ(Narrow(FPaths::RootDir()), std::string(OXTARRA_SOURCE_DIR) + "/");
	EXPECT_EQ(Narrow(FPaths::EngineContentDir()), std::string(OXTARRA_SOURCE_DIR) + "/Engine/Content/");
	{
		// The root is the parent of the engine folder: "/opt/eng/" gives "/opt/". The inner block
		// ends this override before the later checks expect the build's folder again.
		FScopedEnv Engine("OXTARRA_ENGINE_DIR", "/opt/eng");
		EXPECT_EQ(Narrow(FPaths::EngineDir()), "/opt/eng/");
		EXPECT_EQ(Narrow(FPaths::EnginePluginsDir()), "/opt/eng/Plugins/");
		EXPECT_EQ(Narrow(FPaths::RootDir()), "/opt/");
	}
	FScopedEnv Settings("XDG_CONFIG_HOME", "/tmp/settings");
	EXPECT_EQ(Narrow(FPaths::EngineSavedDir()), "/tmp/settings/Epic/UnrealEngine/5.3/Saved/");

	// Tests point the intermediate folder elsewhere, so nothing is written into the source tree.
	EXPECT_EQ(Narrow(FPaths::EngineIntermediateDir()), std::string(OXTARRA_SOURCE_DIR) + "/Engine/Intermediate/");
	// Given without a trailing slash and returned with one. The override holds for the whole
	// process, so it has to be cleared before other tests run.
	FPathOverrides::SetEngineIntermediateDir(TEXT("/tmp/inter"));
	EXPECT_EQ(Narrow(FPaths::EngineIntermediateDir()), "/tmp/inter/");
	FPathOverrides::ClearEngineIntermediateDir();
	EXPECT_EQ(Narrow(FPaths::EngineIntermediateDir()), std::string(OXTARRA_SOURCE_DIR) + "/Engine/Intermediate/");
}

TEST(Paths, TempFilenamesAreFreshNames)
{
	const FString A = FPaths::CreateTempFilename(TEXT("/tmp/x"), TEXT("pre_"), TEXT(".bin"));
	const FString B = FPaths::CreateTempFilename(TEXT("/tmp/x"), TEXT("pre_"), TEXT(".bin"));
	EXPECT_TRUE(A.StartsWith(TEXT("/tmp/x/pre_")));
	EXPECT_TRUE(A.EndsWith(TEXT(".bin")));
	// 4 characters of prefix, 32 in the middle that make the name fresh, and 4 of extension give
	// 40.
	EXPECT_EQ(FPaths::GetCleanFilename(A).Len(), 4 + 32 + 4);
	EXPECT_FALSE(A.Equals(B));
}
