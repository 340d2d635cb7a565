/*
 * Follows an asset's picture from request to brush: a thumbnail widget puts its asset in the
 * pool's queue, the host's frame loop renders queued entries, and only then does the thumbnail
 * return a brush. Each test writes its packages and scans them into the registry first, because a
 * thumbnail is built from the registry's record. The second test also covers stored package
 * pictures, the shared pool and the switch that makes the thumbnail manager unavailable.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetThumbnail.h"
#include "EditorTestProject.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FrameLoop.h"
#include "Modules/ModuleManager.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/ThumbnailManagerTestHooks.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "Widgets/SWidget.h"

using namespace UE::StandIn::Testing;

namespace
{
	// Gives a one-colour square PNG, or an empty array when the wrapper is missing or refuses the
	// pixels.
	TArray<uint8> MakeSolidPng(int32 Side)
	{
		TArray<FColor> Pixels;
		Pixels.Init(FColor(200, 40, 40, 255), Side * Side);
		IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		TSharedPtr<IImageWrapper> Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
		// The size is in bytes, four per pixel: a side of 32 gives 1024 pixels and 4096 bytes.
		// BGRA is the order in which FColor lies in memory.
		if (!Png.IsValid() || !Png->SetRaw(Pixels.GetData(), Pixels.Num() * 4, Side, Side, ERGBFormat::BGRA, 8))
		{
			return {};
		}
		return Png->GetCompressed();
	}

	class AssetThumbnailPool : public FEditorTestProject
	{
	protected:
		void TearDown() override
		{
			// The switch outlives a single test, so it is put back here even when a failed
			// assertion ends the test while it is off.
			SetThumbnailManagerAvailable(true);
			FEditorTestProject::TearDown();
		}

		static FAssetData Scanned(const FString& PackageName, const FString& AssetName)
		{
			IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
			// A forced scan, since the tests write packages after the project is set up.
			Registry.ScanPathsSynchronous({TEXT("/Game/")}, true);
			return Registry.GetAssetByObjectPath(FSoftObjectPath(PackageName + TEXT(".") + AssetName));
		}
	};
}

TEST_F(AssetThumbnailPool, RendersQueuedPicturesInTheHostLoopWithinItsFrameTime)
{
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_A")));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_B")));
	const FAssetData A = Scanned(TEXT("/Game/Meshes/SM_A"), TEXT("SM_A"));
	const FAssetData B = Scanned(TEXT("/Game/Meshes/SM_B"), TEXT("SM_B"));
	ASSERT_TRUE(A.IsValid() && B.IsValid());

	// No time allowance: one picture per frame.
	const TSharedPtr<FAssetThumbnailPool> Pool = MakeShared<FAssetThumbnailPool>(8, 0.0);
	const TSharedRef<FAssetThumbnail> ThumbA = MakeShared<FAssetThumbnail>(A, 64, 64, Pool);
	const TSharedRef<FAssetThumbnail> ThumbB = MakeShared<FAssetThumbnail>(B, 64, 64, Pool);
	EXPECT_EQ(ThumbA->GetAssetData().GetObjectPathString(), TEXT("/Game/Meshes/SM_A.SM_A"));
	const TSharedRef<SWidget> WidgetA = ThumbA->MakeThumbnailWidget();
	const TSharedRef<SWidget> WidgetB = ThumbB->MakeThumbnailWidget(FAssetThumbnailConfig());
	EXPECT_EQ(Pool->GetNumQueued(), 2);
	EXPECT_EQ(ThumbA->GetRenderedBrush(), nullptr) << "nothing is drawn before the pool has rendered it";

	// Two frames take the queue from 2 to 0, in the order in which the widgets were made: A, then
	// B.
	UE::StandIn::RunFrame(1.0f / 60.0f);
	ASSERT_NE(ThumbA->GetRenderedBrush(), nullptr);
	EXPECT_EQ(ThumbB->GetRenderedBrush(), nullptr) << "the second waits for the next frame";
	EXPECT_EQ(ThumbA->GetRenderedBrush()->ImageSize, FVector2D(64.0, 64.0));
	UE::StandIn::RunFrame(1.0f / 60.0f);
	EXPECT_NE(ThumbB->GetRenderedBrush(), nullptr);
	EXPECT_EQ(Pool->GetNumQueued(), 0);
}

TEST_F(AssetThumbnailPool, ClassesWithoutRendererDrawTheirStoredThumbnailAndTheSharedPoolIsOne)
{
	// The PNG goes into the package as its thumbnail, the only picture this Blueprint can show.
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/BP/BP_Door"), TEXT("/Script/Engine.Actor"), {}, FString(), nullptr, MakeSolidPng(32)));
	const FAssetData Door = Scanned(TEXT("/Game/BP/BP_Door"), TEXT("BP_Door"));
	ASSERT_TRUE(Door.IsValid());
	const TSharedPtr<FAssetThumbnailPool> Shared = UThumbnailManager::Get().GetSharedThumbnailPool();
	ASSERT_TRUE(Shared.IsValid());
	EXPECT_EQ(UThumbnailManager::Get().GetSharedThumbnailPool(), Shared);

	const TSharedRef<FAssetThumbnail> Thumb = MakeShared<FAssetThumbnail>(Door, 128, 128, Shared);
	Thumb->MakeThumbnailWidget();
	UE::StandIn::RunFrame(1.0f / 60.0f);
	EXPECT_NE(Thumb->GetRenderedBrush(), nullptr) << "the Blueprint's package thumbnail";

	SetThumbnailManagerAvailable(false);
	EXPECT_EQ(UThumbnailManager::TryGet(), nullptr);
	SetThumbnailManagerAvailable(true);
	EXPECT_NE(UThumbnailManager::TryGet(), nullptr);
}
