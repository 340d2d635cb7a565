// The notes editor: typed notes wait as PendingNotes for the entry they were typed for (NotesEntry) and are
// written when the user pauses and leaves the editor, when the focus moves on, when the panel closes, or by the
// save button.
#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneReadOnlyNotice.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	constexpr double NotesPauseSeconds = 0.5;
	constexpr float NotesTickSeconds = 0.1f;
	constexpr float NotesEditorHeight = 96.0f;

	FString FirstChars(const FString& Text)
	{
		return Text.Left(24);
	}
}

bool SZellvaneBrowser::NotesTextsMatch(const FString& A, const FString& B)
{
	return A.Len() == B.Len() && A.Equals(B, ESearchCase::IgnoreCase);
}

// An event that brings the text the editor already holds (the editor set from PendingNotes) is no typing.
void SZellvaneBrowser::TakeTypedNotes(const FString& Text)
{
	if (!Text.Equals(PendingNotes, ESearchCase::CaseSensitive))
	{
		bNotesEdited = true;
	}
	PendingNotes = Text;
	SyncEditHolds();
}

void SZellvaneBrowser::OnNotesTextChangedLambda(const FText& NewText)
{
	TakeTypedNotes(NewText.ToString());
	ScheduleNotesFlush();
	UE_LOG(LogOxtarra, Verbose, TEXT("[diag] notes text changed -> \"%s\" (%d chars)"), *FirstChars(PendingNotes), PendingNotes.Len());
}

void SZellvaneBrowser::OnNotesCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	(void)CommitType;
	TakeTypedNotes(NewText.ToString());
	UE_LOG(LogOxtarra, Verbose, TEXT("[diag] notes committed -> \"%s\" (%d chars); writing is done only by SaveNotesNow/按钮"), *FirstChars(PendingNotes),
		PendingNotes.Len());
}

// Every edit pushes the due time out again; one ticker serves the whole burst.
void SZellvaneBrowser::ScheduleNotesFlush()
{
	NotesFlushDueTime = FPlatformTime::Seconds() + NotesPauseSeconds;
	if (NotesFlushTicker.IsValid())
	{
		return;
	}
	NotesFlushTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::NotesFlushTickLambda), NotesTickSeconds);
}

// Nothing is written while the user is still in the editor, however long ago the last keystroke was.
bool SZellvaneBrowser::NotesFlushTickLambda(float DeltaTime)
{
	(void)DeltaTime;
	if (NotesTextBox.IsValid() && NotesTextBox->HasKeyboardFocus())
	{
		return true;
	}
	if (FPlatformTime::Seconds() < NotesFlushDueTime)
	{
		return true;
	}
	NotesFlushTicker.Reset();
	FlushPendingNotes(PendingNotes);
	return false;
}

// Writes before it returns: a details rebuild right after (which reloads the editor from the stored text) then
// finds the typed text already stored, and nothing older can be written back over it later. The text goes only to
// the entry it was typed for.
void SZellvaneBrowser::FlushPendingNotes(const FString& Text)
{
	if (!bNextLayout)
	{
		return;
	}
	const FString ToWrite = Text.IsEmpty() ? PendingNotes : Text;
	const FZellvaneEntryPtr Owner = NotesEntry;
	// Text the pane only loaded may be older than the entry by now (the entry was replaced or edited meanwhile).
	if (!bNotesEdited)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] notes flush skipped: nothing typed since the notes were loaded (owner=%s)"),
			Owner.IsValid() ? *Owner->DisplayName : TEXT("(none)"));
		return;
	}
	// Clearing notes takes the save button or Apply; an automatic flush never empties a note.
	if (ToWrite.IsEmpty() && Owner.IsValid() && !Owner->Description.IsEmpty())
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] notes flush skipped: refusing to overwrite non-empty note with empty text (owner=%s)"), *Owner->DisplayName);
		return;
	}
	// Notes whose save was refused are in the entry's memory only: the same text is still to be written.
	const bool bUnchanged = Owner.IsValid() && NotesTextsMatch(ToWrite, Owner->Description) && !UnsavedNotes.Contains(Owner->Id);
	if (!Owner.IsValid() || bUnchanged)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] notes flush skipped: ownerValid=%d unchanged=%d text=[%s]"), Owner.IsValid() ? 1 : 0, bUnchanged ? 1 : 0, *FirstChars(ToWrite));
		return;
	}
	// Refused once, the same text is the user's to send again (the button, Apply), or goes in after a refresh: leaving
	// the entry, a rebuild or a pause must not ask again, and warn again, for it.
	const FString* Refused = RefusedNotesIds.Contains(Owner->Id) ? UnsavedNotes.Find(Owner->Id) : nullptr;
	if (Refused != nullptr && NotesTextsMatch(*Refused, ToWrite))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] notes flush skipped: these notes were refused; they wait for the save button or a refresh (owner=%s)"), *Owner->DisplayName);
		return;
	}
	UE_LOG(LogOxtarra, Display, TEXT("[diag] notes flush -> saving \"%s\" (%d chars)"), *FirstChars(ToWrite), ToWrite.Len());
	// This write answers the typing a pending timed flush was for: that flush would only try it once more (and, when
	// refused, warn once more), so it goes; the next keystroke schedules a new one.
	CancelNotesFlush();
	PendingNotes = ToWrite;
	const uint64 NoticesBefore = ZellvaneNotify::PostedCount();
	FZellvaneNoticeScope Notices;
	const bool bOk = WriteNotesInto(Owner, ToWrite);
	NoticesSinceCategoryListOpened.Append(Notices.GetPosted());
	UE_LOG(LogOxtarra, Display, TEXT("[diag] notes save: ok=%d file=%s"), bOk ? 1 : 0, *FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Owner), TEXT("entry.json")));
	// A refused save leaves the text typed and unsaved: it stays in the editor and a later try writes it.
	bNotesEdited = !bOk;
	if (!bOk)
	{
		TellNotesNotSaved(Owner, NoticesBefore, false);
	}
	SyncEditHolds();
}

