/*
 * Turns an entry's own fields and the registry values of its primary asset into short labelled
 * tags, appended to the entry's tag list in memory. One builder reads the fields, the other runs a
 * table of rules over the registry data; both do nothing while the automatic tag setting is off,
 * and neither saves, so the caller writes the entry. Tags are added but not replaced here: after a
 * value changes, the old tag stays beside the new one unless the caller strips automatic tags
 * first.
 */
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "ZellvaneSettings.h"
#include "ZellvaneTagValue.h"

// Automatic tags: prefix, colon, value, derived from an entry's fields and its primary asset's registry tags.
// They are told from the user's tags by the prefix alone (ZellvanePaths::IsAutoTag), so the maintenance
// passes can strip and rebuild them without touching what the user typed.
namespace
{
	// 20 * 1024 * 1024 and 100 * 1024 * 1024 bytes. Both are exclusive upper bounds, so an entry
	// of exactly 20971520 bytes falls in the middle class.
	constexpr int64 SmallEntryBytes = 20971520;
	constexpr int64 MediumEntryBytes = 104857600;

	// A tag already present keeps its spelling and its place. AutoTagLibrary finds changed entries
	// by comparing tag counts, which works because this either appends one tag or leaves the list
	// alone.
	void AddTagUnique(FZellvaneEntry& Entry, const FString& Tag)
	{
		for (const FString& Existing : Entry.Tags)
		{
			if (Existing.Equals(Tag, ESearchCase::IgnoreCase))
			{
				return;
			}
		}
		Entry.Tags.Add(Tag);
	}

