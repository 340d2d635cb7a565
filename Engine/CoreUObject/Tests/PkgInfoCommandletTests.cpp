/*
 * Runs the package listing command in-process and checks the JSON lines it prints. RunAndCollect
 * passes a parameter string and gathers one string per printed line along with the exit code. One
 * test compares these lines with expected.json for the real content; the other builds a small
 * project in a temporary folder, with one valid package and one Git LFS pointer, and checks names,
 * tags and the error.
 */
#include "Commandlets/PkgInfoCommandlet.h"
#include "Commandlets/StandInCommandlets.h"
#include "UObject/StandInPackageWriter.h"

#include "PackageTestUtils.h"

#include <simdjson.h>

#include <fstream>

using namespace PackageTestUtils;

namespace
{
	// The callback appends to Lines by reference, so the lines stay in the order in which they
	// were printed.
	TArray<std::string> RunAndCollect(const FString& Params, int32& OutExitCode)
	{
		TArray<std::string> Lines;
		OutExitCode = UE::StandIn::RunPkgInfo(Params, [&Lines](const FString& Line) { Lines.Add(ToStd(Line)); });
		return Lines;
	}

	// Compares one printed line with the expected facts: every expected field, by value.
	void ExpectSameFacts(simdjson::dom::element Printed, simdjson::dom::object Expected)
	{
		// Walks through the expected fields, so additional fields in the printed line are allowed.
		for (auto [Key, Value] : Expected)
		{
			simdjson::dom::element Got;
			ASSERT_EQ(Printed[Key].get(Got), simdjson::SUCCESS) << "missing field " << Key;
			// Both sides are written out as compact JSON, so nested arrays are compared with their
			// order but without regard to spacing.
			EXPECT_EQ(simdjson::to_string(Got), simdjson::to_string(Value)) << "field " << Key;
		}
	}
}

TEST(PkgInfoCommandlet, PrintsTheExpectedFactsOfEveryRealFileAndRefusesTheTooNewOne)
{
	SKIP_WITHOUT_REAL_CONTENT();
	// Kept apart from LineParser because parsing again with the same parser invalidates its
	// earlier document, and Expected is needed throughout the loop.
	simdjson::dom::parser ExpectedParser;
	simdjson::dom::object Expected = ExpectedParser.load((RealContentDir() / "expected.json").string()).get_object();
	int32 ExitCode = 0;
	const std::string Content = (RealContentDir() / "Content").string();
	// The quotes keep a path with spaces together as one parameter.
	const TArray<std::string> Lines = RunAndCollect(ToF("-json \"" + Content + "\""), ExitCode);
	EXPECT_EQ(ExitCode, 1) << "one file is refused";
	// The refused file gets a line too, so there must be as many lines as expected entries.
	ASSERT_EQ((size_t)Lines.Num(), Expected.size());
	simdjson::dom::parser LineParser;
	for (const std::string& Line : Lines)
	{
		simdjson::dom::element Printed;
		ASSERT_EQ(LineParser.parse(Line).get(Printed), simdjson::SUCCESS) << Line;
		const std::string File(Printed["file"].get_string().value());
		// The extra 1 skips the slash after the content folder: "/x/Content/Textures/A.uasset"
		// becomes "Textures/A.uasset", the form of the keys in expected.json.
		const std::string Relative = File.substr(Content.size() + 1);
		SCOPED_TRACE(Relative);
		simdjson::dom::object Facts = Expected[Relative].get_object();
		if (std::string_view(Facts["savedBy"].get_string()).starts_with("5.5."))
		{
			// A refused package still reports its name and file version next to the error.
			EXPECT_EQ(std::string_view(Printed["packageName"].get_string()), std::string_view(Facts["packageName"].get_string()));
			EXPECT_EQ(int64_t(Printed["fileVersionUE5"]), 1013);
			EXPECT_NE(std::string_view(Printed["error"].get_string()).find("too new"), std::string_view::npos);
			continue;
		}
		ExpectSameFacts(Printed, Facts);
	}
}

TEST(PkgInfoCommandlet, IsRegisteredAndNamesPackagesOfAProjectWithTheirTags)
{
	UE::StandIn::FCommandletMain Main;
	EXPECT_TRUE(UE::StandIn::FindCommandlet(TEXT("PkgInfo"), Main));
	FTempDir Dir;
	std::filesystem::create_directories(Dir.Get() / "Content/Meshes");
	// The project file marks the folder as a project, whose Content folder maps to /Game. The
	// unnamed stream closes at the end of the statement, so the file is complete before the
	// command runs.
	std::ofstream(Dir.Get() / "Demo.uproject") << "{}";
	std::ofstream(Dir.Get() / "Content/Meshes/Pointer.uasset") << "version https://git-lfs.github.com/spec/v1\n";
	FStandInPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Meshes/SM_Box");
	Desc.Assets.AddDefaulted_GetRef() = {TEXT("SM_Box"), TEXT("/Script/Engine.StaticMesh"), {{TEXT("Triangles"), TEXT("12")}}, {}, {}};
	FString Error;
	ASSERT_TRUE(UE::StandIn::WriteStandInPackageToFile(Desc, ToF((Dir.Get() / "Content/Meshes/SM_Box.uasset").string()), Error)) << ToStd(Error);

	int32 ExitCode = 0;
	const TArray<std::string> Lines = RunAndCollect(ToF("-json -tags " + Dir.Get().string()), ExitCode);
	// Must hold before the two lines are indexed. Pointer.uasset is expected ahead of
	// SM_Box.uasset.
	ASSERT_EQ(Lines.Num(), 2);
	simdjson::dom::parser Parser;
	simdjson::dom::element Pointer = Parser.parse(Lines[0]);
	EXPECT_EQ(std::string_view(Pointer["packageName"].get_string()), "/Game/Meshes/Pointer");
	EXPECT_NE(std::string_view(Pointer["error"].get_string()).find("Git LFS"), std::string_view::npos);
	// A second parser keeps the document behind Pointer valid.
	simdjson::dom::parser BoxParser;
	simdjson::dom::element Box = BoxParser.parse(Lines[1]);
	EXPECT_EQ(std::string_view(Box["packageName"].get_string()), "/Game/Meshes/SM_Box");
	EXPECT_EQ(std::string_view(Box["mainAssetClass"].get_string()), "/Script/Engine.StaticMesh");
	EXPECT_EQ(std::string_view(Box["registryObjects"].at(0)["tags"]["Triangles"].get_string()), "12");
	// A file in the project folder but outside Content has no package name, so the result is
	// empty.
	EXPECT_EQ(UE::StandIn::PackageNameFromContentPath(ToF((Dir.Get() / "Elsewhere.uasset").string())), FString());
}