void SZellvaneBrowser::CancelNotesFlush()
{
	if (NotesFlushTicker.IsValid())
	{
		FTSTicker::RemoveTicker(NotesFlushTicker);
		NotesFlushTicker.Reset();
	}
}

void SZellvaneBrowser::TellNotesNotSaved(const FZellvaneEntryPtr& Entry, uint64 NoticesBefore, bool bByButton)
{
	if (ZellvaneNotify::PostedCount() != NoticesBefore)
	{
		return;
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Folder = Manager.GetEntryFolder(*Entry);
	// Gone from disk, and not by a deletion of this editor's: another editor (or a hand in the file browser)
	// deleted the entry while its notes were typed here. Nothing brings the entry back for them.
	if (!FPaths::DirectoryExists(Folder) && !Manager.IsEntryFolderDeleted(Folder))
	{
		ZellvaneNotify::Warning(FText::Format(LOCTEXT("SaveNotesEntryDeletedFmt", "「{0}」已在别处从Oxtarra删除，刚输入的备注没有保存"), FText::FromString(Entry->DisplayName)), 9.0f);
		ForgetUnsavedNotes(Entry->Id);
		if (NotesEntry == Entry)
		{
			bNotesEdited = false;
		}
		return;
	}
	if (bByButton)
	{
		ZellvaneNotify::Post(LOCTEXT("SaveNotesFailed", "备注保存失败（详见通知与日志）"), 9.0f, SNotificationItem::CS_None);
	}
}

bool SZellvaneBrowser::SaveNotesLambda(FZellvaneEntryPtr Entry, FString Text)
{
	if (!Entry.IsValid())
	{
		return false;
	}
	Entry->Description = Text;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const bool bOk = Manager.SaveEntryMetadata(*Entry);
	UE_LOG(LogOxtarra, Display, TEXT("[diag] notes save: ok=%d file=%s"), bOk ? 1 : 0, *FPaths::Combine(Manager.GetEntryFolder(*Entry), TEXT("entry.json")));
	return false;
}

// The entry keeps the text in memory whether or not the save goes through (as every refused edit does).
bool SZellvaneBrowser::WriteNotesInto(const FZellvaneEntryPtr& Entry, const FString& Text)
{
	Entry->Description = Text;
	if (SaveDetailsEntry(Entry))
	{
		ForgetUnsavedNotes(Entry->Id);
		return true;
	}
	KeepUnsavedNotes(Entry, Text);
	return false;
}

void SZellvaneBrowser::KeepUnsavedNotes(const FZellvaneEntryPtr& Entry, const FString& Text)
{
	UnsavedNotes.Add(Entry->Id, Text);
	RefusedNotesIds.Add(Entry->Id);
	UnsavedNotesOwners.Add(Entry->Id, Entry);
}

void SZellvaneBrowser::ForgetUnsavedNotes(const FString& Id)
{
	UnsavedNotes.Remove(Id);
	RefusedNotesIds.Remove(Id);
	UnsavedNotesOwners.Remove(Id);
}

// Gone from the list and from disk, and not by a deletion of this editor's: nothing brings the entry back for them.
void SZellvaneBrowser::TellUnsavedNotesOfDeletedEntries()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	TArray<FZellvaneEntryPtr> Gone;
	for (const TPair<FString, FZellvaneEntryPtr>& Each : UnsavedNotesOwners)
	{
		const FString Folder = Each.Value.IsValid() ? Manager.GetEntryFolder(*Each.Value) : FString();
		if (Each.Value.IsValid() && !Manager.FindEntryById(Each.Key).IsValid() && !FPaths::DirectoryExists(Folder) && !Manager.IsEntryFolderDeleted(Folder))
		{
			Gone.Add(Each.Value);
		}
	}
	for (const FZellvaneEntryPtr& Entry : Gone)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] unsaved notes of \"%s\" let go: the entry was deleted elsewhere (%d chars)"), *Entry->DisplayName,
			UnsavedNotes.FindRef(Entry->Id).Len());
		ZellvaneNotify::Warning(FText::Format(LOCTEXT("SaveNotesEntryDeletedFmt", "「{0}」已在别处从Oxtarra删除，刚输入的备注没有保存"), FText::FromString(Entry->DisplayName)), 9.0f);
		ForgetUnsavedNotes(Entry->Id);
		if (NotesEntry.IsValid() && NotesEntry->Id == Entry->Id)
		{
			bNotesEdited = false;
		}
	}
}

