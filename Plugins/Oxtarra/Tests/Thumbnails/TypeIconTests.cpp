/*
 * Checks which Slate brush stands for an asset class, and when a brush counts as usable at all. A
 * lookup tries the application's styles, logs its choice once and remembers it for the rest of the
 * process; without a usable style brush it makes a coloured one from the class name. Because that
 * memory and the style registry are shared, the fixture clears the one and repairs the other
 * around each test. Most checks compare brush pointers, so an equal-looking copy would not pass.
 */
#include "ZellvaneThumbnails.h"

#include "Brushes/SlateColorBrush.h"
#include "Misc/Crc.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Testing/LogCapture.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

#include <gtest/gtest.h>

namespace
{
	const FSlateBrush* AppBrush(const TCHAR* Name)
	{
		// The null default makes a missing brush come back as null, not as a stand-by brush that
		// could hide a wrong name.
		return FAppStyle::Get().GetOptionalBrush(FName(Name), nullptr, nullptr);
	}
}

// Icons are resolved once per process: each test starts with none resolved, and leaves the styles it took away
// registered again, so the tests hold in any order and in one process.
class TypeIcons : public ::testing::Test
{
protected:
	void SetUp() override { ZellvaneThumbnails::ForgetResolvedTypeIcons(); }

	void TearDown() override
	{
		// Added styles leave before removed ones return, and the application style is named last,
		// when its style is registered again. The resolved icons are then forgotten because they
		// may point into a style that has just left.
		for (const ISlateStyle* Style : Added)
		{
			FSlateStyleRegistry::UnRegisterSlateStyle(*Style);
		}
		for (const ISlateStyle* Style : Removed)
		{
			FSlateStyleRegistry::RegisterSlateStyle(*Style);
		}
		if (!AppStyleName.IsNone())
		{
			FAppStyle::SetAppStyleSetName(AppStyleName);
		}
		ZellvaneThumbnails::ForgetResolvedTypeIcons();
	}

	// Takes the style out of the registry until the test ends.
	void RemoveStyle(const FName Name)
	{
		if (const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(Name))
		{
			// The pointer is fetched before unregistering and stays valid because the registry
			// does not own the style; TearDown registers the same object again.
			FSlateStyleRegistry::UnRegisterSlateStyle(Name);
			Removed.Add(Style);
		}
	}

	// Makes the style the application's until the test ends.
	void UseAppStyle(const ISlateStyle& Style)
	{
		// The previous name is saved before it is replaced. A second call in one test would save
		// the first test style instead, so call this once per test.
		AppStyleName = FAppStyle::GetAppStyleSetName();
		FSlateStyleRegistry::RegisterSlateStyle(Style);
		Added.Add(&Style);
		FAppStyle::SetAppStyleSetName(Style.GetStyleSetName());
	}

private:
	TArray<const ISlateStyle*> Added;
	TArray<const ISlateStyle*> Removed;
	FName AppStyleName;
};

TEST_F(TypeIcons, ResolutionOrderAndItsLogLine)
{
	FLogCapture Log;
	struct FCase
	{
		const TCHAR* ClassName;
		const TCHAR* Style;
		const TCHAR* Brush;
	};
	// The cases go from a direct hit to the last resort: the class's own thumbnail, a differently
	// named brush for LevelSequence, a parent class's icon, the part after the colon, and the
	// default. For the parent's icon the log names the inheritance chain in place of the brush.
	const FCase Cases[] = {
		{TEXT("StaticMesh"), TEXT("ClassThumbnail.StaticMesh"), TEXT("ClassThumbnail.StaticMesh")},
		{TEXT("LevelSequence"), TEXT("ClassThumbnail.LevelSequenceActor"), TEXT("ClassThumbnail.LevelSequenceActor")},
		{TEXT("/Script/Engine.MaterialFunctionMaterialLayer"), TEXT("ClassIcon.<继承链>"), TEXT("ClassIcon.MaterialFunction")},
		{TEXT("SoundBase:SoundWave"), TEXT("ClassThumbnail.SoundWave"), TEXT("ClassThumbnail.SoundWave")},
		{TEXT("FancyThingNobodyDraws"), TEXT("ClassThumbnail.Default"), TEXT("ClassThumbnail.Default")},
	};
	for (const FCase& Case : Cases)
	{
		const FSlateBrush* Brush = ZellvaneThumbnails::GetTypeIconBrush(Case.ClassName);
		EXPECT_EQ(Brush, AppBrush(Case.Brush)) << TCHAR_TO_UTF8(Case.ClassName);
		ASSERT_NE(Brush, nullptr);
		// Size and resource are taken from the brush itself, so the test does not depend on the
		// style's actual artwork.
		const FString Line = FString::Printf(TEXT("[thumb] type icon for %s -> engine class icon ✓ (style=%s size=%.0fx%.0f res='%s')"), Case.ClassName, Case.Style,
			Brush->ImageSize.X, Brush->ImageSize.Y, *Brush->GetResourceName().ToString());
		EXPECT_EQ(Log.Count(Line), 1) << TCHAR_TO_UTF8(*Line);
	}
}

