/*
 * Checks how icon names are resolved to a style set and a brush: by full name across the
 * registered styles, and by class, where the lookup climbs the superclasses until a style has an
 * icon. When nothing matches, the result is an unset icon or the fallback name the caller gave.
 */
#include "Styling/AppStyle.h"
#include "Styling/SlateIconFinder.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Brushes/SlateImageBrush.h"
#include "UObject/Class.h"

#include <gtest/gtest.h>

TEST(SlateIconFinder, FindsStyleNamesInEveryRegisteredStyle)
{
	const FSlateIcon Mesh = FSlateIconFinder::FindIcon(FName(TEXT("ClassThumbnail.StaticMesh")));
	ASSERT_TRUE(Mesh.IsSet());
	EXPECT_EQ(Mesh.GetStyleSetName(), FAppStyle::GetAppStyleSetName());
	EXPECT_EQ(Mesh.GetIcon()->ImageSize, FVector2D(64.0, 64.0));
	EXPECT_EQ(FSlateIconFinder::FindIcon(FName(TEXT("ClassIcon.StaticMesh"))).GetIcon()->ImageSize, FVector2D(16.0, 16.0));
	EXPECT_FALSE(FSlateIconFinder::FindIcon(FName(TEXT("ClassIcon.NoSuchClass"))).IsSet());
	EXPECT_EQ(FSlateIconFinder::FindIcon(FName(TEXT("ClassIcon.NoSuchClass")), FName(TEXT("ClassIcon.Default"))).GetStyleName(), FName(TEXT("ClassIcon.Default")));

	// Static, so the style set itself outlives the test body. It takes ownership of the brush
	// created with new.
	static FSlateStyleSet Plugin(FName(TEXT("IconFinderTestStyle")));
	Plugin.Set("ClassIcon.PluginThing", new FSlateImageBrush(FName(TEXT("PluginThing.png")), FVector2D(16.0, 16.0)));
	FSlateStyleRegistry::RegisterSlateStyle(Plugin);
	const FSlateIcon Found = FSlateIconFinder::FindIcon(FName(TEXT("ClassIcon.PluginThing")));
	EXPECT_EQ(Found.GetStyleSetName(), FName(TEXT("IconFinderTestStyle")));
	// Unregistering keeps this test's style out of later lookups, since FindIcon searches the
	// registered styles.
	FSlateStyleRegistry::UnRegisterSlateStyle(Plugin);
}

TEST(SlateIconFinder, ClassIconsWalkTheSuperclasses)
{
	UClass* Instance = UE::StandIn::FindClassByPath(TEXT("/Script/Engine.MaterialInstanceConstant"));
	// This class has no icon of its own, so both lookups below end at MaterialFunction. The prefix
	// passed to FindCustomIconForClass changes the kind of icon and not the climb.
	UClass* Layer = UE::StandIn::FindClassByPath(TEXT("/Script/Engine.MaterialFunctionMaterialLayer"));
	UClass* Attenuation = UE::StandIn::FindClassByPath(TEXT("/Script/Engine.SoundAttenuation"));
	ASSERT_TRUE(Instance && Layer && Attenuation);
	EXPECT_EQ(FSlateIconFinder::FindIconForClass(Instance).GetStyleName(), FName(TEXT("ClassIcon.MaterialInstanceConstant")));
	EXPECT_EQ(FSlateIconFinder::FindIconForClass(Layer).GetStyleName(), FName(TEXT("ClassIcon.MaterialFunction"))) << "the nearest superclass with an icon";
	EXPECT_FALSE(FSlateIconFinder::FindIconForClass(Attenuation).IsSet());
	EXPECT_EQ(FSlateIconFinder::FindIconForClass(Attenuation, FName(TEXT("ClassIcon.Default"))).GetStyleName(), FName(TEXT("ClassIcon.Default")));
	// The brush variant reports a miss as a null pointer, where the icon variant returns an unset
	// FSlateIcon.
	EXPECT_EQ(FSlateIconFinder::FindIconBrushForClass(Attenuation), nullptr);
	EXPECT_EQ(FSlateIconFinder::FindCustomIconForClass(Layer, TEXT("ClassThumbnail")).GetStyleName(), FName(TEXT("ClassThumbnail.MaterialFunction")));
}
