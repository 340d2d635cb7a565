/*
 * Picks the brush shown for an asset class, trying the editor's styles first and falling back to a
 * plain colour derived from the class name. GetTypeIconBrush answers from a cache when it can;
 * otherwise it resolves the class, searches the styles from the most specific name to the
 * defaults, and stores the outcome. Callers get raw pointers, so generated brushes are kept in a
 * second map that is never emptied. Neither map is locked, so calls must not run at the same time
 * on several threads.
 */
#include "ZellvaneThumbnails.h"

#include "ZellvaneLog.h"

#include "Brushes/SlateColorBrush.h"
#include "Brushes/SlateRoundedBoxBrush.h"
#include "Styling/SlateIconFinder.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// Class names are resolved once per process: the lookup may load a package and asks several styles.
	TMap<FString, const FSlateBrush*>& ResolvedIcons()
	{
		static TMap<FString, const FSlateBrush*> Map;
		return Map;
	}

	// Holds shared pointers rather than brushes, so growth of the map moves the pointers and
	// leaves the addresses already handed out valid.
	TMap<FString, TSharedPtr<FSlateBrush>>& GeneratedIcons()
	{
		static TMap<FString, TSharedPtr<FSlateBrush>> Map;
		return Map;
	}

	// "/Script/Engine.StaticMesh" gives "StaticMesh", and "/Game/A.B:C" gives "C". A name ending
	// in a separator gives an empty string, which FindStyleIcon skips.
	FString ShortClassName(const FString& ClassName)
	{
		FString Short = ClassName;
		int32 Cut = INDEX_NONE;
		if (Short.FindLastChar(TEXT('.'), Cut))
		{
			Short = Short.Mid(Cut + 1);
		}
		if (Short.FindLastChar(TEXT(':'), Cut))
		{
			Short = Short.Mid(Cut + 1);
		}
		return Short;
	}

	// A class whose own artwork the editor files under another class's name.
	FString IconNameFor(const FString& ShortName)
	{
		return ShortName.Equals(TEXT("LevelSequence"), ESearchCase::IgnoreCase) ? FString(TEXT("LevelSequenceActor")) : ShortName;
	}

	// Goes from exact to loose: an object already in memory, a load by path, the Engine module for
	// a bare name, then the last part of the name in any package. Null is acceptable, as the style
	// search then works from names alone.
	UClass* ResolveClass(const FString& Name)
	{
		if (UClass* Found = FindObject<UClass>(nullptr, *Name))
		{
			return Found;
		}
		if (UClass* Loaded = Cast<UClass>(StaticLoadObject(UClass::StaticClass(), nullptr, *Name)))
		{
			return Loaded;
		}
		if (!Name.Contains(TEXT(".")))
		{
			if (UClass* Engine = FindObject<UClass>(nullptr, *FString::Printf(TEXT("/Script/Engine.%s"), *Name)))
			{
				return Engine;
			}
		}
		int32 Dot = INDEX_NONE;
		const FString AfterDot = Name.FindLastChar(TEXT('.'), Dot) ? Name.Mid(Dot + 1) : Name;
		return AfterDot.IsEmpty() ? nullptr : Cast<UClass>(StaticFindFirstObject(UClass::StaticClass(), *AfterDot));
	}

	const FSlateBrush* StyleBrush(const FString& StyleName)
	{
		return FSlateIconFinder::FindIcon(FName(*StyleName)).GetIcon();
	}

	// Steps of the style search; OutStyle names the style that gave a usable brush.
	const FSlateBrush* FindStyleIcon(const FString& ShortName, const FString& IconName, UClass* Class, FString& OutStyle)
	{
		// For "LevelSequence" this tries "ClassThumbnail.LevelSequenceActor", then
		// "ClassThumbnail.LevelSequence"; for "StaticMesh" both names agree and one lookup is
		// enough.
		TArray<FString> Names;
		if (!IconName.IsEmpty())
		{
			Names.Add(FString::Printf(TEXT("ClassThumbnail.%s"), *IconName));
		}
		if (!ShortName.IsEmpty() && !ShortName.Equals(IconName, ESearchCase::IgnoreCase))
		{
			Names.Add(FString::Printf(TEXT("ClassThumbnail.%s"), *ShortName));
		}
		for (const FString& StyleName : Names)
		{
			if (const FSlateBrush* Brush = StyleBrush(StyleName); ZellvaneThumbnails::IsUsableIconBrush(Brush))
			{
				OutStyle = StyleName;
				return Brush;
			}
		}
		if (Class)
		{
			// This lookup climbs the parent classes, so a subclass without artwork of its own gets
			// its parent's icon.
			const FSlateIcon ClassIcon = FSlateIconFinder::FindIconForClass(Class);
			if (const FSlateBrush* Brush = ClassIcon.IsSet() ? ClassIcon.GetIcon() : nullptr; ZellvaneThumbnails::IsUsableIconBrush(Brush))
			{
				OutStyle = TEXT("ClassIcon.<继承链>");
				return Brush;
			}
		}
		if (!ShortName.IsEmpty())
		{
			const FString StyleName = FString::Printf(TEXT("ClassIcon.%s"), *ShortName);
			if (const FSlateBrush* Brush = StyleBrush(StyleName); ZellvaneThumbnails::IsUsableIconBrush(Brush))
			{
				OutStyle = StyleName;
				return Brush;
			}
		}
		// If neither default is usable, the last one tried is still returned, so the caller has to
		// check the result.
		const FSlateBrush* Brush = nullptr;
		for (const TCHAR* Default : {TEXT("ClassThumbnail.Default"), TEXT("ClassIcon.Default")})
		{
			Brush = StyleBrush(Default);
			OutStyle = Default;
			if (ZellvaneThumbnails::IsUsableIconBrush(Brush))
			{
				break;
			}
		}
		return Brush;
	}

	const FSlateBrush* GeneratedIcon(const FString& ClassName)
	{
		TSharedPtr<FSlateBrush>& Brush = GeneratedIcons().FindOrAdd(ClassName);
		if (!Brush.IsValid())
		{
			// The low byte of the hash is the hue: a hash ending in 0x78 gives 120 of 255.
			// Saturation and value are fixed, so classes differ in hue alone.
			const uint8 Hue = (uint8)(ZellvaneThumbnails::NameColourHash(ClassName) & 0xFF);
			Brush = MakeShared<FSlateColorBrush>(FLinearColor::MakeFromHSV8(Hue, 90, 150));
			// A zero size makes IsUsableIconBrush refuse this brush, which lets callers tell a
			// generated colour from real artwork.
			Brush->ImageSize = FVector2D(0.0, 0.0);
		}
		return Brush.Get();
	}
}

