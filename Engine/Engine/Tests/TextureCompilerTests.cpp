/*
 * Checks that finishing the build of a loaded texture leaves no work pending and its pixels
 * readable, using a package in a temporary folder mounted as /Game/.
 */
#include "Engine/Texture2D.h"
#include "Misc/PackageName.h"
#include "Testing/StandInTestAssetFactory.h"
#include "TextureCompiler.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>

// Callers finish a texture's build before reading its pixels; a loaded stand-in texture is ready at once.
TEST(TextureCompiler, FinishingALoadedTextureLeavesItsPixelsReadable)
{
	// mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
	// literal.
	char Template[] = "/tmp/oxtarra-texcomp-XXXXXX";
	const std::filesystem::path Dir = mkdtemp(Template);
	FPackageName::RegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Dir / "Content").string()));
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_Check"), 8, 4));
	UTexture2D* Texture = LoadObject<UTexture2D>(nullptr, TEXT("/Game/T/T_Check.T_Check"));
	ASSERT_NE(Texture, nullptr);

	// The null entry checks that the list may contain one.
	FTextureCompilingManager::Get().FinishCompilation({Texture, nullptr});
	EXPECT_FALSE(Texture->IsCompiling());
	EXPECT_EQ(FTextureCompilingManager::Get().GetNumRemainingTextures(), 0);
	// 8 by 4 texels at 4 bytes each, 128 bytes.
	EXPECT_EQ(Texture->GetPixels().Num(), 8 * 4 * 4);
	FPackageName::UnRegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Dir / "Content").string()));
	std::filesystem::remove_all(Dir);
}