void SZellvaneBrowser::SettleUnsavedNotesAtQuit()
{
	SettleUnsavedNotes(TEXT("at quit"));
}

void SZellvaneBrowser::SettleUnsavedNotesAsTheTabCloses()
{
	SettleUnsavedNotes(TEXT("as the panel's tab closed"));
}

void SZellvaneBrowser::SettleUnsavedNotes(const TCHAR* When)
{
	if (bNotesEdited && NotesEntry.IsValid() && !NotesTextsMatch(PendingNotes, NotesEntry->Description))
	{
		FlushPendingNotes(PendingNotes);
	}
	if (UnsavedNotes.IsEmpty())
	{
		return;
	}
	TArray<FString> Names;
	for (const TPair<FString, FZellvaneEntryPtr>& Each : UnsavedNotesOwners)
	{
		Names.Add(Each.Value.IsValid() ? Each.Value->DisplayName : Each.Key);
	}
	const FString Joined = FString::Join(Names, TEXT("、"));
	UE_LOG(LogOxtarra, Warning, TEXT("[notes] %s, notes of %d entr%s were refused (another editor changed them since they were loaded): %s"), When,
		UnsavedNotes.Num(), UnsavedNotes.Num() == 1 ? TEXT("y") : TEXT("ies"), *FString::Join(Names, TEXT(", ")));
	const bool bCanAsk = FSlateApplication::IsInitialized() && !FApp::IsUnattended();
	const bool bWrite = bCanAsk && ZellvaneModalWait::Ask(EAppMsgType::YesNo,
		FText::Format(LOCTEXT("RefusedNotesAtQuitFmt", "「{0}」的备注没有保存：另一个编辑器在你输入之后改过这个素材。\n\n要先刷新Oxtarra再把这些备注写进去吗？（会覆盖另一个编辑器写的备注；选“否”则放弃这些备注）"),
			FText::FromString(Joined))) == EAppReturnType::Yes;
	if (bWrite)
	{
		RefreshMenuLambda();
		const TMap<FString, FString> ToWrite = UnsavedNotes;
		for (const TPair<FString, FString>& Each : ToWrite)
		{
			const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Each.Key);
			if (Entry.IsValid() && !NotesTextsMatch(Entry->Description, Each.Value))
			{
				WriteNotesInto(Entry, Each.Value);
			}
			else if (Entry.IsValid())
			{
				ForgetUnsavedNotes(Each.Key);
			}
		}
	}
	for (const TPair<FString, FString>& Each : UnsavedNotes)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[notes] not written %s for %s: \"%s\""), When, *Each.Key, *Each.Value);
	}
	UnsavedNotes.Reset();
	RefusedNotesIds.Reset();
	UnsavedNotesOwners.Reset();
	bNotesEdited = false;
}

