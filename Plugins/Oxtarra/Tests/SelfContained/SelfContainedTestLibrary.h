#pragma once

#include "OxtarraTestEnvironment.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Framework/Notifications/NotificationManager.h"
#include "Misc/PackageName.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Widgets/Notifications/SNotificationList.h"

// A registered, active library holding entries of real stand-in packages (a mesh and the material it uses),
// laid out as a save leaves them (or as the older layout did), and an empty project to convert or import into.
class FSelfContainedTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteSettings(TEXT(""));
	}

	// Settings with the library registered and active, plus extra JSON members (", ..." form).
	void WriteSettings(const FString& Extra)
	{
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"%s}"), *LibraryDir, *Extra));
		RestartPluginIfStartedBefore();
	}

	static FString MakeId(int32 Number)
	{
		return FString::Printf(TEXT("%08X000000000000000000000000"), Number);
	}

	static FString MaterialOf(const FString& Name) { return FString::Printf(TEXT("/Game/Props/%s/M_%s"), *Name, *Name); }
	static FString MeshOf(const FString& Name) { return FString::Printf(TEXT("/Game/Props/%s/SM_%s"), *Name, *Name); }

	// The record's file inside the entry folder, by the layout rule every reader follows.
	static FString EntryFileOf(const FZellvaneEntry& Entry, const FZellvaneFileRecord& Record)
	{
		return Record.FileNameInEntry.IsEmpty() ? FPaths::Combine(Entry.EntryFolder, TEXT("Files"), Record.RelativePath)
			: FPaths::Combine(Entry.EntryFolder, Record.FileNameInEntry);
	}

	// One file of the entry; Make writes it to the given path.
	static void AddFile(FZellvaneEntry& Entry, const FString& Package, const FString& ClassName, const FString& Extension, bool bOlderLayout,
		TFunction<bool(const FString&)> Make)
	{
		FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
		Record.PackageName = Package;
		Record.ClassName = ClassName;
		Record.RelativePath = TEXT("Game") + Package.RightChop(5) + Extension;
		Record.FileNameInEntry = bOlderLayout ? FString() : FPaths::GetCleanFilename(Record.RelativePath);
		const FString File = EntryFileOf(Entry, Record);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
		ASSERT_TRUE(Make(File)) << TCHAR_TO_UTF8(*File);
		Record.SizeBytes = IFileManager::Get().FileSize(*File);
	}

	// The material's record comes first, so the entry's primary asset is not its first file.
	FZellvaneEntry MakeMeshEntry(const FString& Name, int32 Number, bool bOlderLayout = false)
	{
		FZellvaneEntry Entry;
		Entry.Id = MakeId(Number);
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Name, Entry.Id);
		const FString Material = MaterialOf(Name);
		const FString Mesh = MeshOf(Name);
		AddFile(Entry, Material, TEXT("Material"), TEXT(".uasset"), bOlderLayout,
			[Material](const FString& File) { return UE::StandIn::Testing::MakeMaterialPackage(Material, FLinearColor(1, 0, 0, 1), {}, File); });
		const FString MaterialObject = Material + TEXT(".") + FPackageName::GetShortName(Material);
		AddFile(Entry, Mesh, TEXT("StaticMesh"), TEXT(".uasset"), bOlderLayout,
			[Mesh, MaterialObject](const FString& File) { return UE::StandIn::Testing::MakeStaticMeshPackage(Mesh, {MaterialObject}, File); });
		Entry.PrimaryPackage = Mesh;
		Entry.PrimaryObjectPath = Mesh + TEXT(".") + FPackageName::GetShortName(Mesh);
		return Entry;
	}

	// Writes "entry.json" (with size and signature as a save fills them) and lists the entry.
	FZellvaneEntryPtr ListEntry(FZellvaneEntry Entry)
	{
		Entry.RecomputeTotalSize();
		Entry.ContentSignature = FZellvaneManager::Get().ComputeEntrySignature(Entry);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		FZellvaneManager::Get().RefreshLibrary();
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Entry.Id);
		EXPECT_TRUE(Listed.IsValid());
		return Listed;
	}

	FZellvaneEntryPtr AddMeshEntry(const FString& Name, int32 Number, bool bOlderLayout = false)
	{
		return ListEntry(MakeMeshEntry(Name, Number, bOlderLayout));
	}

	FString ContentFile(const FString& Relative) const { return FPaths::Combine(ProjectDir, TEXT("Content"), Relative); }
	FString BackupRoot() const { return FPaths::Combine(LibraryDir, TEXT("_backup_before_selfcontained")); }

	TArray<FString> BackupFolders() const
	{
		TArray<FString> Folders;
		IFileManager::Get().FindFiles(Folders, *FPaths::Combine(BackupRoot(), TEXT("*")), false, true);
		Folders.Sort();
		return Folders;
	}

	static TArray<FString> NotificationTexts(const FSlateTestDriver& Driver)
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver.GetNotifications())
		{
			Texts.Add(Item->GetText().ToString());
		}
		return Texts;
	}

	static TArray<uint8> ReadBytes(const FString& Path)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *Path);
		return Bytes;
	}
};
