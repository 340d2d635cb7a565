/*
 * Drives the settings object through real files on disk: a test writes JSON text, calls Load, then
 * checks the resulting fields, the captured log or the file itself. Get hands out one shared
 * object and Load takes effect once on it, so the file has to be in place before the first Load.
 * Tests that need a second state work on a copy instead. The later tests go the other way and read
 * back what Save, a library removal or the folder migration left on disk.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneSettings.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Testing/LogCapture.h"

class Settings : public FOxtarraTestEnvironment
{
protected:
	// Returns the shared object by reference, so edits made through it persist. A second call in
	// the same test would rewrite the file but leave the loaded values as they are.
	FZellvaneSettings& LoadFrom(const FString& Json)
	{
		WriteText(SettingsFile(), Json);
		FZellvaneSettings& S = FZellvaneSettings::Get();
		S.Load();
		return S;
	}
};

TEST_F(Settings, MissingFileGivesThePersonalLibraryInTheHomeFolderAndWritesNothing)
{
	// Has to exist before Load, since the message is logged during that call.
	FLogCapture Log;
	FZellvaneSettings& S = FZellvaneSettings::Get();
	S.Load();
	ASSERT_EQ(S.Libraries.Num(), 1);
	EXPECT_TRUE(S.Libraries[0].Name.Equals(TEXT("Personal")));
	EXPECT_TRUE(S.GetLibraryRoot().Equals(FPaths::Combine(HomeDir, TEXT("UnrealZellvane"))));
	EXPECT_TRUE(S.DefaultCategory.Equals(TEXT("未分类")));
	EXPECT_TRUE(Log.Contains(TEXT("No settings file found, using default library folder: ")));
	// Falling back to defaults is a pure read: the file appears only once something saves.
	EXPECT_FALSE(FPaths::FileExists(SettingsFile()));
}

TEST_F(Settings, ValueRangesAndLegacyKeys)
{
	struct FCase
	{
		const TCHAR* Json;
		int32 ThumbnailSize;
		int32 CopyWorkers;
		const TCHAR* Policy;
	};
	// The two numbers treat bad input differently. A thumbnail size of 31, just under the accepted
	// 32, is dropped for the default 256, while 40 workers are cut to the limit of 16. The old
	// OverwriteOnImport flag counts only when ImportConflictPolicy is absent, so the last row
	// stays at Skip.
	const FCase Cases[] = {
		{TEXT("{\"ThumbnailSize\": 31, \"CopyWorkerCount\": -1}"), 256, 0, TEXT("Skip")},
		{TEXT("{\"ThumbnailSize\": 32, \"CopyWorkerCount\": 40}"), 32, 16, TEXT("Skip")},
		{TEXT("{\"CopyWorkerCount\": 0, \"OverwriteOnImport\": true}"), 256, 0, TEXT("OverwriteWithBackup")},
		{TEXT("{\"ImportConflictPolicy\": \"Skip\", \"OverwriteOnImport\": true}"), 256, 0, TEXT("Skip")},
	};
	for (const FCase& Case : Cases)
	{
		// Load runs once per process, so each case reads into a fresh copy through the same path.
		WriteText(SettingsFile(), Case.Json);
		FZellvaneSettings Fresh = FZellvaneSettings::Get();
		// The copy takes the flag along with the other fields; if it were set, Load would return
		// without reading this case's file.
		Fresh.bLoaded = false;
		Fresh.Load();
		EXPECT_EQ(Fresh.ThumbnailSize, Case.ThumbnailSize) << TCHAR_TO_UTF8(Case.Json);
		EXPECT_EQ(Fresh.CopyWorkerCount, Case.CopyWorkers) << TCHAR_TO_UTF8(Case.Json);
		EXPECT_TRUE(Fresh.ImportConflictPolicy.Equals(Case.Policy)) << TCHAR_TO_UTF8(Case.Json);
	}
}

TEST_F(Settings, OlderSingleRootFormatBecomesOnePersonalLibrary)
{
	FLogCapture Log;
	const FString Legacy = FPaths::Combine(RootDir, TEXT("OldLibrary"));
	// The empty Libraries array must not count as a library list, or the old LibraryRoot path
	// would be lost.
	FZellvaneSettings& S = LoadFrom(FString::Printf(TEXT("{\"LibraryRoot\": \"%s\", \"Libraries\": []}"), *Legacy));
	ASSERT_EQ(S.Libraries.Num(), 1);
	EXPECT_TRUE(S.ActiveLibrary.Equals(TEXT("Personal")));
	EXPECT_TRUE(S.GetLibraryRoot().Equals(Legacy));
	EXPECT_TRUE(Log.Contains(TEXT("Settings migrated to the multi-library format (Personal = ")));
}

TEST_F(Settings, ActiveLibraryFallsBackAndKeepsStoredCasing)
{
	// Four elements, of which two survive: the nameless location and the bare 7 are discarded
	// without failing the whole load.
	const FString Json = FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Main\", \"Path\": \"%s/a\"}, {\"Name\": \"Shared\", \"Path\": \"%s/b\"},")
		TEXT(" {\"Name\": \"\", \"Path\": \"%s/c\"}, 7], \"ActiveLibrary\": \"SHARED\"}"), *RootDir, *RootDir, *RootDir);
	FZellvaneSettings& S = LoadFrom(Json);
	EXPECT_EQ(S.Libraries.Num(), 2) << "a location without a name is dropped, a non-object skipped";
	// Load keeps the name as the file spells it. The lookup ignores case and returns the list's
	// own entry, so SHARED finds Shared.
	EXPECT_TRUE(S.ActiveLibrary.Equals(TEXT("SHARED"), ESearchCase::CaseSensitive));
	ASSERT_NE(S.FindActiveLibrary(), nullptr);
	EXPECT_TRUE(S.FindActiveLibrary()->Name.Equals(TEXT("Shared"), ESearchCase::CaseSensitive));

	// An unknown active name resolves to the first library rather than null. The change is made on
	// a copy to leave the shared object alone.
	FZellvaneSettings Other = S;
	Other.ActiveLibrary = TEXT("Nowhere");
	EXPECT_TRUE(Other.FindActiveLibrary()->Name.Equals(TEXT("Main")));
}

TEST_F(Settings, LibraryNamingAndRemoval)
{
	// An empty object still yields the Personal library at index 0, which is why two additions
	// make three below.
	FZellvaneSettings& S = LoadFrom(TEXT("{}"));
	const FString SharedA = FPaths::Combine(RootDir, TEXT("x/Shared"));
	const FString SharedB = FPaths::Combine(RootDir, TEXT("y/Shared"));
	// With no name given, the last folder of the path supplies it; the second Shared is already
	// taken and gets a number.
	EXPECT_TRUE(S.AddOrUpdateLibrary(TEXT(""), SharedA).Equals(TEXT("Shared")));
	EXPECT_TRUE(S.AddOrUpdateLibrary(TEXT(""), SharedB).Equals(TEXT("Shared 2")));
	EXPECT_TRUE(S.AddOrUpdateLibrary(TEXT("Renamed"), SharedA.ToUpper()).Equals(TEXT("Renamed")));
	ASSERT_EQ(S.Libraries.Num(), 3) << "registering a known path in other letter case renames it";
	// The entry is updated in place and keeps its position after Personal.
	EXPECT_TRUE(S.Libraries[1].Name.Equals(TEXT("Renamed")));

	// Unlike Load, this stores the list's spelling, not the caller's.
	EXPECT_TRUE(S.SetActiveLibrary(TEXT("renamed")));
	EXPECT_TRUE(S.ActiveLibrary.Equals(TEXT("Renamed"), ESearchCase::CaseSensitive));
	// Removing the active library has to move the active name to one that remains.
	EXPECT_TRUE(S.RemoveLibrary(TEXT("Renamed")));
	EXPECT_TRUE(S.ActiveLibrary.Equals(TEXT("Personal")));
	EXPECT_TRUE(S.RemoveLibrary(TEXT("Shared 2")));
	const FString Before = ReadText(SettingsFile());
	EXPECT_FALSE(S.RemoveLibrary(TEXT("Personal"))) << "the last library stays";
	EXPECT_TRUE(ReadText(SettingsFile()).Equals(Before, ESearchCase::CaseSensitive));
}

TEST_F(Settings, DuplicateNamesNeverEmptyTheList)
{
	// A and a are one name when case is ignored, so a removal would match both entries. Checking
	// merely that more than one library exists would let it through: two entries minus two leaves
	// none.
	const FString Json = FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"A\", \"Path\": \"%s/a\"}, {\"Name\": \"a\", \"Path\": \"%s/b\"}]}"), *RootDir, *RootDir);
	FZellvaneSettings& S = LoadFrom(Json);
	ASSERT_EQ(S.Libraries.Num(), 2);
	EXPECT_FALSE(S.RemoveLibrary(TEXT("A"))) << "removing every location of a shared name would leave no library";
	EXPECT_EQ(S.Libraries.Num(), 2);
}

TEST_F(Settings, SaveWritesEveryKeyInOrderThroughATemporaryFile)
{
	// Of three elements the null is dropped and the number becomes text, leaving two tags.
	FZellvaneSettings& S = LoadFrom(TEXT("{\"DefaultTags\": [\"木头\", null, 3]}"));
	ASSERT_EQ(S.DefaultTags.Num(), 2);
	EXPECT_TRUE(S.DefaultTags[1].Equals(TEXT("3")));
	S.Save();
	EXPECT_FALSE(FPaths::FileExists(SettingsFile() + TEXT(".tmp")));
	const FString Text = ReadText(SettingsFile());
	const TCHAR* const Keys[] = {TEXT("Libraries"), TEXT("ActiveLibrary"), TEXT("IncludeEngineContent"), TEXT("AutoUpgradeOnImport"),
		TEXT("AskAutoUpgrade"), TEXT("SelfContainedOnSave"), TEXT("IncludePluginContent"), TEXT("OneEntryPerAsset"), TEXT("GenerateThumbnail"),
		TEXT("ShallowDependencies"), TEXT("ShowSavePreview"), TEXT("AutoRepairThumbnailsAfterImport"), TEXT("PromptMissingDependencies"),
		TEXT("bAutoTags"), TEXT("ImportConflictPolicy"), TEXT("SyncContentBrowser"), TEXT("DefaultCategory"), TEXT("ThumbnailSize"),
		TEXT("CopyWorkerCount"), TEXT("DefaultTags")};
	// Find gives -1 for a missing key, which is never greater than Last, so absence fails just as
	// wrong order does. Starting at -1 lets the first key sit at any position.
	int32 Last = -1;
	for (const TCHAR* Key : Keys)
	{
		const int32 At = Text.Find(FString::Printf(TEXT("\"%s\":"), Key), ESearchCase::CaseSensitive);
		EXPECT_GT(At, Last) << TCHAR_TO_UTF8(Key);
		Last = At;
	}
	// bLoaded describes this process, not the user's choices, so it stays out of the file.
	EXPECT_FALSE(Text.Contains(TEXT("bShowDependencyPicker")));
	EXPECT_FALSE(Text.Contains(TEXT("bLoaded")));
}

TEST_F(Settings, TornWriteLeavesTheSettingsAlone)
{
	const FString Good = FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Main\", \"Path\": \"%s/main\"}]}"), *RootDir);
	WriteText(SettingsFile(), Good);
	// Imitates a save cut off halfway. Load must ignore the partial file, and the next Save must
	// cope with it being there and leave none behind.
	WriteText(SettingsFile() + TEXT(".tmp"), TEXT("{\"Libraries\": [{\"Na"));
	FZellvaneSettings& S = FZellvaneSettings::Get();
	S.Load();
	ASSERT_EQ(S.Libraries.Num(), 1);
	EXPECT_TRUE(S.Libraries[0].Name.Equals(TEXT("Main")));
	S.Save();
	EXPECT_FALSE(FPaths::FileExists(SettingsFile() + TEXT(".tmp")));
	EXPECT_TRUE(ReadText(SettingsFile()).Contains(TEXT("\"Main\"")));
}

TEST_F(Settings, DamagedFileIsKeptAsideNotOverwritten)
{
	FLogCapture Log;
	const FString Damaged = TEXT("{\"Libraries\": [{\"Name\": \"Main\", \"Pa");
	FZellvaneSettings& S = LoadFrom(Damaged);
	EXPECT_TRUE(S.Libraries[0].Name.Equals(TEXT("Personal")));
	EXPECT_TRUE(Log.Contains(TEXT("Failed to parse the settings file, using default library folder: ")));
	// Saving after a failed parse is the risky step: it writes the defaults over the only copy of
	// the user's list, so the damaged text must survive under .corrupt.
	S.Save();
	EXPECT_TRUE(ReadText(SettingsFile() + TEXT(".corrupt")).Equals(Damaged, ESearchCase::CaseSensitive));
	EXPECT_TRUE(ReadText(SettingsFile()).Contains(TEXT("\"Personal\"")));
}

TEST_F(Settings, SecondLoadChangesNothing)
{
	FZellvaneSettings& S = LoadFrom(TEXT("{\"ThumbnailSize\": 64}"));
	// The new value on disk is not picked up; 64 from the first Load stays.
	WriteText(SettingsFile(), TEXT("{\"ThumbnailSize\": 128}"));
	S.Load();
	EXPECT_EQ(S.ThumbnailSize, 64);
}

TEST_F(Settings, LegacySettingsFolderMovesOnceIntoAnEmptyCurrentFolder)
{
	FLogCapture Log;
	WriteText(FPaths::Combine(SettingsDir, TEXT("Zellvane/settings.json")), TEXT("{\"ThumbnailSize\": 64}"));
	WriteText(FPaths::Combine(SettingsDir, TEXT("Zellvane/notes.txt")), TEXT("x"));
	// An existing but empty current folder must not block the move; only files in it do.
	IFileManager::Get().MakeDirectory(*FPaths::Combine(SettingsDir, TEXT("Oxtarra")), true);
	FZellvaneSettings::MigrateLegacyUserDirIfNeeded();
	EXPECT_TRUE(FPaths::FileExists(SettingsFile()));
	EXPECT_TRUE(Log.Contains(TEXT("migrated 2 file(s) from the legacy settings folder (")));
	ASSERT_EQ(Log.Find(TEXT("migrated")).Num(), 1);
	EXPECT_EQ(Log.Find(TEXT("migrated"))[0].Category, FName(TEXT("LogOxtarraMigration")));

	// The current folder now holds the moved files, so the second call must not bring in 99.
	WriteText(FPaths::Combine(SettingsDir, TEXT("Zellvane/settings.json")), TEXT("{\"ThumbnailSize\": 99}"));
	FZellvaneSettings::MigrateLegacyUserDirIfNeeded();
	EXPECT_TRUE(ReadText(SettingsFile()).Contains(TEXT("64"))) << "a current folder with files is left alone";
}
