#pragma once

#include "Browser/PanelTestSupport.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Views/STreeView.h"

#include <ostream>

inline void PrintTo(const FString& Text, std::ostream* Stream) { *Stream << '"' << TCHAR_TO_UTF8(*Text) << '"'; }

inline void PrintTo(const TArray<FString>& Texts, std::ostream* Stream)
{
	*Stream << '{';
	for (const FString& Text : Texts)
	{
		*Stream << " \"" << TCHAR_TO_UTF8(*Text) << '"';
	}
	*Stream << " }";
}

// A panel over a library of real entries (an "entry.json" and one file each, in the folder the manager composes),
// for the category operations that move folders on disk. The name prompt and the Yes/No question are answered
// through the test driver's modal handler and the dialog hooks; notifications are read as they were posted.
class FCategoryEditTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
		FMessageDialogTestHooks::Reset();
		IFileManager::Get().MakeDirectory(*AssetsDir(), true);
		OpenPanel(true);
	}

	void TearDown() override
	{
		FMessageDialogTestHooks::Reset();
		FZellvanePanelTest::TearDown();
	}

	FString AssetsDir() const { return FPaths::Combine(LibraryDir, TEXT("Assets")); }
	FString Folder(const FString& Relative) const { return FPaths::Combine(AssetsDir(), Relative); }
	bool Exists(const FString& Relative) const { return FPaths::DirectoryExists(Folder(Relative)); }
	void MakeFolder(const FString& Relative) const { IFileManager::Get().MakeDirectory(*Folder(Relative), true); }

	// Writes the entry into the folder the manager composes for its category; Reload makes the panel see it.
	void AddEntry(const FString& Name, const FString& Category)
	{
		FZellvaneEntry Entry;
		Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), 0x1000 + NextId++);
		Entry.DisplayName = Name;
		Entry.Category = Category;
		FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		File.RelativePath = TEXT("Game/") + Name + TEXT(".uasset");
		File.FileNameInEntry = Name + TEXT(".uasset");
		File.SizeBytes = 4;
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Category, Name, Entry.Id);
		WriteText(FPaths::Combine(Entry.EntryFolder, File.FileNameInEntry), TEXT("data"));
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	void AddEntries(const FString& Category, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			AddEntry(FString::Printf(TEXT("Item%d"), NextId), Category);
		}
	}

	void Reload()
	{
		FZellvaneManager::Get().RefreshLibrary();
		Panel->RefreshFromLibrary();
		Seen = Driver->GetNotifications().Num();
	}

	// "Name=Category" of every entry of the panel, sorted; the manager's records are what the disk holds.
	FString EntryCategories() const
	{
		TArray<FString> Parts;
		for (const FZellvaneEntryPtr& Entry : Panel->AllEntries)
		{
			Parts.Add(Entry->DisplayName + TEXT("=") + Entry->Category);
		}
		Parts.Sort();
		return FString::Join(Parts, TEXT(" "));
	}

	// Every "entry.json" below the categories root, relative to it, sorted: where the records really are.
	FString EntryFolders() const
	{
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *AssetsDir(), TEXT("entry.json"), true, false);
		for (FString& Path : Found)
		{
			Path = FPaths::GetPath(Path).RightChop(AssetsDir().Len() + 1);
			Path = Path.Left(Path.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd));
		}
		Found.Sort();
		return FString::Join(Found, TEXT(" "));
	}

	// Texts of the notifications posted since the last call (or the last Reload).
	TArray<FString> TakeNotes()
	{
		const TArray<TSharedRef<SNotificationItem>> All = Driver->GetNotifications();
		TArray<FString> Texts;
		for (int32 Index = Seen; Index < All.Num(); ++Index)
		{
			Texts.Add(All[Index]->GetText().ToString());
		}
		Seen = All.Num();
		return Texts;
	}

	// Answers the next name prompts: the box's text is replaced by the typed text, then OK is clicked.
	void AnswerPromptWith(const FString& Typed)
	{
		Driver->SetModalWindowHandler([this, Typed](const TSharedRef<SWindow>& PromptWindow) {
			PromptTitle = PromptWindow->GetTitle().ToString();
			const TSharedPtr<SWidget> Box = FindInWindow(PromptWindow, TEXT("SEditableText"));
			ASSERT_TRUE(Box.IsValid());
			PromptBoxText = FSlateTestDriver::GetWidgetText(Box.ToSharedRef());
			Driver->Click(Box);
			Driver->TypeText(Typed);
			Driver->Click(Driver->FindByText(TEXT("确定")));
		});
	}

	static bool IsInWindow(const TSharedRef<SWidget>& Widget, const TSharedRef<SWindow>& InWindow)
	{
		for (TSharedPtr<SWidget> Parent = Widget->GetParentWidget(); Parent.IsValid(); Parent = Parent->GetParentWidget())
		{
			if (Parent.Get() == static_cast<SWidget*>(&InWindow.Get()))
			{
				return true;
			}
		}
		return false;
	}

	TSharedPtr<SWidget> FindInWindow(const TSharedRef<SWindow>& InWindow, const TCHAR* TypeName) const
	{
		for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType(TypeName))
		{
			if (IsInWindow(Widget, InWindow))
			{
				return Widget;
			}
		}
		return nullptr;
	}

	// The non-empty texts of the window's text blocks, title bar included, in order.
	TArray<FString> TextsInWindow(const TSharedRef<SWindow>& InWindow) const
	{
		TArray<FString> Texts;
		for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType(TEXT("STextBlock")))
		{
			if (IsInWindow(Widget, InWindow) && !FSlateTestDriver::GetWidgetText(Widget).IsEmpty())
			{
				Texts.Add(FSlateTestDriver::GetWidgetText(Widget));
			}
		}
		return Texts;
	}

	FString Selected() const { return Panel->FilterState.SelectedCategory; }

	FLogCapture Log;
	int32 NextId = 0;
	int32 Seen = 0;
	FString PromptTitle;
	FString PromptBoxText;
};
