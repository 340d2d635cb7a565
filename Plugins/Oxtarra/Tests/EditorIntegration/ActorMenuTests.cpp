/*
 * Checks which assets the level viewport's actor menu saves to the library for a set of actors.
 * The fixture writes packages under /Game and /Engine, starts an editor engine and places actors
 * in its world. One test calls the collecting functions directly, two click the entries of a built
 * menu and wait for the library to fill, and one calls the save functions where nothing can be
 * saved. The expected results follow one rule: a project Blueprint stands for its actor, otherwise
 * the meshes do, and assets of the engine or directly in the content root are dropped.
 */
#include "MenuTestSupport.h"
#include "ZellvaneActorMenu.h"

#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Blueprint.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "GameFramework/Actor.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	using namespace UE::StandIn::Testing;

	class FActorMenu : public FZellvaneMenuTest
	{
	protected:
		void SetUp() override
		{
			FZellvaneMenuTest::SetUp();
			UE::StandIn::Editor::StartEditorEngine();
			ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Shared")));
			ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Lamp")));
			ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/SM_AtRoot")));
			ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Engine/BasicShapes/Cube")));
			ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Lamp")));
			ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/BP_AtRoot")));
			ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Engine/Blueprints/BP_EngineLight")));
			// The scan has to follow the writing of the packages; true forces a rescan, so paths
			// that were scanned before are read again.
			Registry().ScanPathsSynchronous({TEXT("/Game/"), TEXT("/Engine/")}, true);
		}

		void TearDown() override
		{
			// RefusalsWarnAndSaveNothing has already stopped the engine by itself, so a second
			// stop has to be accepted.
			UE::StandIn::Editor::StopEditorEngine();
			FZellvaneMenuTest::TearDown();
		}

		// Usable only between the start and the stop of the editor engine, as GEditor is followed
		// without a check.
		static UWorld* World() { return GEditor->GetEditorWorldContext().World(); }

		static UStaticMesh* Mesh(const FString& PackageName)
		{
			return LoadObject<UStaticMesh>(nullptr, *ObjectPath(PackageName));
		}

		// An actor of the Blueprint's class (or a plain actor), with a static mesh component per mesh.
		static AActor* Place(const TCHAR* Blueprint, const TArray<FString>& Meshes)
		{
			UClass* Class = AActor::StaticClass();
			if (Blueprint != nullptr)
			{
				const UBlueprint* Loaded = LoadObject<UBlueprint>(nullptr, *ObjectPath(Blueprint));
				EXPECT_NE(Loaded, nullptr) << TCHAR_TO_UTF8(Blueprint);
				// A Blueprint that fails to load is reported above, and a plain actor is used so
				// that the test can go on without a null class.
				Class = Loaded != nullptr && Loaded->GeneratedClass != nullptr ? Loaded->GeneratedClass : Class;
			}
			AActor* Actor = World()->SpawnActor(Class);
			for (const FString& Each : Meshes)
			{
				UStaticMeshComponent* Component = NewObject<UStaticMeshComponent>(Actor);
				Component->SetStaticMesh(Mesh(Each));
				Actor->AddOwnedComponent(Component);
			}
			return Actor;
		}

		// The skeletal mesh is made in memory only: SetUp writes no package for it, so it must be
		// collected from the component's object.
		static AActor* PlaceSkeletal(const FString& PackageName)
		{
			UPackage* Package = CreatePackage(*PackageName);
			USkeletalMesh* Skeletal = NewObject<USkeletalMesh>(Package, FName(*FPackageName::GetShortName(PackageName)));
			AActor* Actor = World()->SpawnActor(AActor::StaticClass());
			USkeletalMeshComponent* Component = NewObject<USkeletalMeshComponent>(Actor);
			Component->SetSkeletalMeshAsset(Skeletal);
			Actor->AddOwnedComponent(Component);
			return Actor;
		}

		static TArray<FString> Collected(const TArray<AActor*>& Actors)
		{
			// All actors add to one array, so a mesh that two of them share shows up as a
			// duplicate unless it is dropped on the way.
			TArray<FAssetData> Assets;
			for (const AActor* Actor : Actors)
			{
				CollectActorAssets(Actor, Assets);
			}
			RemoveNonGameAssets(Assets);
			TArray<FString> Names;
			for (const FAssetData& Asset : Assets)
			{
				Names.Add(Asset.PackageName.ToString());
			}
			return Names;
		}

		// The viewport's actor menu with the module's entries after "ActorOptions", in a window.
		void OpenActorMenu(const TArray<AActor*>& Selected)
		{
			// The extender gets the selection now, and the entries act on it when clicked later.
			// They attach to the section name "ActorOptions", which the builder below has to use.
			const TSharedRef<FExtender> Extender = OnExtendLevelViewportContextMenu(MakeShared<FUICommandList>(), Selected);
			FMenuBuilder Builder(true, nullptr, Extender);
			Builder.BeginSection("ActorOptions", FText::FromString(TEXT("Actor Options")));
			Builder.AddMenuEntry(FText::FromString(TEXT("Pilot")), FText::GetEmpty(), FSlateIcon(), FUIAction());
			Builder.EndSection();
			AssetMenu = Builder.MakeWidget();
			MenuWindow = Driver->OpenWindow(AssetMenu.ToSharedRef(), FVector2D(320.0, 160.0));
			Driver->Frame();
		}

		void WaitForEntries(int32 Count)
		{
			EXPECT_TRUE(FTestFrames::PumpUntil(
				[this, Count]() {
					// Saving may open a dialog that asks about dependencies; it is confirmed on
					// each poll where it is found. The count has to match exactly, and fewer
					// entries end in the timeout of 30 s.
					if (const TSharedPtr<SWidget> Confirm = Driver->FindByText(TEXT("确定并保存")))
					{
						Driver->Click(Confirm);
					}
					return FZellvaneManager::Get().GetEntries().Num() == Count;
				},
				30.0, 0.02));
		}
	};
}

