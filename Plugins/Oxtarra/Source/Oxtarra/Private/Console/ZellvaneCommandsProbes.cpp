// Probes that write nothing into the active library: the editor screenshot, the synthetic scan load test and the
// check of stored mesh statistics against the loaded meshes.
#include "ZellvaneCommands.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "Dom/JsonObject.h"
#include "Engine/StaticMesh.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "UObject/UObjectGlobals.h"
#include "UnrealClient.h"

namespace
{
	// This array and StressTags hold five items each, and the code below indexes them with a
	// literal modulus of 5. Change the lengths and the modulus together.
	const TCHAR* const StressCategories[] = {TEXT("场景"), TEXT("人物"), TEXT("植物"), TEXT("模型"), TEXT("材质")};
	const TCHAR* const StressTags[] = {TEXT("树"), TEXT("石头"), TEXT("草"), TEXT("建筑"), TEXT("车")};

	// Builds the text of one synthetic entry. The id is a new GUID on every call, while the other
	// fields depend only on Index and Name.
	FString StressEntryJson(int32 Index, const FString& Name)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("id"), FGuid::NewGuid().ToString(EGuidFormats::Digits));
		Object->SetStringField(TEXT("displayName"), Name);
		Object->SetStringField(TEXT("category"), StressCategories[Index % 5]);
		Object->SetStringField(TEXT("primaryPackage"), TEXT("/Game/Stress/") + Name);
		Object->SetStringField(TEXT("primaryClass"), TEXT("StaticMesh"));
		Object->SetStringField(TEXT("engineVersion"), TEXT("5.8.0"));
		TArray<TSharedPtr<FJsonValue>> Tags;
		Tags.Add(MakeShared<FJsonValueString>(StressTags[Index % 5]));
		// The offset of 2 keeps the two tags different for every index: index 3 takes items 3 and
		// 0, index 4 takes items 4 and 1.
		Tags.Add(MakeShared<FJsonValueString>(StressTags[(Index + 2) % 5]));
		Object->SetArrayField(TEXT("tags"), Tags);
		FString Text;
		const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Text);
		FJsonSerializer::Serialize(Object, Writer);
		return Text;
	}

	double MillisecondsSince(double StartSeconds)
	{
		return (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
	}
}

void ZellvaneCommands::HandleScreenshot(const TArray<FString>& Words)
{
	const TArray<FString> Args = JoinQuotedArguments(Words);
	const FString Path = Args.Num() > 0 && !Args[0].IsEmpty() ? Args[0] : FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneShot.png"));
	// Without a second word the UI is included; with one, ToBool decides.
	const bool bShowUI = Args.Num() < 2 || FCString::ToBool(*Args[1]);
	// This only files a request that the engine serves later, so the log line does not prove that
	// the image exists. The first false keeps the file name as given, without a numbered suffix.
	FScreenshotRequest::RequestScreenshot(Path, bShowUI, false, false);
	UE_LOG(LogOxtarra, Log, TEXT("Screenshot requested: %s (with UI: %s)"), *Path, bShowUI ? TEXT("yes") : TEXT("no"));
}

int32 ZellvaneCommands::StressFillCount(const TArray<FString>& Args)
{
	// No argument gives 1000. Otherwise the number is held between 10 and 20000: 5 becomes 10,
	// 50000 becomes 20000, and text that is not a number parses as 0 and also becomes 10.
	return Args.Num() > 0 ? FMath::Clamp(FCString::Atoi(*Args[0]), 10, 20000) : 1000;
}

