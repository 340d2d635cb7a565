#pragma once

#include "CoreTypes.h"

// The object versions that change the layout of a package header. Only the versions the header reader gates
// on are named; the numbers are the ones editors write into their packages.
enum EUnrealEngineObjectUE4Version : int32
{
	VER_UE4_WORLD_LEVEL_INFO = 224,
	VER_UE4_ADDED_CHUNKID_TO_ASSETDATA_AND_UPACKAGE = 278,
	VER_UE4_CHANGED_CHUNKID_TO_BE_AN_ARRAY_OF_CHUNKIDS = 326,
	VER_UE4_ENGINE_VERSION_OBJECT = 336,
	VER_UE4_LOAD_FOR_EDITOR_GAME = 365,
	VER_UE4_ADD_STRING_ASSET_REFERENCES_MAP = 384,
	VER_UE4_PACKAGE_SUMMARY_HAS_COMPATIBLE_ENGINE_VERSION = 444,
	VER_UE4_SERIALIZE_TEXT_IN_PACKAGES = 459,
	VER_UE4_COOKED_ASSETS_IN_EDITOR_SUPPORT = 485,
	VER_UE4_NAME_HASHES_SERIALIZED = 504,
	VER_UE4_PRELOAD_DEPENDENCIES_IN_COOKED_EXPORTS = 507,
	VER_UE4_TemplateIndex_IN_COOKED_EXPORTS = 508,
	VER_UE4_ADDED_SEARCHABLE_NAMES = 510,
	VER_UE4_64BIT_EXPORTMAP_SERIALSIZES = 511,
	VER_UE4_ADDED_PACKAGE_SUMMARY_LOCALIZATION_ID = 516,
	VER_UE4_ADDED_PACKAGE_OWNER = 518,
	VER_UE4_NON_OUTER_PACKAGE_IMPORT = 520,
	VER_UE4_ASSETREGISTRY_DEPENDENCYFLAGS = 521,
	VER_UE4_CORRECT_LICENSEE_FLAG = 522,
	VER_UE4_AUTOMATIC_VERSION = VER_UE4_CORRECT_LICENSEE_FLAG,
};

enum class EUnrealEngineObjectUE5Version : int32
{
	INITIAL_VERSION = 1000,
	NAMES_REFERENCED_FROM_EXPORT_DATA = 1001,
	PAYLOAD_TOC = 1002,
	OPTIONAL_RESOURCES = 1003,
	LARGE_WORLD_COORDINATES = 1004,
	REMOVE_OBJECT_EXPORT_PACKAGE_GUID = 1005,
	TRACK_OBJECT_EXPORT_IS_INHERITED = 1006,
	FSOFTOBJECTPATH_REMOVE_ASSET_PATH_FNAMES = 1007,
	ADD_SOFTOBJECTPATH_LIST = 1008,
	DATA_RESOURCES = 1009,
	SCRIPT_SERIALIZATION_OFFSET = 1010,
	PROPERTY_TAG_EXTENSION_AND_OVERRIDABLE_SERIALIZATION = 1011,
	PROPERTY_TAG_COMPLETE_TYPE_NAME = 1012,
	ASSETREGISTRY_PACKAGEBUILDDEPENDENCIES = 1013,
};

namespace UE::StandIn::PackageVersion
{
	// The running engine is 5.3: packages saved by a newer editor are skipped by the registry and by loading.
	constexpr int32 RunningUE5Version = (int32)EUnrealEngineObjectUE5Version::DATA_RESOURCES;
	// The newest header layout the reader knows (5.4's); anything newer is refused rather than guessed at.
	constexpr int32 NewestReadableUE5Version = (int32)EUnrealEngineObjectUE5Version::PROPERTY_TAG_COMPLETE_TYPE_NAME;
	constexpr int32 NewestReadableUE4Version = VER_UE4_AUTOMATIC_VERSION;
	// Name hashes in the name map came with 4.20-era editors; older layouts are not read.
	constexpr int32 OldestReadableUE4Version = VER_UE4_NAME_HASHES_SERIALIZED;
	// -7 is what 4.2x editors write, -8 adds the UE5 file version; -6 is the oldest with compact custom versions.
	constexpr int32 NewestLegacyFileVersion = -8;
	constexpr int32 OldestLegacyFileVersion = -6;
	constexpr uint32 PackageFileTag = 0x9E2A83C1u;
	constexpr uint32 PKG_FilterEditorOnly = 0x80000000u;
}
