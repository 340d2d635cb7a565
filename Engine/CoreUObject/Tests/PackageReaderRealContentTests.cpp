/*
 * Compares what the reader finds in real packages on disk with facts stored in expected.json or
 * written in the tests. The JSON values and the reader's FStrings are both brought to standard
 * strings, so that lists can be compared whole and shown in failures. The first test walks through
 * the entries of expected.json, while the other two look closely at a few chosen files. The tests
 * skip themselves when the content folder is absent.
 */
#include "UObject/PackageFileInfo.h"

#include "PackageTestUtils.h"

#include <simdjson.h>

#include <vector>

using namespace PackageTestUtils;

namespace
{
	// Keeps the order of the array, so comparing two results also checks order. A value of another
	// JSON type makes simdjson throw.
	std::vector<std::string> Strings(simdjson::dom::element Array)
	{
		std::vector<std::string> Result;
		for (simdjson::dom::element Item : Array.get_array())
		{
			// The view points into the parser's memory; emplace_back makes a copy that can outlive
			// it.
			Result.emplace_back(std::string_view(Item.get_string()));
		}
		return Result;
	}

	// Counterpart for the reader's side, giving the same type as the JSON overload so that one
	// EXPECT_EQ compares both.
	std::vector<std::string> Strings(const TArray<FString>& Values)
	{
		std::vector<std::string> Result;
		for (const FString& Value : Values)
		{
			Result.push_back(ToStd(Value));
		}
		return Result;
	}

	// Entries are paired by position, so the sizes must match before the loop indexes
	// Info.Thumbnails. A failed ASSERT leaves just this helper, and the caller carries on with its
	// next check.
	void ExpectThumbnails(simdjson::dom::element Expected, const FPackageFileInfo& Info)
	{
		simdjson::dom::array Array = Expected.get_array();
		ASSERT_EQ(Array.size(), (size_t)Info.Thumbnails.Num());
		size_t I = 0;
		for (simdjson::dom::element Item : Array)
		{
			const FPackageFileThumbnail& Thumbnail = Info.Thumbnails[(int32)I++];
			EXPECT_EQ(std::string_view(Item["class"].get_string()), ToStd(Thumbnail.ClassName));
			EXPECT_EQ(std::string_view(Item["object"].get_string()), ToStd(Thumbnail.ObjectPath));
			EXPECT_EQ(int64_t(Item["width"]), Thumbnail.Width);
			EXPECT_EQ(int64_t(Item["height"]), Thumbnail.Height);
			EXPECT_EQ(int64_t(Item["bytes"]), Thumbnail.Bytes.Num());
			EXPECT_EQ(std::string_view(Item["format"].get_string()), ToStd(LexToString(Thumbnail.Format)));
		}
	}

	// Pairs objects by position as well, so a different order counts as a mismatch.
	void ExpectRegistryObjects(simdjson::dom::element Expected, const FPackageFileInfo& Info)
	{
		simdjson::dom::array Array = Expected.get_array();
		ASSERT_EQ(Array.size(), (size_t)Info.RegistryObjects.Num());
		size_t I = 0;
		for (simdjson::dom::element Item : Array)
		{
			const FPackageFileRegistryObject& Object = Info.RegistryObjects[(int32)I++];
			EXPECT_EQ(std::string_view(Item["path"].get_string()), ToStd(Object.ObjectPath));
			EXPECT_EQ(std::string_view(Item["class"].get_string()), ToStd(Object.ObjectClassName));
		}
	}

	// Info is not const because the expected package name is set on it before the other facts are
	// compared.
	void ExpectFacts(simdjson::dom::element Expected, FPackageFileInfo& Info)
	{
		Info.SetPackageName(ToF(Expected["packageName"].get_string().value()));
		EXPECT_EQ(std::string_view(Expected["savedBy"].get_string()), ToStd(Info.GetSavedBy()));
		EXPECT_EQ(int64_t(Expected["fileVersionUE5"]), Info.Summary.FileVersionUE5);
		const FPackageFileExport* Main = Info.FindMainAssetExport();
		// Main is dereferenced next. A failure here also skips the remaining facts of this file.
		ASSERT_NE(Main, nullptr);
		EXPECT_EQ(std::string_view(Expected["mainAssetClass"].get_string()), ToStd(Main->ClassPath));
		TArray<FString> AssetNames;
		for (const FPackageFileExport* Export : Info.GetAssetExports())
		{
			AssetNames.Add(Export->ObjectName);
		}
		EXPECT_EQ(Strings(Expected["assetExports"]), Strings(AssetNames));
		EXPECT_EQ(Strings(Expected["hardPackageDependencies"]), Strings(Info.GetHardPackageDependencies()));
		EXPECT_EQ(Strings(Expected["scriptPackages"]), Strings(Info.GetScriptPackages()));
		EXPECT_EQ(Strings(Expected["softPackageReferences"]), Strings(Info.SoftPackageReferences));
		ExpectThumbnails(Expected["thumbnails"], Info);
		ExpectRegistryObjects(Expected["registryObjects"], Info);
		EXPECT_EQ(int64_t(Expected["fileSize"]), Info.FileSize);
	}
}

