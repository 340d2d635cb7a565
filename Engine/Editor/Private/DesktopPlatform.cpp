#include "DesktopPlatformModule.h"
#include "Testing/DesktopPlatformTestHooks.h"

DEFINE_LOG_CATEGORY_STATIC(LogDesktopPlatform, Log, All);

namespace
{
	using namespace UE::StandIn::Testing;

	struct FDialogScript
	{
		TArray<FDesktopDialogAnswer> Answers;
		TArray<FDesktopDialogRecord> Records;
	};

	bool bDesktopPlatformAvailable = true;

	FDialogScript& GetScript()
	{
		static FDialogScript Script;
		return Script;
	}

	// Takes the next scripted answer; without one the dialog cannot be shown here, which the caller sees as cancel.
	bool Answer(FDesktopDialogRecord Record, TArray<FString>& OutPaths)
	{
		FDialogScript& Script = GetScript();
		OutPaths.Reset();
		Record.bAnswered = Script.Answers.Num() > 0;
		Script.Records.Add(Record);
		if (!Record.bAnswered)
		{
			UE_LOG(LogDesktopPlatform, Warning, TEXT("No dialog service: \"%s\" cannot be shown in this session and counts as cancelled"), *Record.Title);
			return false;
		}
		const FDesktopDialogAnswer Next = Script.Answers[0];
		Script.Answers.RemoveAt(0);
		if (!Next.bAccepted)
		{
			return false;
		}
		OutPaths = Next.Paths;
		if (Record.Kind != EDesktopDialogKind::OpenFile || (Record.Flags & EFileDialogFlags::Multiple) == 0)
		{
			OutPaths.SetNum(FMath::Min(OutPaths.Num(), 1));
		}
		return OutPaths.Num() > 0;
	}

	class FStandInDesktopPlatform : public IDesktopPlatform
	{
	public:
		bool OpenFileDialog(const void*, const FString& Title, const FString& DefaultPath, const FString& DefaultFile, const FString& FileTypes,
			uint32 Flags, TArray<FString>& OutFilenames) override
		{
			return Answer({EDesktopDialogKind::OpenFile, Title, DefaultPath, DefaultFile, FileTypes, Flags, false}, OutFilenames);
		}
		bool SaveFileDialog(const void*, const FString& Title, const FString& DefaultPath, const FString& DefaultFile, const FString& FileTypes,
			uint32 Flags, TArray<FString>& OutFilenames) override
		{
			return Answer({EDesktopDialogKind::SaveFile, Title, DefaultPath, DefaultFile, FileTypes, Flags, false}, OutFilenames);
		}
		bool OpenDirectoryDialog(const void*, const FString& Title, const FString& DefaultPath, FString& OutFolderName) override
		{
			TArray<FString> Paths;
			const bool bAccepted = Answer({EDesktopDialogKind::OpenDirectory, Title, DefaultPath, FString(), FString(), 0, false}, Paths);
			OutFolderName = bAccepted ? Paths[0] : FString();
			return bAccepted;
		}
	};
}

IDesktopPlatform* FDesktopPlatformModule::Get()
{
	static FStandInDesktopPlatform Platform;
	return bDesktopPlatformAvailable ? &Platform : nullptr;
}

namespace UE::StandIn::Testing
{
	void PushDesktopDialogAnswer(const FDesktopDialogAnswer& InAnswer)
	{
		GetScript().Answers.Add(InAnswer);
	}

	const TArray<FDesktopDialogRecord>& GetDesktopDialogRecords()
	{
		return GetScript().Records;
	}

	void ResetDesktopDialogs()
	{
		GetScript() = FDialogScript();
		bDesktopPlatformAvailable = true;
	}

	void SetDesktopPlatformAvailable(bool bAvailable)
	{
		bDesktopPlatformAvailable = bAvailable;
	}
}