TEST_F(TypeIcons, EachClassNameIsResolvedOncePerProcess)
{
	FLogCapture Log;
	const FSlateBrush* Short = ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh"));
	const FSlateBrush* Path = ZellvaneThumbnails::GetTypeIconBrush(TEXT("/Script/Engine.StaticMesh"));
	EXPECT_EQ(Short, Path) << "two entries, one brush";
	// The short name and the full path are remembered separately, so each logs once even though
	// both lead to the same brush.
	EXPECT_EQ(Log.Count(TEXT("[thumb] type icon for")), 2);
	EXPECT_EQ(ZellvaneThumbnails::GetTypeIconBrush(TEXT("staticmesh")), Short);
	EXPECT_EQ(ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh")), Short);
	EXPECT_EQ(Log.Count(TEXT("[thumb] type icon for")), 2) << "lower case hits the short name's entry";
	EXPECT_EQ(ZellvaneThumbnails::GetTypeIconBrush(TEXT("")), nullptr);
	EXPECT_EQ(Log.Count(TEXT("[thumb] type icon for")), 2) << "an empty name logs nothing";
}

TEST_F(TypeIcons, WithoutAnyUsableStyleBrushAStableColourIsGenerated)
{
	// An editor whose styles draw no class icons and no defaults.
	FAppStyle::Get();
	// Called only so that the core style is set up before it is removed below.
	FCoreStyle::Get();
	// Static, because the registry and the fixture keep its address until TearDown, which runs
	// after the test's local variables are gone.
	static FSlateStyleSet Bare(FName(TEXT("BareTestStyle")));
	RemoveStyle(FName(TEXT("EditorStyle")));
	RemoveStyle(FCoreStyle::GetCoreStyleSetName());
	UseAppStyle(Bare);
	FLogCapture Log;

	const FSlateBrush* Brush = ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh"));
	ASSERT_NE(Brush, nullptr);
	// The lookup still yields a brush, but one of size 0x0 and without a resource; that is not
	// usable, so the log says none and a colour is generated.
	EXPECT_EQ(Log.Count(TEXT("[thumb] type icon for StaticMesh -> none (keep placeholder) (style=ClassIcon.Default size=0x0 res='None')")), 1)
		<< "the style's empty brush is what the lookup gives";
	EXPECT_EQ(Brush->ImageSize, FVector2D(0.0, 0.0));
	EXPECT_TRUE(Brush->GetResourceName().IsNone());
	// The hue is the low byte of the name's hash, with fixed saturation 90 and value 150, so a
	// class keeps its colour from run to run.
	const FLinearColor Expected = FLinearColor::MakeFromHSV8((uint8)(FCrc::Strihash_DEPRECATED(TEXT("StaticMesh")) & 0xFF), 90, 150);
	EXPECT_EQ(Brush->TintColor.GetSpecifiedColor(), Expected);
	// A generated brush is remembered like a found one and comes back as the same object.
	EXPECT_EQ(ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh")), Brush);
	const FSlateBrush* Other = ZellvaneThumbnails::GetTypeIconBrush(TEXT("Material"));
	EXPECT_NE(Other, Brush);
	EXPECT_NE(Other->TintColor.GetSpecifiedColor(), Expected);
}

TEST_F(TypeIcons, UsableBrushesHaveASizeAndAResource)
{
	FSlateColorBrush Plain(FLinearColor::Red);
	EXPECT_FALSE(ZellvaneThumbnails::IsUsableIconBrush(nullptr));
	EXPECT_FALSE(ZellvaneThumbnails::IsUsableIconBrush(&Plain)) << "a colour has no resource";
	// A new brush already has a size, so the resource name alone makes it usable. At 16 x 0 it is
	// rejected again: one zero side is enough.
	FSlateBrush Named;
	Named.ResourceName = FName(TEXT("Icon.png"));
	EXPECT_TRUE(ZellvaneThumbnails::IsUsableIconBrush(&Named));
	Named.ImageSize = FVector2D(16.0, 0.0);
	EXPECT_FALSE(ZellvaneThumbnails::IsUsableIconBrush(&Named));
	FSlateBrush WithObject;
	// ResourceName stays unset here; a class object serves as a ready-made UObject with a name.
	WithObject.SetResourceObject(static_cast<UObject*>(UObject::StaticClass()));
	EXPECT_TRUE(ZellvaneThumbnails::IsUsableIconBrush(&WithObject)) << "the resource object's name counts";
}

TEST_F(TypeIcons, NotInProjectBadge)
{
	const FSlateBrush* Badge = ZellvaneThumbnails::GetNotInProjectBadgeBrush();
	ASSERT_NE(Badge, nullptr);
	// Repeated calls must return the same brush.
	EXPECT_EQ(Badge, ZellvaneThumbnails::GetNotInProjectBadgeBrush());
	EXPECT_EQ(Badge->DrawAs, ESlateBrushDrawType::RoundedBox);
	EXPECT_EQ(Badge->ImageSize, FVector2D(8.0, 8.0));
	EXPECT_EQ(Badge->TintColor.GetSpecifiedColor(), FLinearColor(0.22f, 0.78f, 0.32f, 1.0f));
	// A radius of 4 is half the 8 pixel side, which turns the rounded box into a circle.
	EXPECT_EQ(Badge->OutlineSettings.CornerRadii, FVector4(4.0, 4.0, 4.0, 4.0));
	EXPECT_EQ(Badge->OutlineSettings.Width, 0.0f);
	EXPECT_EQ(Badge->OutlineSettings.Color.GetSpecifiedColor().A, 0.0f);
}