TEST(PackageReaderRealContent, GivesTheExpectedFactsOfEveryFileAndRefusesTheTooNewOne)
{
	SKIP_WITHOUT_REAL_CONTENT();
	// Owns the memory behind Expected, File and Facts, so it must live as long as the loop and
	// must not parse anything else meanwhile.
	simdjson::dom::parser Parser;
	simdjson::dom::object Expected = Parser.load((RealContentDir() / "expected.json").string()).get_object();
	int32 Read = 0;
	int32 Refused = 0;
	for (auto [File, Facts] : Expected)
	{
		// Adds the file name to failures in this pass, including those raised inside the helpers.
		SCOPED_TRACE(std::string(File));
		// The saving engine's version decides what is expected: "5.5." must be refused, "5.4."
		// must be read but count as newer than the running engine, and the rest must be read and
		// not count as newer. The final dot keeps a version such as 5.50 from matching.
		const std::string SavedBy(Facts["savedBy"].get_string().value());
		FPackageFileInfo Info;
		FString Error;
		const bool bRead = ReadPackageFileInfo(ToF((RealContentDir() / "Content" / std::string(File)).string()), Info, Error);
		if (SavedBy.starts_with("5.5."))
		{
			EXPECT_FALSE(bRead) << "a 5.5 package must be refused";
			EXPECT_EQ(Info.Failure, EPackageFileFailure::TooNew);
			EXPECT_NE(ToStd(Error).find("too new"), std::string::npos) << ToStd(Error);
			++Refused;
			continue;
		}
		// Ends the whole test at the first unexpected refusal, so later files are not looked at.
		ASSERT_TRUE(bRead) << ToStd(Error);
		ExpectFacts(Facts, Info);
		EXPECT_EQ(Info.IsNewerThanRunningEngine(), SavedBy.starts_with("5.4.")) << "only 5.4 packages are newer than the running 5.3";
		EXPECT_FALSE(Info.IsStandInPackage());
		++Read;
	}
	EXPECT_EQ(Refused, 1);
	// Together with the check above, this means that all entries but one were read.
	EXPECT_EQ(Read + Refused, (int32)Expected.size());
}

TEST(PackageReaderRealContent, ReadsVersionGatedFieldsOfEachEngineGeneration)
{
	SKIP_WITHOUT_REAL_CONTENT();
	struct FCase
	{
		const char* File;
		int32 LegacyFileVersion;
		int32 FileVersionUE5;
		bool bImportPackageNames;
	};
	// The files differ in layout generation. Legacy version -7 has no UE5 version field, so 0 is
	// expected there, while -8 stores one, such as 1004 or 1012.
	const FCase Cases[] = {
		{"Curve_PawnMovementSpeed_Float.uasset", -7, 0, true},
		{"Textures/NoColorTexture.uasset", -8, 1004, true},
		{"Ellipsoids/WGS84.uasset", -8, 1012, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		FPackageFileInfo Info;
		FString Error;
		ASSERT_TRUE(ReadPackageFileInfo(ToF((RealContentDir() / "Content" / Case.File).string()), Info, Error)) << ToStd(Error);
		EXPECT_EQ(Info.Summary.Tag, 0x9E2A83C1u);
		EXPECT_EQ(Info.Summary.LegacyFileVersion, Case.LegacyFileVersion);
		EXPECT_EQ(Info.Summary.FileVersionUE4, 522);
		EXPECT_EQ(Info.Summary.FileVersionUE5, Case.FileVersionUE5);
		EXPECT_EQ(Info.Names.Num(), Info.Summary.NameCount);
		// The last generation describes the current save, so its export count equals the
		// summary's.
		EXPECT_EQ(Info.Summary.Generations.Last().ExportCount, Info.Summary.ExportCount);
		EXPECT_LE(Info.Summary.TotalHeaderSize, Info.FileSize);
		// The dependency data is expected to start behind the beginning of the asset registry
		// data.
		EXPECT_GT(Info.AssetRegistryDependencyDataOffset, Info.Summary.AssetRegistryDataOffset);
		for (const FPackageFileExport& Export : Info.Exports)
		{
			EXPECT_GE(Export.SerialOffset, Info.Summary.TotalHeaderSize) << "export data follows the header";
		}
	}
}

TEST(PackageReaderRealContent, KeepsRegistryTagsOfTextures)
{
	SKIP_WITHOUT_REAL_CONTENT();
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(ToF((RealContentDir() / "Content/Textures/transparent1x1.uasset").string()), Info, Error)) << ToStd(Error);
	ASSERT_EQ(Info.RegistryObjects.Num(), 1);
	const FPackageFileRegistryObject& Texture = Info.RegistryObjects[0];
	// Guards the dereference on the next line.
	ASSERT_NE(Texture.FindTag(TEXT("Dimensions")), nullptr);
	// The value is what the asset's tag says, not what the file name suggests: transparent1x1
	// reports 4x4.
	EXPECT_EQ(*Texture.FindTag(TEXT("Dimensions")), TEXT("4x4"));
	EXPECT_EQ(*Texture.FindTag(TEXT("HasAlphaChannel")), TEXT("True"));
	EXPECT_EQ(*Texture.FindTag(TEXT("Format")), TEXT("DXT5"));
	EXPECT_EQ(Info.Thumbnails[0].Format, EPackageThumbnailFormat::PNG);
	// A PNG file starts with 0x89 followed by the letters PNG, so index 1 holds 'P'.
	EXPECT_EQ(Info.Thumbnails[0].Bytes[1], 'P');
}