namespace ZellvaneThumbnails
{
	bool IsUsableIconBrush(const FSlateBrush* Brush)
	{
		// Written as negated comparisons so that a NaN size is refused too.
		if (!Brush || !(Brush->ImageSize.X > 0.0) || !(Brush->ImageSize.Y > 0.0))
		{
			return false;
		}
		return !Brush->GetResourceName().IsNone();
	}

	const FSlateBrush* GetTypeIconBrush(const FString& ClassName)
	{
		if (ClassName.IsEmpty())
		{
			return nullptr;
		}
		if (const FSlateBrush* const* Cached = ResolvedIcons().Find(ClassName))
		{
			return *Cached;
		}
		UClass* Class = ResolveClass(ClassName);
		const FString ShortName = ShortClassName(ClassName);
		FString Style = TEXT("(none)");
		const FSlateBrush* Brush = FindStyleIcon(ShortName, IconNameFor(ShortName), Class, Style);
		const bool bUsable = IsUsableIconBrush(Brush);
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] type icon for %s -> %s (style=%s size=%.0fx%.0f res='%s')"), *ClassName,
			bUsable ? TEXT("engine class icon ✓") : TEXT("none (keep placeholder)"), *Style, Brush ? Brush->ImageSize.X : 0.0,
			Brush ? Brush->ImageSize.Y : 0.0, Brush ? *Brush->GetResourceName().ToString() : TEXT("-"));
		if (!bUsable)
		{
			Brush = GeneratedIcon(ClassName);
		}
		// The fallback is cached as well, so a failed search is not repeated. The key is the name
		// as passed: a short name and a full path of one class are resolved separately.
		ResolvedIcons().Add(ClassName, Brush);
		return Brush;
	}

	void ForgetResolvedTypeIcons() { ResolvedIcons().Empty(); }

	const FSlateBrush* GetNotInProjectBadgeBrush()
	{
		// A corner radius of 4 on an 8 x 8 brush rounds it into a green dot. Being static, it
		// keeps its address for the life of the process.
		static const FSlateRoundedBoxBrush Badge(FLinearColor(0.22f, 0.78f, 0.32f, 1.0f), 4.0f, FLinearColor::Transparent, 0.0f, FVector2D(8.0, 8.0));
		return &Badge;
	}
}
