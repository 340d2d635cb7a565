#include "WindowedEditorFixture.h"
#include "SZellvaneTile.h"
#include "ZellvaneThumbnailCache.h"

#include "Framework/Docking/TabManager.h"
#include "LevelEditor.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Text/STextBlock.h"

#include <filesystem>

using namespace UE::StandIn::Slate::Testing;
using UE::StandIn::Testing::PushDesktopDialogAnswer;

namespace
{
	// An editor on an empty project whose library holds what another editor saved from the sample project: a
	// texture drawn over the checker and a level. Every action a click through SDL as a person makes it.
	class FWindowedSharedEntryTest : public FOxtarraWindowedEditorTest
	{
	protected:
		FWindowedSharedEntryTest() { Session.Options.bEditorEngine = true; }

		void PrepareProject() override
		{
			const FString Sample = FPaths::Combine(RootDir, TEXT("Sample"));
			std::filesystem::create_directories(TCHAR_TO_UTF8(*Sample));
			std::filesystem::copy(TCHAR_TO_UTF8(*FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Samples/DemoProject/Content"))),
				TCHAR_TO_UTF8(*FPaths::Combine(Sample, TEXT("Content"))), std::filesystem::copy_options::recursive);
			WriteText(FPaths::Combine(Sample, TEXT("Sample.uproject")), TEXT("{\"FileVersion\": 3}"));
			FPaths::SetProjectFilePath(FPaths::Combine(Sample, TEXT("Sample.uproject")));
			IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
			Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
			TArray<FZellvaneEntryPtr> Saved;
			ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Textures/T_Glow.T_Glow"), TEXT("/Game/Maps/L_Showroom.L_Showroom")}, true, Saved), 2);
			// The sample project is gone from this editor: its files, its assets and its loaded packages.
			ForgetAssetsUnder(Sample);
			RetireProjectPackages();
			FPaths::SetProjectFilePath(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")));
			Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		}

		static FZellvaneEntryPtr EntryNamed(const FString& Name)
		{
			const FZellvaneEntryPtr* Found = FZellvaneManager::Get().GetEntries().FindByPredicate([&Name](const FZellvaneEntryPtr& Entry) { return Entry->DisplayName == Name; });
			return Found ? *Found : nullptr;
		}

		// The tile is on screen and the entry's picture decoded; the tile draws it, or its type icon where its kind keeps one.
		bool TileIsDrawn(const FString& Name, bool bTypeIcon) const
		{
			const FZellvaneEntryPtr Entry = EntryNamed(Name);
			if (!Entry.IsValid() || !PanelTile(Name).IsValid() || Entry->bThumbnailIsPlaceholder)
			{
				return false;
			}
			FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
			const FZellvaneThumbnailRecord* Record = Cache.FindRecord(Entry->ThumbnailFile);
			return Record && Record->Brush.IsValid() && Cache.UsesTypeIcon(*Entry) == bTypeIcon;
		}

		TSharedPtr<SWidget> ShownText(const FString& Text) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("STextBlock"))
			{
				if (StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString() == Text && Widget->GetCachedGeometry().GetLocalSize().X > 0.0)
				{
					return Widget;
				}
			}
			return nullptr;
		}

		bool HasNotificationStartingWith(const FString& Start) const
		{
			return Driver->GetNotifications().ContainsByPredicate([&Start](const TSharedRef<SNotificationItem>& Item) { return Item->GetText().ToString().StartsWith(Start); });
		}
	};
}

// The texture's picture (the glow over the checker) shows on its tile in a project that holds neither asset, the
// level's tile its type icon; both have pictures of their own, and each packs as a .zip from its tile's menu.
TEST_F(FWindowedSharedEntryTest, ATextureAndALevelShowOnTheirTilesAndPackInAProjectWithoutThem)
{
	TArray<FAssetData> InProject;
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().GetAssetsByPath(FName(TEXT("/Game")), InProject, true);
	ASSERT_EQ(InProject.Num(), 0) << "the project holds no asset";
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid());
	RunHostFrames(3);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	EXPECT_TRUE(RunHostFramesUntil([this]() { return TileIsDrawn(TEXT("T_Glow"), false) && TileIsDrawn(TEXT("L_Showroom"), true); }, 60.0))
		<< "the texture's tile with its picture, the level's with its type icon over a picture of its own";
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("SharedEntries0_Tiles.png")));

	for (const TCHAR* const Text : {TEXT("T_Glow"), TEXT("L_Showroom")})
	{
		const FString Name(Text);
		const FString Zip = FPaths::Combine(ProjectDir, TEXT("Saved"), Name + TEXT(".zip"));
		PushDesktopDialogAnswer({true, {Zip}});
		ASSERT_TRUE(RightClickWidgetThroughHost(PanelTile(Name))) << TCHAR_TO_UTF8(*Name);
		ASSERT_TRUE(RunHostFramesUntil([this]() { return ShownText(TEXT("打包.zip")).IsValid(); }, 30.0));
		ASSERT_TRUE(ClickWidgetThroughHost(ShownText(TEXT("打包.zip"))));
		EXPECT_TRUE(RunHostFramesUntil([&Zip]() { return FPaths::FileExists(Zip); }, 30.0)) << TCHAR_TO_UTF8(*Name) << " packs";
		EXPECT_TRUE(HasNotificationStartingWith(TEXT("已打包 ") + Name)) << TCHAR_TO_UTF8(*Name);
		EXPECT_FALSE(HasNotificationStartingWith(TEXT("打包 ") + Name + TEXT(" 失败"))) << "no refusal for want of a picture: " << TCHAR_TO_UTF8(*Name);
	}
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("SharedEntries1_Packed.png")));
}
