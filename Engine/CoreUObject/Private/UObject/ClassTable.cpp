/*
 * Holds the table of classes and makes UClass objects from it on demand, each under the package
 * named in its path. Every lookup takes the object system's mutex and calls Bootstrap, which makes
 * the few classes that refer to each other; MakeClass then builds the rest, bases first. Classes
 * can come from a row in GClassRows, from native registration or from a bare path, and all end up
 * in one shared FTableState. The UClass methods at the end walk the SuperClass chain that is set
 * up here.
 */
#include "ObjectSystemPrivate.h"

#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <unordered_map>

// The base, display name, flags and factory of a class are written only through these functions in
// this code. None of them takes the mutex, so callers that change a shared class hold it
// themselves.
struct FStandInClassTable
{
	static void Init(UClass* Class, UClass* Super, const FString& DisplayName)
	{
		Class->SuperClass = Super;
		// An empty display name falls back to the bare class name, so a class doesn't end up with
		// a blank one.
		Class->DisplayName = DisplayName.IsEmpty() ? Class->GetName() : DisplayName;
	}
	// Replaces the whole set of flags. A caller that wants to keep the old ones must pass them in
	// too, as RegisterNativeClass does.
	static void SetFlags(UClass* Class, EClassFlags Flags) { Class->ClassFlags = Flags; }
	static void SetFactory(UClass* Class, UE::StandIn::FObjectFactory Factory) { Class->Factory = Factory; }
};

namespace
{
	// One class known in advance. The order of rows doesn't matter, since MakeClass makes a
	// missing base first, but the bases must not form a loop or that recursion would not end.
	struct FClassRow
	{
		const TCHAR* Path;
		// Null only for Object, the root. A base without a row of its own would be made as an
		// unknown class directly under Object.
		const TCHAR* Super;
		// Null means the name is derived from the class name by SplitIntoWords.
		const TCHAR* DisplayName;
		// Set when the class is made, together with CLASS_Native.
		EClassFlags Flags;
	};

