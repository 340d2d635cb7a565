#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ExternalProjectSource.h"
#include "OxtarraExternalProject.h"

#include "Misc/Paths.h"

// The text files a child editor on another project writes into the cache folder: the asset dump, read by the
// strict poller and by the lenient console loader (which also builds the folder tree), and the thumbnail map
// that a baked thumbnail is recorded in.
namespace
{
	const uint8 OnePixelPng[] = {
		0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
		0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF,
		0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

OXTARRA_FUZZ_TARGET(ExternalDump)
{
	const FString Work = OxtarraFuzz::FreshFolder(TEXT("ExternalDump"));
	const FString DumpPath = FPaths::Combine(Work, TEXT("Other-dump.tsv"));
	if (!OxtarraFuzz::WriteInput(DumpPath, Data, Size))
	{
		return 0;
	}
	TArray<FExternalAssetItemPtr> Items;
	FString ProjectName;
	FString Error;
	const int32 State = OxtarraExternalProjectUI::ParseExternalProjectDump(DumpPath, Items, ProjectName, Error);
	OxtarraFuzz::Check(State != OxtarraExternalProjectUI::DumpRead || Error.IsEmpty(), "a read dump also reports an error");
	const FExternalProjectSourcePtr Source = ZellvaneCommands::LoadDumpIntoSources(DumpPath);
	if (Source.IsValid())
	{
		FExternalProjectSources::Get().Remove(Source->ProjectPath);
	}
	FExternalProjectSources::Get().Projects.Reset();

	// The map of the running project's own cache, as a baked thumbnail finds it.
	const FString ProjectPath = FPaths::ConvertRelativePathToFull(FPaths::GetProjectFilePath());
	const FString MapPath = OxtarraExternalProjectUI::GetThumbnailMapPath(ProjectPath);
	const FString ThumbDir = OxtarraExternalProjectUI::GetThumbnailDir(ProjectPath);
	OxtarraFuzz::EmptyFolder(ThumbDir);
	if (OxtarraFuzz::WriteInput(MapPath, Data, Size))
	{
		const TArray<uint8> Png(OnePixelPng, UE_ARRAY_COUNT(OnePixelPng));
		OxtarraExternalProject::RecordBakedThumbnail(TEXT("/Game/Fuzz/SM_Chair"), Png);
		for (const TPair<FString, int64>& File : OxtarraFuzz::ListFiles(FPaths::GetPath(MapPath)))
		{
			OxtarraFuzz::Check(File.Key == MapPath || OxtarraFuzz::IsBelow(File.Key, ThumbDir), "a baked thumbnail landed outside its folder", File.Key);
		}
	}
	return 0;
}