TEST_F(FActorMenu, EachActorSetUpGivesItsAssets)
{
	struct FCase
	{
		const TCHAR* Name;
		TFunction<TArray<AActor*>()> Place;
		TArray<FString> Expected;
	};
	// In the engine Blueprint case, BP_EngineLight is not a project asset, so its meshes SM_Lamp
	// and Cube are taken; Cube lies under /Engine and is removed, which leaves SM_Lamp.
	const TArray<FCase> Cases = {
		{TEXT("project Blueprint: the Blueprint only"), []() { return TArray<AActor*>{Place(TEXT("/Game/Blueprints/BP_Lamp"), {TEXT("/Game/Props/SM_Lamp")})}; },
			{TEXT("/Game/Blueprints/BP_Lamp")}},
		{TEXT("engine Blueprint: its meshes"),
			[]() { return TArray<AActor*>{Place(TEXT("/Engine/Blueprints/BP_EngineLight"), {TEXT("/Game/Props/SM_Lamp"), TEXT("/Engine/BasicShapes/Cube")})}; },
			{TEXT("/Game/Props/SM_Lamp")}},
		{TEXT("two actors sharing a mesh"),
			[]() { return TArray<AActor*>{Place(nullptr, {TEXT("/Game/Props/SM_Shared")}), Place(nullptr, {TEXT("/Game/Props/SM_Shared")})}; },
			{TEXT("/Game/Props/SM_Shared")}},
		{TEXT("static then skeletal meshes"), []() { return TArray<AActor*>{Place(nullptr, {TEXT("/Game/Props/SM_Lamp")}), PlaceSkeletal(TEXT("/Game/Chars/SK_Hero"))}; },
			{TEXT("/Game/Props/SM_Lamp"), TEXT("/Game/Chars/SK_Hero")}},
		{TEXT("content root mesh"), []() { return TArray<AActor*>{Place(nullptr, {TEXT("/Game/SM_AtRoot")})}; }, {}},
		{TEXT("content root Blueprint: nothing, not even its meshes"), []() { return TArray<AActor*>{Place(TEXT("/Game/BP_AtRoot"), {TEXT("/Game/Props/SM_Lamp")})}; }, {}},
		{TEXT("null actor"), []() { return TArray<AActor*>{nullptr}; }, {}},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Collected(Case.Place()), Case.Expected) << TCHAR_TO_UTF8(Case.Name);
	}
	// An actor placed from a Blueprint knows only its class, so the class has to lead back to the
	// Blueprint.
	const UBlueprint* Lamp = LoadObject<UBlueprint>(nullptr, *ObjectPath(TEXT("/Game/Blueprints/BP_Lamp")));
	ASSERT_NE(Lamp, nullptr);
	const UBlueprintGeneratedClass* Generated = Cast<UBlueprintGeneratedClass>(Lamp->GeneratedClass);
	ASSERT_NE(Generated, nullptr);
	EXPECT_EQ(Generated->ClassGeneratedBy, Lamp);
	EXPECT_TRUE(Generated->IsChildOf(AActor::StaticClass()));
}