// Runs three phases one after another, each with its own clock: write the entries, find their
// files, then load and parse them. The data goes under the engine's intermediate folder.
void ZellvaneCommands::HandleStressFill(const TArray<FString>& Args)
{
	const int32 Count = StressFillCount(Args);
	const FString Root = FPaths::Combine(FPaths::EngineIntermediateDir(), TEXT("OxtarraStress"));
	const FString Assets = FPaths::Combine(Root, TEXT("Assets"));
	IFileManager& Files = IFileManager::Get();
	Files.MakeDirectory(*Assets, true);

	const double WriteStart = FPlatformTime::Seconds();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Five digits are enough for the largest index, 19999. Index 7 becomes Stress_00007 in the
		// folder of category item 2.
		const FString Name = FString::Printf(TEXT("Stress_%05d"), Index);
		const FString Folder = FPaths::Combine(Assets, StressCategories[Index % 5], Name);
		Files.MakeDirectory(*Folder, true);
		// A failed write shows up as a lower parsed count, which is what the run measures.
		FFileHelper::SaveStringToFile(StressEntryJson(Index, Name), *FPaths::Combine(Folder, TEXT("entry.json")), FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
	}
	const double WriteMs = MillisecondsSince(WriteStart);

	const double ScanStart = FPlatformTime::Seconds();
	TArray<FString> Found;
	Files.FindFilesRecursive(Found, *Assets, TEXT("entry.json"), true, false);
	const double ScanMs = MillisecondsSince(ScanStart);

	const double ParseStart = FPlatformTime::Seconds();
	int32 Parsed = 0;
	int32 TagTotal = 0;
	for (const FString& File : Found)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *File))
		{
			// Files that cannot be read or parsed are passed over, so parsed can be lower than the
			// number of files found.
			continue;
		}
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
		{
			continue;
		}
		++Parsed;
		const TArray<TSharedPtr<FJsonValue>>* Tags = nullptr;
		if (Object->TryGetArrayField(TEXT("tags"), Tags))
		{
			// Tags points into Object and is valid only within this pass. Every generated entry
			// has two tags, so 1000 parsed entries give tags=2000.
			TagTotal += Tags->Num();
		}
	}
	const double ParseMs = MillisecondsSince(ParseStart);

	UE_LOG(LogOxtarra, Display, TEXT("[stress] %d entries | write=%.0f ms | scan=%.0f ms | parse=%.0f ms (parsed=%d, tags=%d) | TOTAL=%.0f ms"),
		Count, WriteMs, ScanMs, ParseMs, Parsed, TagTotal, WriteMs + ScanMs + ParseMs);
	UE_LOG(LogOxtarra, Display, TEXT("[stress] data kept at: %s (delete it manually when done)"), *Root);
}

// Compares the statistics stored in each entry with the mesh that its object path loads in the
// open project. It only logs differences and corrects neither side.
void ZellvaneCommands::HandleVerifyMeshStats(const TArray<FString>& Args)
{
	(void)Args;
	int32 Checked = 0;
	int32 Mismatched = 0;
	int32 Skipped = 0;
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		// Entries without stored statistics or without an object path appear in none of the three
		// counters.
		if (!Entry.IsValid() || !Entry->bHasMeshStats || Entry->PrimaryObjectPath.IsEmpty())
		{
			continue;
		}
		// Loaded as a plain UObject and then cast, so a missing asset and one of another class
		// both give null and count as skipped.
		const UStaticMesh* Mesh = Cast<UStaticMesh>(StaticLoadObject(UObject::StaticClass(), nullptr, *Entry->PrimaryObjectPath));
		if (Mesh == nullptr)
		{
			++Skipped;
			continue;
		}
		++Checked;
		// Triangles and vertices are compared for LOD 0 only.
		const int32 Triangles = Mesh->GetNumTriangles(0);
		const int32 Vertices = Mesh->GetNumVertices(0);
		const int32 Lods = Mesh->GetNumLODs();
		const bool bNanite = Mesh->IsNaniteEnabled();
		// A stored count of zero or less is treated as not recorded and agrees with any mesh; a
		// stored 3 against a loaded 4 is a mismatch.
		const bool bLodsAgree = Entry->LODCount <= 0 || Entry->LODCount == Lods;
		if (Triangles == Entry->TriangleCount && Vertices == Entry->VertexCount && bLodsAgree && bNanite == Entry->bNanite)
		{
			continue;
		}
		++Mismatched;
		UE_LOG(LogOxtarra, Warning, TEXT("[verify-meshstats] \"%s\" MISMATCH: entry(tri=%d vert=%d lod=%d nanite=%d) vs loaded(tri=%d vert=%d lod=%d nanite=%d)"),
			*Entry->DisplayName, Entry->TriangleCount, Entry->VertexCount, Entry->LODCount, Entry->bNanite ? 1 : 0, Triangles, Vertices, Lods, bNanite ? 1 : 0);
	}
	// Mismatched is a part of checked: checked=10 with mismatched=2 means that eight agree.
	UE_LOG(LogOxtarra, Display, TEXT("[verify-meshstats] checked=%d mismatched=%d skipped(not loaded/not static mesh)=%d"), Checked, Mismatched, Skipped);
}