	// Up to two content folders of a "/Game/" package, without the asset's own name and without folders
	// named like the entry (an asset often sits in a folder of its own name, which says nothing).
	FString PathTagValue(const FZellvaneEntry& Entry)
	{
		if (!Entry.PrimaryPackage.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
		{
			return FString();
		}
		TArray<FString> Parts;
		// With the display name "Chair", "/Game/Env/Props/Wood/Chair/Chair" loses its root and
		// last part, then the folder "Chair"; of Env, Props and Wood the last two remain, giving
		// "Props/Wood".
		Entry.PrimaryPackage.RightChop(6).ParseIntoArray(Parts, TEXT("/"), true);
		if (Parts.Num() < 2)
		{
			return FString();
		}
		Parts.Pop();
		Parts.RemoveAll([&Entry](const FString& Part) { return Part.Equals(Entry.DisplayName, ESearchCase::IgnoreCase); });
		// The removal above can leave no folder at all; First is then 0, the loop does not run,
		// and the empty result means no path tag.
		const int32 First = FMath::Max(0, Parts.Num() - 2);
		FString Joined;
		for (int32 Index = First; Index < Parts.Num(); ++Index)
		{
			Joined += Index > First ? TEXT("/") + Parts[Index] : Parts[Index];
		}
		return Joined;
	}

	const TCHAR* SizeClass(int64 SizeBytes)
	{
		return SizeBytes < SmallEntryBytes ? TEXT("小") : SizeBytes < MediumEntryBytes ? TEXT("中") : TEXT("大");
	}

	FString CollisionLabel(const FString& Value)
	{
		// Substring tests let a value with an enum prefix match too. An unknown value passes
		// through unchanged, so its tag shows the raw text.
		if (Value.Contains(TEXT("SimpleAndComplex"), ESearchCase::IgnoreCase)) { return TEXT("简单加复杂"); }
		if (Value.Contains(TEXT("UseSimpleAsComplex"), ESearchCase::IgnoreCase)) { return TEXT("简单"); }
		if (Value.Contains(TEXT("UseComplexAsSimple"), ESearchCase::IgnoreCase)) { return TEXT("复杂"); }
		if (Value.Contains(TEXT("ProjectDefault"), ESearchCase::IgnoreCase)) { return TEXT("默认"); }
		return Value;
	}

	// Empty when the largest extent is not above 0: no tag then.
	FString ApproxSizeLabel(const FString& Value)
	{
		TArray<FString> Parts;
		Value.ParseIntoArray(Parts, TEXT("x"), false);
		double Largest = 0.0;
		for (const FString& Part : Parts)
		{
			// Text that is not a number reads as 0 and so cannot win. "120x80x40" gives 120, the
			// middle class; the labels' metres correspond to 100 units each.
			Largest = FMath::Max(Largest, FCString::Atod(*Part));
		}
		// Written as a negation so that NaN also ends here; a test for <= 0.0 would let it through
		// to a label.
		if (!(Largest > 0.0))
		{
			return FString();
		}
		return Largest >= 500.0 ? TEXT("大(5米以上)") : Largest >= 100.0 ? TEXT("中(1-5米)") : TEXT("小(1米内)");
	}

	FString TextureSizeLabel(const FString& Value)
	{
		FString Width;
		if (!Value.Split(TEXT("x"), &Width, nullptr, ESearchCase::CaseSensitive))
		{
			return TEXT("小");
		}
		// The width alone decides: "2048x512" is "2K", and 2047 is still "1K".
		const int64 Pixels = FCString::Atoi64(*Width);
		return Pixels < 1024 ? TEXT("小") : Pixels < 2048 ? TEXT("1K") : Pixels < 4096 ? TEXT("2K") : TEXT("4K以上");
	}

	FString TextureFormatLabel(const FString& Value)
	{
		// The first word in list order wins and is returned in the list's spelling, so "PF_BC7"
		// gives "BC7".
		for (const TCHAR* Word : {TEXT("BC7"), TEXT("BC5"), TEXT("BC4"), TEXT("DXT5"), TEXT("DXT1"), TEXT("HDR")})
		{
			if (Value.Contains(Word, ESearchCase::IgnoreCase))
			{
				return Word;
			}
		}
		return Value.Contains(TEXT("float"), ESearchCase::IgnoreCase) ? FString(TEXT("浮点")) : Value;
	}

	struct FMetadataTagRule
	{
		// A plain function pointer, so the lambdas in the table must not capture anything.
		const TCHAR* RegistryTag;
		// Registry value (trimmed, not empty) to the whole automatic tag; empty gives no tag.
		FString (*MakeTag)(const FString& Value);
	};

	// In the order the tags are appended.
	const FMetadataTagRule MetadataTagRules[] = {
		{TEXT("Triangles"), [](const FString& V) -> FString {
			 const int64 N = FCString::Atoi64(*V);
			 // The FString wrapper is needed because two string literals cannot be joined with +.
			 // 4999 is low, 5000 middle, 50000 high.
			 return FString(TEXT("面数:")) + (N < 5000 ? TEXT("低") : N < 50000 ? TEXT("中") : TEXT("高"));
		 }},
		{TEXT("LODs"), [](const FString& V) { return FString::Printf(TEXT("LOD:%s级"), *V); }},
		{TEXT("NaniteEnabled"), [](const FString& V) { return FString(TEXT("Nanite:")) + (ZellvaneTagValue::ReadsAsTrue(V) ? TEXT("开") : TEXT("关")); }},
		{TEXT("CollisionComplexity"), [](const FString& V) { return TEXT("碰撞:") + CollisionLabel(V); }},
		{TEXT("Materials"), [](const FString& V) -> FString {
			 const int32 N = FCString::Atoi(*V);
			 return FString(TEXT("材质数:")) + (N < 2 ? TEXT("单") : N < 4 ? TEXT("中") : TEXT("多"));
		 }},
		{TEXT("UVChannels"), [](const FString& V) { return FString::Printf(TEXT("UV:%s通道"), *V); }},
		{TEXT("CollisionPrims"), [](const FString& V) { return FString(TEXT("碰撞体:")) + (FCString::Atoi(*V) > 0 ? TEXT("有") : TEXT("无")); }},
		{TEXT("ApproxSize"), [](const FString& V) {
			 const FString Label = ApproxSizeLabel(V);
			 // Without this test an unusable size would leave a tag that is a bare prefix.
			 return Label.IsEmpty() ? FString() : TEXT("尺寸:") + Label;
		 }},
		{TEXT("Dimensions"), [](const FString& V) { return TEXT("贴图尺寸:") + TextureSizeLabel(V); }},
		{TEXT("HasAlphaChannel"), [](const FString& V) { return FString(TEXT("含透明通道:")) + (ZellvaneTagValue::ReadsAsTrue(V) ? TEXT("是") : TEXT("否")); }},
		{TEXT("Format"), [](const FString& V) { return TEXT("贴图格式:") + TextureFormatLabel(V); }},
	};
}

namespace ZellvaneSubsystem
{
	void BuildAutoTagsForEntry(FZellvaneEntry& Entry, int64 SizeBytes)
	{
		if (!FZellvaneSettings::Get().bAutoTags)
		{
			return;
		}
		TArray<FString> Candidates;
		if (!Entry.PrimaryClass.IsEmpty())
		{
			// IsAutoTag must recognise each prefix used in this file; otherwise the strip passes
			// would take the tag for the user's own and keep it.
			Candidates.Add(TEXT("类型:") + GetChineseTypeName(Entry.PrimaryClass));
		}
		if (!Entry.SourceProjectName.IsEmpty())
		{
			Candidates.Add(TEXT("源:") + Entry.SourceProjectName);
		}
		const FString PathValue = PathTagValue(Entry);
		if (!PathValue.IsEmpty())
		{
			Candidates.Add(TEXT("路径:") + PathValue);
		}
		if (SizeBytes > 0)
		{
			Candidates.Add(FString(TEXT("体积:")) + SizeClass(SizeBytes));
		}
		if (!Entry.EngineVersion.IsEmpty())
		{
			Candidates.Add(TEXT("版本:") + TrimEngineVersionForTag(Entry.EngineVersion));
		}
		for (const FString& Tag : Candidates)
		{
			AddTagUnique(Entry, Tag);
		}
	}

