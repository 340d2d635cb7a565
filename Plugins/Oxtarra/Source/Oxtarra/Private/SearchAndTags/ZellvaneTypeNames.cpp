/*
 * Turns asset class names into text for the user, in two independent ways. GetTypeLabel looks the
 * name up in a fixed table, through a map built from it on first use, and falls back to splitting
 * the identifier into words. GetClassDisplayName ignores that table: it asks the loaded class for
 * its display name, falls back to the raw name, and remembers each answer. The two also differ on
 * an empty name, where the first gives empty text and the second gives "Asset".
 */
#include "ZellvaneUtils.h"

#include "Templates/Casts.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"

// Text for asset class names. The fixed labels are what users of the library know the types by; classes
// missing from the table are spelled out in words rather than shown as one run-together identifier.
namespace
{
	// Both pointers refer to string literals, which live as long as the module's code, so neither
	// the table nor the map built from it owns or frees text.
	struct FTypeLabelRow
	{
		const TCHAR* ClassName;
		const TCHAR* Label;
	};

	// Keys are class names without the C++ prefix letter. Different classes may share a label, as
	// StaticMesh and StaticMeshActor do, so a label cannot be mapped back to one class.
	const FTypeLabelRow TypeLabelRows[] = {
		{TEXT("Texture2D"), TEXT("贴图")}, {TEXT("TextureCube"), TEXT("立方体贴图")}, {TEXT("Texture2DArray"), TEXT("贴图数组")},
		{TEXT("TextureCubeArray"), TEXT("立方体贴图数组")}, {TEXT("VolumeTexture"), TEXT("体积贴图")},
		{TEXT("TextureRenderTarget"), TEXT("渲染目标贴图")}, {TEXT("TextureRenderTarget2D"), TEXT("渲染目标贴图")},
		{TEXT("TextureRenderTargetCube"), TEXT("立方体渲染目标贴图")}, {TEXT("LightMapTexture2D"), TEXT("光照贴图")},
		{TEXT("MediaTexture"), TEXT("媒体贴图")}, {TEXT("RuntimeVirtualTexture"), TEXT("运行时虚拟贴图")},
		{TEXT("VirtualTextureBuilder"), TEXT("虚拟贴图构建器")}, {TEXT("RuntimeVirtualTextureVolume"), TEXT("运行时虚拟贴图体积")},
		{TEXT("Material"), TEXT("材质")}, {TEXT("MaterialInstanceConstant"), TEXT("材质实例")},
		{TEXT("MaterialInstanceDynamic"), TEXT("动态材质实例")}, {TEXT("MaterialFunction"), TEXT("材质函数")},
		{TEXT("MaterialParameterCollection"), TEXT("材质参数集")}, {TEXT("PhysicalMaterial"), TEXT("物理材质")},
		{TEXT("SubsurfaceProfile"), TEXT("次表面轮廓")}, {TEXT("StaticMesh"), TEXT("静态网格体")},
		{TEXT("StaticMeshActor"), TEXT("静态网格体")}, {TEXT("SkeletalMesh"), TEXT("骨骼网格体")},
		{TEXT("SkeletalMeshActor"), TEXT("骨骼网格体")}, {TEXT("Skeleton"), TEXT("骨骼")}, {TEXT("PhysicsAsset"), TEXT("物理资产")},
		{TEXT("FoliageType_InstancedStaticMesh"), TEXT("植被类型（实例化静态网格体）")}, {TEXT("Blueprint"), TEXT("蓝图")},
		{TEXT("WidgetBlueprint"), TEXT("控件蓝图")}, {TEXT("AnimBlueprint"), TEXT("动画蓝图")},
		{TEXT("ControlRigBlueprint"), TEXT("控制绑定蓝图")}, {TEXT("EditorUtilityWidgetBlueprint"), TEXT("编辑器工具控件蓝图")},
		{TEXT("AnimSequence"), TEXT("动画序列")}, {TEXT("AnimMontage"), TEXT("动画蒙太奇")}, {TEXT("BlendSpace"), TEXT("混合空间")},
		{TEXT("BlendSpace1D"), TEXT("混合空间（一维）")}, {TEXT("AimOffsetBlendSpace"), TEXT("瞄准偏移混合空间")},
		{TEXT("AimOffsetBlendSpace1D"), TEXT("瞄准偏移混合空间（一维）")}, {TEXT("LevelSequence"), TEXT("关卡序列")},
		{TEXT("ParticleSystem"), TEXT("粒子系统")}, {TEXT("NiagaraSystem"), TEXT("Niagara 系统")},
		{TEXT("NiagaraEmitter"), TEXT("Niagara 发射器")}, {TEXT("VectorFieldStatic"), TEXT("向量场（静态）")},
		{TEXT("World"), TEXT("关卡")}, {TEXT("Level"), TEXT("关卡")}, {TEXT("Landscape"), TEXT("地形")},
		{TEXT("LandscapeStreamingProxy"), TEXT("地形流送代理")}, {TEXT("LandscapeSplineActor"), TEXT("地形样条")},
		{TEXT("LandscapeLayerInfoObject"), TEXT("地形层信息")}, {TEXT("WorldDataLayers"), TEXT("世界数据层")},
		{TEXT("WorldPartitionMiniMap"), TEXT("世界分区小地图")}, {TEXT("MapBuildDataRegistry"), TEXT("地图构建数据")},
		{TEXT("ActorFolder"), TEXT("Actor 文件夹")}, {TEXT("DirectionalLight"), TEXT("平行光")}, {TEXT("PointLight"), TEXT("点光源")},
		{TEXT("SpotLight"), TEXT("聚光灯")}, {TEXT("RectLight"), TEXT("矩形光")}, {TEXT("SkyLight"), TEXT("天光")},
		{TEXT("SkyAtmosphere"), TEXT("天空大气")}, {TEXT("VolumetricCloud"), TEXT("体积云")},
		{TEXT("ExponentialHeightFog"), TEXT("指数高度雾")}, {TEXT("PostProcessVolume"), TEXT("后期处理体积")},
		{TEXT("PlayerStart"), TEXT("玩家起点")}, {TEXT("CameraActor"), TEXT("摄像机")}, {TEXT("TriggerBox"), TEXT("触发盒")},
		{TEXT("SceneComponent"), TEXT("场景组件")}, {TEXT("Actor"), TEXT("Actor")}, {TEXT("MediaPlayer"), TEXT("媒体播放器")},
		{TEXT("FileMediaSource"), TEXT("文件媒体源")}, {TEXT("SoundWave"), TEXT("声音波形")}, {TEXT("SoundCue"), TEXT("声音提示")},
		{TEXT("Font"), TEXT("字体")}, {TEXT("DataTable"), TEXT("数据表")}, {TEXT("CurveFloat"), TEXT("浮点曲线")},
		{TEXT("CurveVector"), TEXT("向量曲线")}, {TEXT("CurveLinearColor"), TEXT("线性颜色曲线")}, {TEXT("InputAction"), TEXT("输入操作")},
		{TEXT("InputMappingContext"), TEXT("输入映射上下文")}, {TEXT("RemoteControlPreset"), TEXT("远程控制预设")},
		{TEXT("MoviePipelinePrimaryConfig"), TEXT("影片渲染管线主配置")}, {TEXT("MoviePipelineQueue"), TEXT("影片渲染管线队列")},
		{TEXT("BehaviorTree"), TEXT("行为树")}, {TEXT("ObjectRedirector"), TEXT("对象重定向器")}, {TEXT("Exporter"), TEXT("导出器")},
	};