// The ids held are those of the entries with typed notes, pending fields or refused notes; holds no longer wanted
// are let go, new ones taken.
void SZellvaneBrowser::SyncEditHolds()
{
	TSet<FString> Wanted;
	for (const TPair<FString, FString>& Refused : UnsavedNotes)
	{
		Wanted.Add(Refused.Key);
	}
	for (const TPair<FString, FDetailsFields>& Refused : UnsavedFields)
	{
		Wanted.Add(Refused.Key);
	}
	if (bNotesEdited && NotesEntry.IsValid())
	{
		Wanted.Add(NotesEntry->Id);
	}
	if (bFieldsEdited && FocusedEntry.IsValid())
	{
		Wanted.Add(FocusedEntry->Id);
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	for (const FString& Id : HeldEditIds.Difference(Wanted))
	{
		Manager.ReleaseEditBase(Id);
	}
	for (const FString& Id : Wanted.Difference(HeldEditIds))
	{
		Manager.HoldEditBase(Id);
	}
	HeldEditIds = MoveTemp(Wanted);
}

void SZellvaneBrowser::ReleaseEditHolds()
{
	if (FZellvaneManager* Manager = FZellvaneManager::GetIfCreated())
	{
		for (const FString& Id : HeldEditIds)
		{
			Manager->ReleaseEditBase(Id);
		}
	}
	HeldEditIds.Reset();
}

// The button writes the pending notes into the entry they were typed for, also when that clears them.
FReply SZellvaneBrowser::OnSaveNotesClicked()
{
	const FZellvaneEntryPtr Target = NotesEntry;
	if (!Target.IsValid())
	{
		ZellvaneNotify::Post(LOCTEXT("SaveNotesNoTarget", "请先在素材墙里选一个素材"), 9.0f, SNotificationItem::CS_None);
		return FReply::Handled();
	}
	// Fields of the entry whose write was refused are saved with the notes, also when the notes did not change.
	const bool bFieldsWait = Target == FocusedEntry && UnsavedFields.Contains(Target->Id);
	if (NotesTextsMatch(Target->Description, PendingNotes) && !UnsavedNotes.Contains(Target->Id) && !bFieldsWait)
	{
		ZellvaneNotify::Post(LOCTEXT("SaveNotesUnchanged", "备注没有变化"), 5.0f, SNotificationItem::CS_None);
		return FReply::Handled();
	}
	// Nothing is tried in a library that cannot be written; the notes stay typed.
	if (ZellvaneReadOnlyNotice::TellIfReadOnly())
	{
		CancelNotesFlush();
		UE_LOG(LogOxtarra, Display, TEXT("[diag] notes button-save: library is read-only, nothing written (chars=%d)"), PendingNotes.Len());
		return FReply::Handled();
	}
	const uint64 NoticesBefore = ZellvaneNotify::PostedCount();
	const bool bOk = WriteNotesInto(Target, PendingNotes);
	// The click answers the typing: no timed flush comes after it with the same text.
	CancelNotesFlush();
	// A refused save keeps the text typed and unsaved, in the editor, for the try after a refresh.
	bNotesEdited = !bOk;
	UE_LOG(LogOxtarra, Display, TEXT("[diag] notes button-save: ok=%d chars=%d text=%s"), bOk ? 1 : 0, PendingNotes.Len(), *FirstChars(PendingNotes));
	// One notification for the click: the library's refusal says why already.
	if (bOk)
	{
		ZellvaneNotify::Post(LOCTEXT("SaveNotesOk", "备注已保存"), 5.0f, SNotificationItem::CS_Success);
	}
	else
	{
		TellNotesNotSaved(Target, NoticesBefore, true);
	}
	SyncEditHolds();
	return FReply::Handled();
}

// The editor starts from PendingNotes (a fixed text, not a binding), so a rebuild shows what is pending.
TSharedRef<SWidget> SZellvaneBrowser::BuildNotesSection()
{
	TSharedRef<SVerticalBox> Section = SNew(SVerticalBox);
	if (bNextLayout)
	{
		Section->AddSlot().AutoHeight().Padding(FMargin(0.0f, 4.0f, 0.0f, 2.0f))
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().FillWidth(1.0f)[MakeSectionHeader(LOCTEXT("NextNotesHeader", "备注"), bNotesSectionExpanded)]
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
				[
					SNew(SButton)
						.ContentPadding(FMargin(8.0f, 2.0f))
						.ToolTipText(LOCTEXT("SaveNotesTip", "把文本框里的内容写进这个素材的 entry.json"))
						.OnClicked(this, &SZellvaneBrowser::OnSaveNotesClicked)
						.Tag(TEXT("Zellvane.SaveNotes"))
					[
						SNew(STextBlock).Text(LOCTEXT("SaveNotesButton", "保存备注")).Font(FAppStyle::GetFontStyle("NormalFont"))
					]
				]
			];
	}
	if (bNotesSectionExpanded)
	{
		Section->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
			[
				SNew(SBox).HeightOverride(NotesEditorHeight)
				[
					SAssignNew(NotesTextBox, SMultiLineEditableTextBox)
						.Text(FText::FromString(PendingNotes))
						.Font(FAppStyle::GetFontStyle("NormalFont"))
						.HintText(LOCTEXT("DescriptionHint", "备注(可选)"))
						.OnTextChanged(this, &SZellvaneBrowser::OnNotesTextChangedLambda)
						.OnTextCommitted(this, &SZellvaneBrowser::OnNotesCommitted)
						.Tag(TEXT("Zellvane.NotesEditor"))
				]
			];
	}
	return Section;
}

#undef LOCTEXT_NAMESPACE