	void BuildAssetMetadataTags(FZellvaneEntry& Entry, const FAssetData& AssetData)
	{
		if (!FZellvaneSettings::Get().bAutoTags)
		{
			return;
		}
		for (const FMetadataTagRule& Rule : MetadataTagRules)
		{
			// Declared inside the loop so that a missing registry tag leaves it empty instead of
			// holding the previous rule's value. Empty values skip their rule, which lets one
			// table serve meshes and textures alike.
			FString Value;
			AssetData.GetTagValue(FName(Rule.RegistryTag), Value);
			Value.TrimStartAndEndInline();
			const FString Tag = Value.IsEmpty() ? FString() : Rule.MakeTag(Value);
			if (!Tag.IsEmpty())
			{
				AddTagUnique(Entry, Tag);
			}
		}
	}

	FString GetChineseTypeName(const FString& ClassName)
	{
		// Built once, on the first call. FString keys compare without regard to case, and a class
		// not listed keeps its own name as the label.
		static const TMap<FString, FString> Labels{
			{TEXT("StaticMesh"), TEXT("静态网格体")}, {TEXT("SkeletalMesh"), TEXT("骨骼网格体")}, {TEXT("Material"), TEXT("材质")},
			{TEXT("MaterialInstanceConstant"), TEXT("材质实例")}, {TEXT("Texture2D"), TEXT("贴图")}, {TEXT("Blueprint"), TEXT("蓝图")},
			{TEXT("AnimBlueprint"), TEXT("动画蓝图")}, {TEXT("AnimSequence"), TEXT("动画序列")}, {TEXT("ControlRigBlueprint"), TEXT("控制绑定蓝图")},
			{TEXT("AimOffsetBlendSpace"), TEXT("瞄准偏移混合空间")}, {TEXT("ParticleSystem"), TEXT("粒子特效")},
			{TEXT("NiagaraSystem"), TEXT("Niagara 特效")}, {TEXT("SoundWave"), TEXT("声音")}, {TEXT("Level"), TEXT("关卡")},
		};
		const FString* Label = Labels.Find(ClassName);
		return Label ? *Label : ClassName;
	}

	FString TrimEngineVersionForTag(const FString& Version)
	{
		TArray<FString> Parts;
		Version.ParseIntoArray(Parts, TEXT("."), true);
		if (Parts.Num() < 2)
		{
			return Version;
		}
		// Drops patch and build text so that such versions share one tag: "1.2.3" gives "1.2", and
		// for "1.2-ab" the cut "2-a" is trimmed from the end back to "2".
		FString Minor = Parts[1].Left(3);
		while (!Minor.IsEmpty() && !FChar::IsDigit(Minor[Minor.Len() - 1]))
		{
			Minor.LeftChopInline(1);
		}
		return Parts[0] + TEXT(".") + Minor;
	}
}
