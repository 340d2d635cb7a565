#pragma once

#include "CoreTypes.h"

// The reflection markup of the engine. There is no header tool here: the markers expand to nothing and a
// struct's reflected fields are described once, explicitly, with IMPLEMENT_STRUCT_REFLECTION (see
// UObject/ScriptStruct.h), which plays the part of the generated code.

class UScriptStruct;
class UClass;

#define USTRUCT(...)
#define UPROPERTY(...)
#define UCLASS(...)
#define UENUM(...)
#define UFUNCTION(...)
#define UINTERFACE(...)
#define UMETA(...)
#define UPARAM(...)
#define UDELEGATE(...)

// A reflected type declares its StaticStruct() here; the definition comes from IMPLEMENT_STRUCT_REFLECTION.
// A declaration that is never defined costs nothing, so the same body serves classes until the object
// model gives them their own. The members that follow stay public, as in a struct.
#define GENERATED_BODY(...) \
public: \
	static UScriptStruct* StaticStruct();

#define GENERATED_USTRUCT_BODY(...) GENERATED_BODY()
#define GENERATED_UCLASS_BODY(...) GENERATED_BODY()
#define GENERATED_UINTERFACE_BODY(...) GENERATED_BODY()
#define GENERATED_IINTERFACE_BODY(...) GENERATED_BODY()

// Property flags (a subset of the engine's values, same bits), for CheckFlags/SkipFlags filters.
enum EPropertyFlags : uint64
{
	CPF_None = 0,
	CPF_Edit = 0x0000000000000001ull,
	CPF_ConstParm = 0x0000000000000002ull,
	CPF_BlueprintVisible = 0x0000000000000004ull,
	CPF_ExportObject = 0x0000000000000008ull,
	CPF_BlueprintReadOnly = 0x0000000000000010ull,
	CPF_Net = 0x0000000000000020ull,
	CPF_EditFixedSize = 0x0000000000000040ull,
	CPF_Parm = 0x0000000000000080ull,
	CPF_Config = 0x0000000000004000ull,
	CPF_Transient = 0x0000000000002000ull,
	CPF_DisableEditOnInstance = 0x0000000000010000ull,
	CPF_EditConst = 0x0000000000020000ull,
	CPF_GlobalConfig = 0x0000000000040000ull,
	CPF_InstancedReference = 0x0000000000080000ull,
	CPF_DuplicateTransient = 0x0000000000200000ull,
	CPF_SaveGame = 0x0000000001000000ull,
	CPF_NoClear = 0x0000000002000000ull,
	CPF_ReferenceParm = 0x0000000008000000ull,
	CPF_BlueprintAssignable = 0x0000000010000000ull,
	CPF_Deprecated = 0x0000000020000000ull,
	CPF_IsPlainOldData = 0x0000000040000000ull,
	CPF_RepSkip = 0x0000000080000000ull,
	CPF_RepNotify = 0x0000000100000000ull,
	CPF_Interp = 0x0000000200000000ull,
	CPF_NonTransactional = 0x0000000400000000ull,
	CPF_EditorOnly = 0x0000000800000000ull,
	CPF_NoDestructor = 0x0000001000000000ull,
	CPF_AutoWeak = 0x0000004000000000ull,
	CPF_ContainsInstancedReference = 0x0000008000000000ull,
	CPF_AssetRegistrySearchable = 0x0000010000000000ull,
	CPF_SimpleDisplay = 0x0000020000000000ull,
	CPF_AdvancedDisplay = 0x0000040000000000ull,
	CPF_Protected = 0x0000080000000000ull,
	CPF_BlueprintCallable = 0x0000100000000000ull,
	CPF_BlueprintAuthorityOnly = 0x0000200000000000ull,
	CPF_TextExportTransient = 0x0000400000000000ull,
	CPF_NonPIEDuplicateTransient = 0x0000800000000000ull,
	CPF_ExposeOnSpawn = 0x0001000000000000ull,
	CPF_PersistentInstance = 0x0002000000000000ull,
	CPF_UObjectWrapper = 0x0004000000000000ull,
	CPF_HasGetValueTypeHash = 0x0008000000000000ull,
	CPF_NativeAccessSpecifierPublic = 0x0010000000000000ull,
	CPF_NativeAccessSpecifierProtected = 0x0020000000000000ull,
	CPF_NativeAccessSpecifierPrivate = 0x0040000000000000ull,
	CPF_SkipSerialization = 0x0080000000000000ull,
};

inline constexpr EPropertyFlags operator|(EPropertyFlags A, EPropertyFlags B)
{
	return (EPropertyFlags)((uint64)A | (uint64)B);
}
inline constexpr EPropertyFlags operator&(EPropertyFlags A, EPropertyFlags B)
{
	return (EPropertyFlags)((uint64)A & (uint64)B);
}
inline constexpr EPropertyFlags operator~(EPropertyFlags A)
{
	return (EPropertyFlags)(~(uint64)A);
}
