#pragma once

#include "Filters/FilterMenuTestSupport.h"
#include "ZellvaneSubsystem.h"

#include "Framework/Application/IMenu.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/FileHelper.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Notifications/SNotificationList.h"

// A panel on screen over a library written to disk, with helpers that read the drawer's tag panel as a person
// does: its texts top to bottom, the rows of one list, and the widgets of one tag row.
class FTagPanelTest : public FFilterMenuTest
{
protected:
	void TearDown() override
	{
		FMessageDialogTestHooks::Reset();
		FFilterMenuTest::TearDown();
	}

	TSharedRef<SZellvaneBrowser> OpenTagPanel(bool bNextLayout = true)
	{
		OpenPanel(bNextLayout, FVector2D(1400.0, 900.0));
		Panel->RefreshFromLibrary();
		Driver->Frame();
		return Panel.ToSharedRef();
	}

	FString TagPanelTexts() const
	{
		return JoinedWidgetTexts(Panel->TagPanelBox.ToSharedRef());
	}

	// The first widget inside the root (the root included), depth first, that passes the test; null when none does.
	static TSharedPtr<SWidget> FindUnder(const TSharedRef<SWidget>& Root, TFunctionRef<bool(const TSharedRef<SWidget>&)> Test)
	{
		if (Test(Root))
		{
			return Root;
		}
		FChildren* Children = Root->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			if (TSharedPtr<SWidget> Found = FindUnder(Children->GetChildAt(Index), Test))
			{
				return Found;
			}
		}
		return nullptr;
	}

	// The text block showing exactly this text.
	static TSharedPtr<SWidget> FindTextUnder(const TSharedRef<SWidget>& Root, const FString& Text)
	{
		return FindUnder(Root, [&Text](const TSharedRef<SWidget>& Widget)
		{
			return Widget->GetType() == FName(TEXT("STextBlock")) && FSlateTestDriver::GetWidgetText(Widget) == Text;
		});
	}

	static TSharedPtr<SWidget> FindTypeUnder(const TSharedRef<SWidget>& Root, const TCHAR* Type)
	{
		return FindUnder(Root, [Type](const TSharedRef<SWidget>& Widget) { return Widget->GetType() == FName(Type); });
	}

	// The tag row's name in the drawer's tag panel (not the filter menu's row of the same tag).
	TSharedPtr<SWidget> TagRowName(const FString& Tag) const
	{
		return FindTextUnder(Panel->TagPanelBox.ToSharedRef(), Tag);
	}

	// The names of the rows of the wrap box that follows the header, in order.
	FString ListAfterHeader(const FString& Header) const
	{
		FChildren* Slots = Panel->TagPanelBox->GetChildren();
		for (int32 Index = 0; Index + 1 < Slots->Num(); ++Index)
		{
			if (FSlateTestDriver::GetWidgetText(Slots->GetChildAt(Index)) == Header)
			{
				TArray<FString> Names;
				FChildren* Rows = Slots->GetChildAt(Index + 1)->GetChildren();
				for (int32 Row = 0; Row < Rows->Num(); ++Row)
				{
					TArray<FString> Texts;
					CollectWidgetTexts(Rows->GetChildAt(Row), Texts);
					Names.Add(Texts.Num() > 0 ? Texts[0] : FString(TEXT("?")));
				}
				return FString::Join(Names, TEXT(", "));
			}
		}
		return TEXT("<no such header>");
	}

	// Opens the tag's menu the way a person does: a right click on its row in the drawer.
	bool OpenTagMenu(const FString& Tag)
	{
		const TSharedPtr<SWidget> Name = TagRowName(Tag);
		return Name.IsValid() && Driver->RightClick(Name) && FSlateApplication::Get().AnyMenusVisible();
	}

	TArray<FString> NotificationTexts() const
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			Texts.Add(Item->GetText().ToString());
		}
		return Texts;
	}

	FZellvaneEntryPtr EntryNamed(const FString& Name) const
	{
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (Entry.IsValid() && Entry->DisplayName == Name)
			{
				return Entry;
			}
		}
		return nullptr;
	}

	static FString TagsOf(const FZellvaneEntryPtr& Entry)
	{
		return Entry.IsValid() ? FString::Join(Entry->Tags, TEXT("|")) : FString(TEXT("<none>"));
	}

	static FString TagsOnDisk(const FZellvaneEntryPtr& Entry)
	{
		FZellvaneEntry Read;
		return FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")), Read) ? FString::Join(Read.Tags, TEXT("|"))
			: FString(TEXT("<unreadable>"));
	}

	// Another program rewrites the entry's file: the manager then refuses to write over it.
	static void TouchEntryJsonOnDisk(const FZellvaneEntryPtr& Entry)
	{
		const FString Path = FPaths::Combine(Entry->EntryFolder, TEXT("entry.json"));
		FString Text;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Path));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text + TEXT("\n\n"), *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM));
	}

	// Answers every name prompt: replaces its text by the answer and confirms, or closes it when the answer is
	// null. The prompts' titles are kept in order.
	void AnswerNamePrompts(const TCHAR* Answer)
	{
		Driver->SetModalWindowHandler([this, Answer](const TSharedRef<SWindow>& Window)
		{
			PromptTitles.Add(Window->GetTitle().ToString());
			if (Answer == nullptr)
			{
				Driver->CloseWindowByTitleBar(Window);
				return;
			}
			Driver->Click(FindTypeUnder(Window, TEXT("SEditableText")));
			Driver->TypeText(Answer);
			Driver->Click(FindTextUnder(Window, TEXT("确定")));
		});
	}

	// The texts of the menu opened last (a sub-menu when one is open).
	FString LastMenuTexts() const
	{
		const TArray<TSharedRef<IMenu>>& Menus = FSlateApplication::Get().GetOpenMenus();
		return Menus.Num() > 0 ? JoinedWidgetTexts(Menus.Last()->GetContent().ToSharedRef()) : FString(TEXT("<no menu>"));
	}

	TArray<FString> PromptTitles;
};
