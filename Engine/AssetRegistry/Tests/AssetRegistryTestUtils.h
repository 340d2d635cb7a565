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
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	}
}

#define SKIP_WITHOUT_REAL_CONTENT() \
	if (!std::filesystem::exists(AssetRegistryTestUtils::RealContentDir() / "expected.json")) \
	{ \
		GTEST_SKIP() << "shared real content not found at " << AssetRegistryTestUtils::RealContentDir(); \
	}
