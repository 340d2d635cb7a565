/*
 * Checks the names shown for asset classes: a label table with a spelled-out fallback, and a
 * display name taken from reflection. The second test depends on its order of calls, because the
 * class must be asked about once before asset data brings it into being.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"

namespace
{
	// Compares case-sensitively because FString's own == ignores case and would accept "A BC" for
	// "a BC".
	bool SameText(const FText& Text, const TCHAR* Expected)
	{
		return Text.ToString().Equals(Expected, ESearchCase::CaseSensitive);
	}
}

TEST(TypeNames, LabelsFromTheTableAndSpelledOutNames)
{
	struct FCase
	{
		const TCHAR* ClassName;
		const TCHAR* Label;
	};
	// Table lookups ignore case. Names outside it are split where a capital follows a lower-case
	// letter, so "aBC" gives "a BC" while "UIWidget" stays whole. An underscore becomes a blank
	// even at either end.
	const FCase Cases[] = {
		{TEXT("StaticMesh"), TEXT("静态网格体")},
		{TEXT("staticmesh"), TEXT("静态网格体")},
		{TEXT("STATICMESH"), TEXT("静态网格体")},
		{TEXT("StaticMeshActor"), TEXT("静态网格体")},
		{TEXT("World"), TEXT("关卡")},
		{TEXT("Level"), TEXT("关卡")},
		{TEXT("TextureRenderTarget2D"), TEXT("渲染目标贴图")},
		{TEXT("FoliageType_InstancedStaticMesh"), TEXT("植被类型（实例化静态网格体）")},
		{TEXT("NiagaraSystem"), TEXT("Niagara 系统")},
		{TEXT("Exporter"), TEXT("导出器")},
		{TEXT("Actor"), TEXT("Actor")},
		{TEXT("SoundAttenuation"), TEXT("Sound Attenuation")},
		{TEXT("PhysicsConstraintTemplate"), TEXT("Physics Constraint Template")},
		{TEXT("My_Asset"), TEXT("My Asset")},
		{TEXT("UIWidget"), TEXT("UIWidget")},
		{TEXT("aBC"), TEXT("a BC")},
		{TEXT("_x_"), TEXT(" x ")},
		{TEXT("A"), TEXT("A")},
		{TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		const FText Label = ZellvanePaths::GetTypeLabel(Case.ClassName);
		EXPECT_TRUE(SameText(Label, Case.Label)) << TCHAR_TO_UTF8(Case.ClassName) << " -> " << TCHAR_TO_UTF8(*Label.ToString());
	}
}

TEST(TypeNames, ClassDisplayNameAsksReflectionAndKeepsItsFirstAnswer)
{
	EXPECT_TRUE(SameText(ZellvanePaths::GetClassDisplayName(TEXT("")), TEXT("Asset")));
	EXPECT_TRUE(SameText(ZellvanePaths::GetClassDisplayName(TEXT("StaticMesh")), TEXT("Static Mesh")))
		<< "the class table's display name: " << TCHAR_TO_UTF8(*ZellvanePaths::GetClassDisplayName(TEXT("StaticMesh")).ToString());

	// A class no package has named yet is shown by its name, and stays so after a package makes it known.
	const TCHAR* Late = TEXT("OxtarraLateTestClass");
	// The name must be unknown up to this call, or the fallback to the raw name would not be
	// reached.
	EXPECT_TRUE(SameText(ZellvanePaths::GetClassDisplayName(Late), Late));
	const FAssetData Foreign(TEXT("/Game/Late/Thing"), TEXT("/Game/Late/Thing.Thing"), FTopLevelAssetPath(TEXT("/Script/LateModule"), Late));
	ASSERT_NE(Foreign.GetClass(), nullptr) << "the registry's asset data makes the class it names";
	EXPECT_TRUE(SameText(ZellvanePaths::GetClassDisplayName(Late), Late));
}