	// Class name (any letter case) to label; a later row never replaces an earlier one.
	const TMap<FString, const TCHAR*>& TypeLabels()
	{
		// Built by the lambda on the first call and only read afterwards. FString keys hash and
		// compare without regard to case, which is why "texture2d" finds the "Texture2D" row.
		static const TMap<FString, const TCHAR*> Labels = []
		{
			TMap<FString, const TCHAR*> Made;
			for (const FTypeLabelRow& Row : TypeLabelRows)
			{
				// TMap::Add overwrites the value of a key that is already there, so this check is
				// what lets the first row win.
				if (!Made.Contains(Row.ClassName))
				{
					Made.Add(Row.ClassName, Row.Label);
				}
			}
			return Made;
		}();
		return Labels;
	}

	// "PhysicsConstraintTemplate" -> "Physics Constraint Template"; "My_Asset" -> "My Asset"; runs of capitals stay.
	FString SpellOutClassName(const FString& ClassName)
	{
		FString Spelled = ClassName;
		Spelled.ReplaceCharInline(TCHAR('_'), TCHAR(' '), ESearchCase::CaseSensitive);
		// Walks backwards because an insertion shifts only the characters behind it, which have
		// been examined already. It stops at 1 since each step reads the character before; an
		// empty or one-letter name is left as it is.
		for (int32 Index = Spelled.Len() - 1; Index >= 1; --Index)
		{
			// Needs a lower-case letter right before the capital. "MyAsset" splits at index 2 into
			// "My Asset", while "HTTPServer" and "Texture2DSample" stay whole, because 'P', '2'
			// and 'D' are not lower case.
			if (FChar::IsUpper(Spelled[Index]) && FChar::IsLower(Spelled[Index - 1]))
			{
				Spelled.InsertAt(Index, TCHAR(' '));
			}
		}
		return Spelled;
	}
}

namespace ZellvanePaths
{
	FText GetTypeLabel(const FString& ClassName)
	{
		if (ClassName.IsEmpty())
		{
			return FText::GetEmpty();
		}
		// Find returns a pointer to the stored pointer, or null when no row matches, hence the
		// double indirection.
		if (const TCHAR* const* Label = TypeLabels().Find(ClassName))
		{
			return FText::FromString(*Label);
		}
		return FText::FromString(SpellOutClassName(ClassName));
	}

	// The cache ignores letter case like any FString-keyed map, so for a class that is not found
	// the spelling asked for first is the one shown later. The map is filled without a lock, so
	// calls must not overlap between threads.
	FText GetClassDisplayName(const FString& ClassName)
	{
		// Kept for the life of the process, even when the class loads later: labels must not change under the
		// user's eyes while the editor runs.
		static TMap<FString, FText> Cache;
		if (const FText* Cached = Cache.Find(ClassName))
		{
			return *Cached;
		}
		FText Result;
		// Searches only objects already in memory and loads nothing. A short name can match
		// several classes; NativeFirst prefers the C++ one, and NoLogging keeps such an ambiguity
		// out of the log.
		UObject* Found = ClassName.IsEmpty() ? nullptr
			: StaticFindFirstObject(UClass::StaticClass(), *ClassName, EFindFirstObjectOptions::NativeFirst, ELogVerbosity::NoLogging);
		if (const UClass* Class = Cast<UClass>(Found))
		{
			Result = Class->GetDisplayNameText();
		}
		else
		{
			// The raw name is used here, not the spelled-out form that GetTypeLabel would give.
			Result = FText::FromString(ClassName.IsEmpty() ? FString(TEXT("Asset")) : ClassName);
		}
		Cache.Add(ClassName, Result);
		return Result;
	}
}