	// The engine classes callers name, with their bases as in the engine. Display names are the engine's
	// (the class name split into words) unless given.
	const FClassRow GClassRows[] = {
		{TEXT("/Script/CoreUObject.Object"), nullptr, nullptr, CLASS_None},
		{TEXT("/Script/CoreUObject.Field"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/CoreUObject.Struct"), TEXT("/Script/CoreUObject.Field"), nullptr, CLASS_None},
		{TEXT("/Script/CoreUObject.Class"), TEXT("/Script/CoreUObject.Struct"), nullptr, CLASS_None},
		{TEXT("/Script/CoreUObject.ScriptStruct"), TEXT("/Script/CoreUObject.Struct"), nullptr, CLASS_None},
		{TEXT("/Script/CoreUObject.Enum"), TEXT("/Script/CoreUObject.Field"), nullptr, CLASS_None},
		{TEXT("/Script/CoreUObject.Function"), TEXT("/Script/CoreUObject.Struct"), nullptr, CLASS_None},
		{TEXT("/Script/CoreUObject.Package"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/CoreUObject.ObjectRedirector"), TEXT("/Script/CoreUObject.Object"), TEXT("Redirector"), CLASS_None},
		{TEXT("/Script/Engine.StreamableRenderAsset"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.StaticMesh"), TEXT("/Script/Engine.StreamableRenderAsset"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.SkinnedAsset"), TEXT("/Script/Engine.StreamableRenderAsset"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.SkeletalMesh"), TEXT("/Script/Engine.SkinnedAsset"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.Skeleton"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.PhysicsAsset"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.AnimationAsset"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.AnimSequenceBase"), TEXT("/Script/Engine.AnimationAsset"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.AnimSequence"), TEXT("/Script/Engine.AnimSequenceBase"), TEXT("Animation Sequence"), CLASS_None},
		{TEXT("/Script/Engine.AnimMontage"), TEXT("/Script/Engine.AnimSequenceBase"), TEXT("Animation Montage"), CLASS_None},
		{TEXT("/Script/Engine.BlendSpace"), TEXT("/Script/Engine.AnimationAsset"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.BlueprintCore"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.Blueprint"), TEXT("/Script/Engine.BlueprintCore"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.AnimBlueprint"), TEXT("/Script/Engine.Blueprint"), TEXT("Animation Blueprint"), CLASS_None},
		{TEXT("/Script/UMGEditor.BaseWidgetBlueprint"), TEXT("/Script/Engine.Blueprint"), nullptr, CLASS_Abstract},
		{TEXT("/Script/UMGEditor.WidgetBlueprint"), TEXT("/Script/UMGEditor.BaseWidgetBlueprint"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.BlueprintGeneratedClass"), TEXT("/Script/CoreUObject.Class"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.AnimBlueprintGeneratedClass"), TEXT("/Script/Engine.BlueprintGeneratedClass"), nullptr, CLASS_None},
		{TEXT("/Script/UMG.WidgetBlueprintGeneratedClass"), TEXT("/Script/Engine.BlueprintGeneratedClass"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.UserDefinedStruct"), TEXT("/Script/CoreUObject.ScriptStruct"), TEXT("Structure"), CLASS_None},
		{TEXT("/Script/Engine.UserDefinedEnum"), TEXT("/Script/CoreUObject.Enum"), TEXT("Enumeration"), CLASS_None},
		{TEXT("/Script/Engine.MaterialInterface"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.Material"), TEXT("/Script/Engine.MaterialInterface"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.MaterialInstance"), TEXT("/Script/Engine.MaterialInterface"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.MaterialInstanceConstant"), TEXT("/Script/Engine.MaterialInstance"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.MaterialInstanceDynamic"), TEXT("/Script/Engine.MaterialInstance"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.MaterialFunctionInterface"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.MaterialFunction"), TEXT("/Script/Engine.MaterialFunctionInterface"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.MaterialFunctionMaterialLayer"), TEXT("/Script/Engine.MaterialFunction"), TEXT("Material Layer"), CLASS_None},
		{TEXT("/Script/Engine.MaterialFunctionMaterialLayerBlend"), TEXT("/Script/Engine.MaterialFunction"), TEXT("Material Layer Blend"), CLASS_None},
		{TEXT("/Script/Engine.RuntimeVirtualTexture"), TEXT("/Script/CoreUObject.Object"), TEXT("Runtime Virtual Texture"), CLASS_None},
		{TEXT("/Script/Engine.MaterialFunctionInstance"), TEXT("/Script/Engine.MaterialFunctionInterface"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.MaterialParameterCollection"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.SubsurfaceProfile"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.Texture"), TEXT("/Script/Engine.StreamableRenderAsset"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.Texture2D"), TEXT("/Script/Engine.Texture"), TEXT("Texture"), CLASS_None},
		{TEXT("/Script/Engine.TextureCube"), TEXT("/Script/Engine.Texture"), TEXT("Texture Cube"), CLASS_None},
		{TEXT("/Script/Engine.TextureRenderTarget"), TEXT("/Script/Engine.Texture"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.TextureRenderTarget2D"), TEXT("/Script/Engine.TextureRenderTarget"), TEXT("Render Target"), CLASS_None},
		{TEXT("/Script/Engine.SoundBase"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.SoundWave"), TEXT("/Script/Engine.SoundBase"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.SoundCue"), TEXT("/Script/Engine.SoundBase"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.SoundAttenuation"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.SoundClass"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.World"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.Level"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.CurveBase"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.CurveFloat"), TEXT("/Script/Engine.CurveBase"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.CurveVector"), TEXT("/Script/Engine.CurveBase"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.CurveLinearColor"), TEXT("/Script/Engine.CurveBase"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.DataTable"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.CurveTable"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.DataAsset"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.PrimaryDataAsset"), TEXT("/Script/Engine.DataAsset"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.FXSystemAsset"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Niagara.NiagaraSystem"), TEXT("/Script/Engine.FXSystemAsset"), nullptr, CLASS_None},
		{TEXT("/Script/Niagara.NiagaraEmitter"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.ParticleSystem"), TEXT("/Script/Engine.FXSystemAsset"), TEXT("Cascade Particle System"), CLASS_None},
		{TEXT("/Script/Engine.Font"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.FontFace"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/PhysicsCore.PhysicalMaterial"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/MovieScene.MovieSceneSequence"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/LevelSequence.LevelSequence"), TEXT("/Script/MovieScene.MovieSceneSequence"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.Actor"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.StaticMeshActor"), TEXT("/Script/Engine.Actor"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.ActorComponent"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.SceneComponent"), TEXT("/Script/Engine.ActorComponent"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.PrimitiveComponent"), TEXT("/Script/Engine.SceneComponent"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.MeshComponent"), TEXT("/Script/Engine.PrimitiveComponent"), nullptr, CLASS_Abstract},
		{TEXT("/Script/Engine.StaticMeshComponent"), TEXT("/Script/Engine.MeshComponent"), nullptr, CLASS_None},
		{TEXT("/Script/Engine.Commandlet"), TEXT("/Script/CoreUObject.Object"), nullptr, CLASS_Abstract},
	};

	// "TextureRenderTarget2D" -> "Texture Render Target 2D", as the engine splits names for display.
	FString SplitIntoWords(const FString& Name)
	{
		FString Result;
		for (int32 Index = 0; Index < Name.Len(); ++Index)
		{
			const TCHAR Ch = Name[Index];
			// A zero stands in for the missing neighbour at either end. It falls in none of the
			// ranges below, so the ends need no tests of their own.
			const TCHAR Prev = Index > 0 ? Name[Index - 1] : 0;
			const TCHAR Next = Index + 1 < Name.Len() ? Name[Index + 1] : 0;
			const bool bUpper = Ch >= 'A' && Ch <= 'Z';
			const bool bDigit = Ch >= '0' && Ch <= '9';
			const bool bPrevLower = Prev >= 'a' && Prev <= 'z';
			const bool bPrevUpper = Prev >= 'A' && Prev <= 'Z';
			const bool bPrevDigit = Prev >= '0' && Prev <= '9';
			const bool bNextLower = Next >= 'a' && Next <= 'z';
			// A capital starts a word after a lower-case letter, or when it ends a run of capitals
			// and a lower-case letter follows. In FXSystemAsset the X is followed by S and stays
			// with F, the S is followed by y and is split off, and the A follows m, which gives FX
			// System Asset.
			if (Index > 0 && ((bUpper && (bPrevLower || bPrevDigit || (bPrevUpper && bNextLower))) || (bDigit && !bPrevDigit)))
			{
				Result += TEXT(" ");
			}
			Result.AppendChar(Ch);
		}
		return Result;
	}

	struct FTableState
	{
		// Every class made so far, keyed by its lower-cased path.
		std::unordered_map<std::u16string, UClass*> ByPath;
		// Points into GClassRows, which is never changed, so the pointers stay good.
		std::unordered_map<std::u16string, const FClassRow*> Rows;
		// The same classes as ByPath, in the order they were made. Both must be filled together,
		// or GetAllClasses and the search by short name would miss a class.
		TArray<UClass*> Classes;
		bool bBootstrapped = false;
	};

	FTableState& GetState()
	{
		// Made on first use, so registrations that run during static initialization find it ready.
		// It is never deleted, so code running at exit can still use it.
		static FTableState* State = new FTableState();
		return *State;
	}

	// Lower-casing makes lookups ignore case: /Script/Engine.World and /script/engine.world share
	// one key. The class itself keeps the spelling it was first made with.
	std::u16string Key(const FString& Text)
	{
		const FString Lower = Text.ToLower();
		return std::u16string(*Lower, Lower.Len());
	}

	// Splits at the last dot: /Script/Engine.World gives /Script/Engine and World. Refuses a path
	// without a leading slash, with an empty package or class name, or with a slash or colon after
	// the dot. The outputs may already be set when that last test fails, so use them only on true.
	bool SplitClassPath(const FString& Path, FString& OutPackage, FString& OutName)
	{
		int32 Dot = INDEX_NONE;
		if (!Path.StartsWith(TEXT("/")) || !Path.FindLastChar('.', Dot) || Dot <= 1 || Dot == Path.Len() - 1)
		{
			return false;
		}
		OutPackage = Path.Left(Dot);
		OutName = Path.Mid(Dot + 1);
		return !OutName.Contains(TEXT("/")) && !OutName.Contains(TEXT(":"));
	}

	UPackage* FindOrAddNativePackage(const FString& PackageName);
	UClass* MakeClass(const FString& Path);

	// Runs its work once; callers hold the mutex. MakeClass depends on it, because it looks up
	// Object and Class in ByPath without checking that they are there.
	void Bootstrap()
	{
		FTableState& State = GetState();
		if (State.bBootstrapped)
		{
			return;
		}
		// Set before the work, so a nested call returns at once instead of making the root classes
		// a second time.
		State.bBootstrapped = true;
		for (const FClassRow& Row : GClassRows)
		{
			State.Rows[Key(Row.Path)] = &Row;
		}
		// Object, Class and Package refer to each other: make them first, then give every one its class.
		UClass* ObjectClass = new UClass();
		UClass* ClassClass = new UClass();
		UClass* PackageClass = new UClass();
		UPackage* CorePackage = new UPackage();
		// Only pointers are handed over here, so the package can take PackageClass as its class
		// before that object has a class of its own.
		UE::StandIn::ObjectSystem::AdoptBootstrapObject(CorePackage, PackageClass, FName(TEXT("/Script/CoreUObject")), nullptr);
		UE::StandIn::ObjectSystem::AdoptBootstrapObject(ObjectClass, ClassClass, FName(TEXT("Object")), CorePackage);
		// Class is its own class, which ends the chain of asking for the class of a class.
		UE::StandIn::ObjectSystem::AdoptBootstrapObject(ClassClass, ClassClass, FName(TEXT("Class")), CorePackage);
		UE::StandIn::ObjectSystem::AdoptBootstrapObject(PackageClass, ClassClass, FName(TEXT("Package")), CorePackage);
		// These entries must exist before MakeClass is called below. Otherwise it would make a
		// second Object as the base of Field and give the new classes a null class.
		State.ByPath[Key(TEXT("/Script/CoreUObject.Object"))] = ObjectClass;
		State.ByPath[Key(TEXT("/Script/CoreUObject.Class"))] = ClassClass;
		State.ByPath[Key(TEXT("/Script/CoreUObject.Package"))] = PackageClass;
		State.Classes.Add(ObjectClass);
		State.Classes.Add(ClassClass);
		State.Classes.Add(PackageClass);
		CorePackage->SetPackageFlags(PKG_CompiledIn);
		FStandInClassTable::Init(ObjectClass, nullptr, TEXT("Object"));
		// Class derives from Struct, which is not made yet. This call makes Struct, and Field
		// before it, and stops at Object, which is already in the table.
		FStandInClassTable::Init(ClassClass, MakeClass(TEXT("/Script/CoreUObject.Struct")), TEXT("Class"));
		FStandInClassTable::Init(PackageClass, ObjectClass, TEXT("Package"));
	}

	UPackage* FindOrAddNativePackage(const FString& PackageName)
	{
		if (UPackage* Existing = static_cast<UPackage*>(UE::StandIn::ObjectSystem::FindByPath(PackageName)))
		{
			return Existing;
		}
		UPackage* Package = new UPackage();
		UE::StandIn::ObjectSystem::AdoptBootstrapObject(Package, UPackage::StaticClass(), FName(*PackageName), nullptr);
		Package->SetPackageFlags(PKG_CompiledIn);
		return Package;
	}

	// Returns the class for a path and makes it if needed; null only when the path can't be split.
	// Callers hold the mutex and have run Bootstrap.
	UClass* MakeClass(const FString& Path)
	{
		FTableState& State = GetState();
		const std::u16string PathKey = Key(Path);
		if (auto Found = State.ByPath.find(PathKey); Found != State.ByPath.end())
		{
			return Found->second;
		}
		FString PackageName;
		FString Name;
		if (!SplitClassPath(Path, PackageName, Name))
		{
			return nullptr;
		}
		auto Row = State.Rows.find(PathKey);
		const FClassRow* ClassRow = Row == State.Rows.end() ? nullptr : Row->second;
		// A row with a base makes that base first, and a row without one is the root. A path with
		// no row gets Object: /Script/MyGame.Thing starts out directly under it, until
		// RegisterNativeClass or InitGeneratedClass sets another base.
		UClass* Super = ClassRow && ClassRow->Super ? MakeClass(ClassRow->Super) : (ClassRow ? nullptr : State.ByPath[Key(TEXT("/Script/CoreUObject.Object"))]);
		UClass* Class = new UClass();
		UE::StandIn::ObjectSystem::AdoptBootstrapObject(Class, State.ByPath[Key(TEXT("/Script/CoreUObject.Class"))], FName(*Name), FindOrAddNativePackage(PackageName));
		State.ByPath[PathKey] = Class;
		State.Classes.Add(Class);
		// The split name is a temporary that lives until this call ends, long enough for its text
		// to be copied into the FString parameter.
		FStandInClassTable::Init(Class, Super, ClassRow && ClassRow->DisplayName ? ClassRow->DisplayName : *SplitIntoWords(Name));
		// Without a row the class is not marked native, which leaves InitGeneratedClass free to
		// set its base later.
		if (ClassRow)
		{
			FStandInClassTable::SetFlags(Class, ClassRow->Flags | CLASS_Native);
		}
		return Class;
	}
}

namespace UE::StandIn
{
	// Ties a C++ class to its entry in the table. For a path with a row the base in the row stands
	// and SuperClass is ignored; for other paths SuperClass replaces the Object base from
	// MakeClass, even if the class was made earlier by path alone. Registering again replaces the
	// factory.
	UClass* RegisterNativeClass(const TCHAR* ClassPath, UClass* SuperClass, FObjectFactory Factory)
	{
		// The mutex is recursive because making a class can come back here through
		// UPackage::StaticClass on the same thread.
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		Bootstrap();
		const bool bKnown = GetState().Rows.count(Key(ClassPath)) > 0;
		UClass* Class = MakeClass(ClassPath);
		// A native path that can't be split is a programming error, so it stops here.
		check(Class);
		// A class that was its own base would make the walks up the chain run forever.
		if (!bKnown && SuperClass && Class != SuperClass)
		{
			FStandInClassTable::Init(Class, SuperClass, SplitIntoWords(Class->GetName()));
		}
		FStandInClassTable::SetFactory(Class, Factory);
		FStandInClassTable::SetFlags(Class, Class->GetClassFlags() | CLASS_Native);
		return Class;
	}

	// Sets the base of a class that has no native side. It refuses null, native classes and a base
	// that already derives from the class: if B derives from A, giving A the base B would close a
	// loop. Flags and factory stay as they are.
	bool InitGeneratedClass(UClass* Class, UClass* SuperClass)
	{
		if (!Class || !SuperClass || Class->IsNative() || Class == SuperClass || SuperClass->IsChildOf(Class))
		{
			return false;
		}
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		FStandInClassTable::Init(Class, SuperClass, SplitIntoWords(Class->GetName()));
		return true;
	}

	// Makes a class only if it has a row, so asking for an unknown path returns null and adds
	// nothing. FindOrAddClassByPath makes that class too.
	UClass* FindClassByPath(const FString& ClassPath)
	{
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		Bootstrap();
		FTableState& State = GetState();
		const std::u16string PathKey = Key(ClassPath);
		if (auto Found = State.ByPath.find(PathKey); Found != State.ByPath.end())
		{
			return Found->second;
		}
		return State.Rows.count(PathKey) ? MakeClass(ClassPath) : nullptr;
	}

	UClass* FindOrAddClassByPath(const FString& ClassPath)
	{
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		Bootstrap();
		return MakeClass(ClassPath);
	}

	// Searches the rows first, ignoring case, and returns null if two rows share the name, as
	// neither can be preferred. Only when no row matches does it try the classes made so far,
	// where the earliest one made wins.
	UClass* FindClassByShortName(const FString& ShortName)
	{
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		Bootstrap();
		UClass* Match = nullptr;
		for (const FClassRow& Row : GClassRows)
		{
			FString Package;
			FString Name;
			if (SplitClassPath(Row.Path, Package, Name) && Name.Equals(ShortName, ESearchCase::IgnoreCase))
			{
				if (Match)
				{
					return nullptr;
				}
				Match = MakeClass(Row.Path);
			}
		}
		if (!Match)
		{
			for (UClass* Class : GetState().Classes)
			{
				if (Class->GetName().Equals(ShortName, ESearchCase::IgnoreCase))
				{
					return Class;
				}
			}
		}
		return Match;
	}

	TArray<UClass*> GetAllClasses()
	{
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		Bootstrap();
		// Returned by value, so the caller can loop over it after the lock is released while more
		// classes are made. Rows nobody has asked for yet are not in it.
		return GetState().Classes;
	}
}

UClass* UObject::StaticClass()
{
	// The local static registers the class on the first call and keeps the pointer for later ones.
	// The null base is right for the root.
	static UClass* const Class = UE::StandIn::RegisterNativeClass(TEXT("/Script/CoreUObject.Object"), nullptr, []() -> UObject* { return new UObject(); });
	return Class;
}

IMPLEMENT_STANDIN_CLASS(UClass, "/Script/CoreUObject.Class")
IMPLEMENT_STANDIN_CLASS(UPackage, "/Script/CoreUObject.Package")

bool UClass::IsChildOf(const UClass* SomeBase) const
{
	// Starts at the class itself, so a class counts as a child of itself. A null base gives false,
	// because the loop ends before comparing null.
	for (const UClass* Class = this; Class; Class = Class->SuperClass)
	{
		if (Class == SomeBase)
		{
			return true;
		}
	}
	return false;
}

// Makes the default object on first request and keeps it. For StaticMesh it is named
// Default__StaticMesh and sits in the same package as the class. With bCreateIfNeeded false the
// result is null if none was made yet.
UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
	// Held across the test and the construction, so two threads can't each make a default object.
	std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::ObjectSystem::GetMutex());
	if (!DefaultObject && bCreateIfNeeded)
	{
		const FName Name(*(FString(TEXT("Default__")) + GetName()));
		DefaultObject = UE::StandIn::StaticConstructObject(this, GetOuter(), Name, RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject);
	}
	return DefaultObject;
}

FText UClass::GetDisplayNameText() const
{
	return FText::FromString(DisplayName);
}

FTopLevelAssetPath UClass::GetClassPathName() const
{
	// A class without an outer gets an empty package name instead of a null access.
	return FTopLevelAssetPath(GetOuter() ? GetOuter()->GetFName() : FName(), GetFName());
}

// A class without its own factory uses that of the nearest base, so its objects have the C++ type
// of that base. Null means that no class up to the root has been registered with one.
UE::StandIn::FObjectFactory UClass::GetNearestFactory() const
{
	for (const UClass* Class = this; Class; Class = Class->SuperClass)
	{
		if (Class->Factory)
		{
			return Class->Factory;
		}
	}
	return nullptr;
}

namespace UE::StandIn::Private
{
	bool IsObjectOfClass(const UObject* Object, const UClass* Class)
	{
		return Object && Object->IsA(Class);
	}

	void FailCastChecked(const UObject* Object, const UClass* Class)
	{
		UE_LOG(LogUObjectGlobals, Fatal, TEXT("Cast of %s to %s failed"), Object ? *Object->GetFullName() : TEXT("nullptr"), Class ? *Class->GetName() : TEXT("None"));
		// Ensures that a failed checked cast doesn't return to its caller, even if the fatal log
		// call does.
		std::abort();
	}
}
