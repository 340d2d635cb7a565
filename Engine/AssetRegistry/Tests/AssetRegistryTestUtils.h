/*
 * Shared tools for the registry tests: UTF-8 string conversion, a temporary folder, access to the
 * registry module and a scoped mount. A test mounts a folder, scans through Registry() and lets
 * the mount's destructor discard the registry.
 */
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/PackageName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace AssetRegistryTestUtils
{
	inline std::filesystem::path RealContentDir()
	{
		return std::filesystem::path(OXTARRA_SHARED_DIR) / "fixtures" / "real-content" / "CesiumForUnreal";
	}

	inline std::string ToStd(const FString& Value) { return UE::StandIn::FStringToUtf8(Value); }
	inline FString ToF(std::string_view Value) { return UE::StandIn::Utf8ToFString(Value); }
	inline FString ToF(const std::filesystem::path& Value) { return UE::StandIn::Utf8ToFString(Value.string()); }

	class FTempDir
	{
	public:
		FTempDir()
		{
			// mkdtemp overwrites the six X characters in place, so this must be a writable array
			// and not a pointer to a literal.
			char Template[] = "/tmp/oxtarra-registry-XXXXXX";
			Path = mkdtemp(Template);
		}
		~FTempDir() { std::filesystem::remove_all(Path); }
		const std::filesystem::path& Get() const { return Path; }

	private:
		std::filesystem::path Path;
	};

	inline IAssetRegistry& Registry()
	{
		// Loads the module if needed, so the first call after a mount has ended gets a new
		// registry. Do not keep the reference beyond the mount's life.
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	}

	// Mounts a content folder for the scope's life; on the way out the mount goes and so does the registry, so what
	// one test scanned never shows in the next one run in the same process.
	class FScopedContentMount
	{
	public:
		FScopedContentMount(const FString& InRoot, const FString& InContent) : Root(InRoot), Content(InContent)
		{
			FPackageName::RegisterMountPoint(Root, Content);
		}
		~FScopedContentMount()
		{
			FPackageName::UnRegisterMountPoint(Root, Content);
			FModuleManager::Get().UnloadModule(FName(TEXT("AssetRegistry")));
		}
		// A copy's destructor would unmount the root and unload the registry while the original
		// still needs them.
		FScopedContentMount(const FScopedContentMount&) = delete;
		FScopedContentMount& operator=(const FScopedContentMount&) = delete;

	private:
		FString Root;
		FString Content;
	};
}

// A macro because GTEST_SKIP returns from the function it is expanded in.
#define SKIP_WITHOUT_REAL_CONTENT() \
	if (!std::filesystem::exists(AssetRegistryTestUtils::RealContentDir() / "expected.json")) \
	{ \
		GTEST_SKIP() << "shared real content not found at " << AssetRegistryTestUtils::RealContentDir(); \
	}
