/*
 * Provides the desktop platform's file and folder dialogs without an operating-system service. The
 * three dialog methods pack their arguments into a record and pass it to Answer, which logs the
 * request and takes the reply from a queued script, from the editor's own window, or treats it as
 * a cancel. The script and two switches are process-wide state, changed through the Testing
 * functions: answers must be queued before the dialog is asked for, and ResetDesktopDialogs puts
 * everything back to its starting values.
 */
#include "DesktopPlatformModule.h"
#include "DesktopDialogWindow.h"
#include "Testing/DesktopPlatformTestHooks.h"

DEFINE_LOG_CATEGORY_STATIC(LogDesktopPlatform, Log, All);

namespace
{
	using namespace UE::StandIn::Testing;

	struct FDialogScript
	{
		// A queue: Answer takes from the front, one entry for each dialog, whatever its kind.
		TArray<FDesktopDialogAnswer> Answers;
		TArray<FDesktopDialogRecord> Records;
	};

	bool bDesktopPlatformAvailable = true;
	bool bDesktopDialogWindowsForced = false;

	// Built on first use, so it is ready even for a call made during static initialisation.
	FDialogScript& GetScript()
	{
		static FDialogScript Script;
		return Script;
	}

	// The record's parent handle is not carried over; the window opens without a parent.
	bool AskInWindow(const FDesktopDialogRecord& Record, TArray<FString>& OutPaths)
	{
		UE::StandIn::Editor::FDesktopDialogRequest Request;
		Request.Kind = Record.Kind;
		Request.Title = Record.Title;
		Request.DefaultPath = Record.DefaultPath;
		Request.DefaultFile = Record.DefaultFile;
		Request.FileTypes = Record.FileTypes;
		Request.Flags = Record.Flags;
		return UE::StandIn::Editor::AskInDesktopDialogWindow(Request, OutPaths);
	}

	// A scripted answer first, else the dialog window when one can be shown; otherwise the dialog cannot be shown
	// here, which the caller sees as a cancel.
	bool Answer(FDesktopDialogRecord Record, TArray<FString>& OutPaths)
	{
		FDialogScript& Script = GetScript();
		OutPaths.Reset();
		const bool bScripted = Script.Answers.Num() > 0;
		const bool bWindow = !bScripted && UE::StandIn::Editor::CanShowDesktopDialogWindow();
		// Says that something could reply, not that the user accepted. The record is stored before
		// the window blocks, so it can be read while the dialog is still open.
		Record.bAnswered = bScripted || bWindow;
		Script.Records.Add(Record);
		if (bWindow)
		{
			return AskInWindow(Record, OutPaths);
		}
		if (!bScripted)
		{
			UE_LOG(LogDesktopPlatform, Warning, TEXT("No dialog service: \"%s\" cannot be shown in this session and counts as cancelled"), *Record.Title);
			return false;
		}
		// A copy, since RemoveAt destroys the entry. The entry is used up even when it stands for
		// a cancel.
		const FDesktopDialogAnswer Next = Script.Answers[0];
		Script.Answers.RemoveAt(0);
		if (!Next.bAccepted)
		{
			return false;
		}
		OutPaths = Next.Paths;
		if (Record.Kind != EDesktopDialogKind::OpenFile || (Record.Flags & EFileDialogFlags::Multiple) == 0)
		{
			// Trims the script to what such a dialog can return: two paths become the first one,
			// and none stays none.
			OutPaths.SetNum(FMath::Min(OutPaths.Num(), 1));
		}
		// Accepting without a path counts as a cancel. OpenDirectoryDialog relies on this when it
		// reads Paths[0].
		return OutPaths.Num() > 0;
	}

	class FStandInDesktopPlatform : public IDesktopPlatform
	{
	public:
		bool OpenFileDialog(const void* Parent, const FString& Title, const FString& DefaultPath, const FString& DefaultFile, const FString& FileTypes,
			uint32 Flags, TArray<FString>& OutFilenames) override
		{
			return Answer({EDesktopDialogKind::OpenFile, Title, DefaultPath, DefaultFile, FileTypes, Flags, false, Parent}, OutFilenames);
		}
		bool SaveFileDialog(const void* Parent, const FString& Title, const FString& DefaultPath, const FString& DefaultFile, const FString& FileTypes,
			uint32 Flags, TArray<FString>& OutFilenames) override
		{
			return Answer({EDesktopDialogKind::SaveFile, Title, DefaultPath, DefaultFile, FileTypes, Flags, false, Parent}, OutFilenames);
		}
		bool OpenDirectoryDialog(const void* Parent, const FString& Title, const FString& DefaultPath, FString& OutFolderName) override
		{
			TArray<FString> Paths;
			const bool bAccepted = Answer({EDesktopDialogKind::OpenDirectory, Title, DefaultPath, FString(), FString(), 0, false, Parent}, Paths);
			OutFolderName = bAccepted ? Paths[0] : FString();
			return bAccepted;
		}
	};
}

IDesktopPlatform* FDesktopPlatformModule::Get()
{
	// One stateless object shared by all callers, who must not delete it. The switch affects only
	// later calls; a pointer fetched earlier keeps working.
	static FStandInDesktopPlatform Platform;
	return bDesktopPlatformAvailable ? &Platform : nullptr;
}

namespace UE::StandIn::Testing
{
	void PushDesktopDialogAnswer(const FDesktopDialogAnswer& InAnswer)
	{
		GetScript().Answers.Add(InAnswer);
	}

	// Refers to the live array: later dialogs add to it and ResetDesktopDialogs empties it, so
	// copy it to keep a snapshot.
	const TArray<FDesktopDialogRecord>& GetDesktopDialogRecords()
	{
		return GetScript().Records;
	}

	void ResetDesktopDialogs()
	{
		GetScript() = FDialogScript();
		bDesktopPlatformAvailable = true;
		bDesktopDialogWindowsForced = false;
	}

	void SetDesktopPlatformAvailable(bool bAvailable)
	{
		bDesktopPlatformAvailable = bAvailable;
	}

	// Replaces only the need for an open host window; an unattended run or missing Slate
	// application still prevents the window.
	void ForceDesktopDialogWindows(bool bForce)
	{
		bDesktopDialogWindowsForced = bForce;
	}

	bool AreDesktopDialogWindowsForced()
	{
		return bDesktopDialogWindowsForced;
	}
}