TEST_F(FActorMenu, SelectedActorsEntrySavesTheirAssetsAndSkipsDestroyedOnes)
{
	AActor* Lamp = Place(TEXT("/Game/Blueprints/BP_Lamp"), {});
	AActor* Prop = Place(nullptr, {TEXT("/Game/Props/SM_Shared")});
	// Three pointers, one of them null, give two assets: BP_Lamp and SM_Shared.
	OpenActorMenu({Lamp, Prop, nullptr});
	EXPECT_EQ(MenuLabels(), (TArray<FString>{TEXT("Pilot"), TEXT("导出到Oxtarra"), TEXT("导出所有到Oxtarra")}));
	FLogCapture Log;
	ASSERT_TRUE(Driver->Click(MenuRow(TEXT("导出到Oxtarra"))));
	EXPECT_TRUE(Log.Contains(TEXT("Saving 2 asset(s) from the selected actor(s) to the library")));
	WaitForEntries(2);

	OpenActorMenu({Prop});
	// Destroyed while the menu is open, so the entry has to find this out when clicked and not
	// when built.
	ASSERT_TRUE(Prop->Destroy());
	ASSERT_TRUE(Driver->Click(MenuRow(TEXT("导出到Oxtarra"))));
	EXPECT_TRUE(HasNotification(*Driver, TEXT("选中的 Actor 没有可保存的资产（蓝图或网格）"), SNotificationItem::CS_None));
}

TEST_F(FActorMenu, WithoutSelectionOnlyTheLevelEntryIsEnabledAndItTakesEveryActor)
{
	Place(TEXT("/Game/Blueprints/BP_Lamp"), {TEXT("/Game/Props/SM_Lamp")});
	Place(nullptr, {TEXT("/Game/Props/SM_Shared"), TEXT("/Engine/BasicShapes/Cube")});
	Place(nullptr, {TEXT("/Game/SM_AtRoot")});
	// The level holds BP_Lamp, whose own SM_Lamp is not listed, then SM_Shared with an engine Cube
	// that is dropped, and a content root mesh that is dropped: two assets from three actors.
	OpenActorMenu({});
	EXPECT_FALSE(MenuRow(TEXT("导出到Oxtarra"))->IsEnabled());
	EXPECT_TRUE(MenuRow(TEXT("导出所有到Oxtarra"))->IsEnabled());
	FLogCapture Log;
	ASSERT_TRUE(Driver->Click(MenuRow(TEXT("导出所有到Oxtarra"))));
	EXPECT_TRUE(Log.Contains(TEXT("Exporting 2 asset(s) from this level to the library")));
	WaitForEntries(2);
	TArray<FString> Names;
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		Names.Add(Entry->DisplayName);
	}
	Names.Sort();
	EXPECT_EQ(Names, (TArray<FString>{TEXT("BP_Lamp"), TEXT("SM_Shared")}));
}

TEST_F(FActorMenu, RefusalsWarnAndSaveNothing)
{
	FLogCapture Log;
	SaveLevelActorsAssets();
	EXPECT_TRUE(HasNotification(*Driver, TEXT("这个关卡里没有找到可保存的素材（蓝图或网格）"), SNotificationItem::CS_None)) << "an empty level";
	SaveSelectedActorsAssets({});
	EXPECT_TRUE(HasNotification(*Driver, TEXT("选中的 Actor 没有可保存的资产（蓝图或网格）"), SNotificationItem::CS_None));
	// Without an editor engine there is no world, which has its own message, distinct from that of
	// an empty level.
	UE::StandIn::Editor::StopEditorEngine();
	SaveLevelActorsAssets();
	EXPECT_TRUE(HasNotification(*Driver, TEXT("没有打开任何关卡"), SNotificationItem::CS_None));
	EXPECT_FALSE(Log.Contains(TEXT("[dep-survey]")));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}
