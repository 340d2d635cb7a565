/*
 * Shares between the package tests the location of the real content, conversions between FString
 * and UTF-8 strings, a temporary folder and a way to skip a test when the content is absent.
 */
#pragma once

#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace PackageTestUtils
{
	inline std::filesystem::path RealContentDir()
	{
		return std::filesystem::path(OXTARRA_SHARED_DIR) / "fixtures" / "real-content" / "CesiumForUnreal";
	}

	inline std::string ToStd(const FString& Value) { return UE::StandIn::FStringToUtf8(Value); }
	inline FString ToF(std::string_view Value) { return UE::StandIn::Utf8ToFString(Value); }

	// A fresh folder under /tmp for one test, removed when the test ends.
	class FTempDir
	{
	public:
		FTempDir()
		{
			// mkdtemp replaces the X characters in place, so this must be a writable array and not
			// a pointer to a literal.
			char Template[] = "/tmp/oxtarra-packages-XXXXXX";
			Path = mkdtemp(Template);
		}
		~FTempDir() { std::filesystem::remove_all(Path); }
		const std::filesystem::path& Get() const { return Path; }

	private:
		std::filesystem::path Path;
	};
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in the test body,
// ahead of any use of the content.
#define SKIP_WITHOUT_REAL_CONTENT() \
	if (!std::filesystem::exists(PackageTestUtils::RealContentDir() / "expected.json")) \
	{ \
		GTEST_SKIP() << "shared real content not found at " << PackageTestUtils::RealContentDir(); \
	}
