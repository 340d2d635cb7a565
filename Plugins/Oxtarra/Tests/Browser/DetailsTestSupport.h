#pragma once

#include "PanelLibraryTestSupport.h"

#include "Misc/PackageName.h"
#include "ZellvaneUtils.h"
#include "Styling/SlateColor.h"
#include "Templates/Function.h"
#include "Widgets/IToolTip.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STileView.h"

// A panel over entries written with whatever fields a test gives them, and ways to read the details pane as a
// user sees it: the texts of its visible widgets in layout order, a widget of the pane by tag.
class FZellvaneDetailsTest : public FZellvanePanelLibraryTest
{
protected:
	using FEntryEdit = TFunction<void(FZellvaneEntry&)>;
	static constexpr const TCHAR* RockId = TEXT("AAAAAAAA000000000000000000000001");
	static constexpr const TCHAR* TreeId = TEXT("BBBBBBBB000000000000000000000002");

	// Writes entry.json with the fields the edit sets (Category "Props" unless it sets another) and rescans.
	FZellvaneEntryPtr AddEntryWith(const FString& Name, const FString& Id, const FEntryEdit& Edit)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Edit(Entry);
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Name, Id);
		IFileManager::Get().MakeDirectory(*Entry.EntryFolder, true);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Id);
	}

	// A click on the entry's tile as the tile view reports it.
	void Select(const FZellvaneEntryPtr& Entry)
	{
		Panel->TileView->SetSelection(Entry, ESelectInfo::OnMouseClick);
		Driver->Frame(1);
	}

	TSharedPtr<SWidget> Pane() const { return Panel->DetailsBox.IsValid() ? Panel->DetailsBox->GetChildren()->GetChildAt(0).ToSharedPtr() : nullptr; }

	// Depth first, skipping collapsed and hidden widgets and everything under them.
	static void Walk(const TSharedRef<SWidget>& Widget, const TFunctionRef<void(const TSharedRef<SWidget>&)>& Visit, bool bVisibleOnly = true)
	{
		if (bVisibleOnly && !Widget->GetVisibility().IsVisible())
		{
			return;
		}
		Visit(Widget);
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			Walk(Children->GetChildAt(Index), Visit, bVisibleOnly);
		}
	}

	TArray<FString> PaneTexts(bool bVisibleOnly = true) const
	{
		TArray<FString> Texts;
		if (const TSharedPtr<SWidget> Root = Pane())
		{
			Walk(Root.ToSharedRef(), [&Texts](const TSharedRef<SWidget>& Widget)
			{
				if (Widget->GetType() == FName(TEXT("STextBlock")))
				{
					Texts.Add(StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString());
				}
			}, bVisibleOnly);
		}
		return Texts;
	}

	bool PaneShows(const FString& Text) const { return PaneTexts().Contains(Text); }

	TSharedPtr<SWidget> FindInPane(FName Tag, bool bVisibleOnly = true) const
	{
		TSharedPtr<SWidget> Found;
		if (const TSharedPtr<SWidget> Root = Pane())
		{
			Walk(Root.ToSharedRef(), [&Found, Tag](const TSharedRef<SWidget>& Widget)
			{
				if (!Found.IsValid() && Widget->GetTag() == Tag)
				{
					Found = Widget;
				}
			}, bVisibleOnly);
		}
		return Found;
	}

	TArray<TSharedRef<SWidget>> FindAllInPane(FName Tag) const
	{
		TArray<TSharedRef<SWidget>> Found;
		if (const TSharedPtr<SWidget> Root = Pane())
		{
			Walk(Root.ToSharedRef(), [&Found, Tag](const TSharedRef<SWidget>& Widget)
			{
				if (Widget->GetTag() == Tag)
				{
					Found.Add(Widget);
				}
			});
		}
		return Found;
	}

	// The text block in the pane whose text is exactly this one.
	TSharedPtr<STextBlock> PaneText(const FString& Text) const
	{
		TSharedPtr<STextBlock> Found;
		if (const TSharedPtr<SWidget> Root = Pane())
		{
			Walk(Root.ToSharedRef(), [&Found, &Text](const TSharedRef<SWidget>& Widget)
			{
				if (!Found.IsValid() && Widget->GetType() == FName(TEXT("STextBlock")) && StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString() == Text)
				{
					Found = StaticCastSharedRef<STextBlock>(Widget);
				}
			});
		}
		return Found;
	}

	// The value shown after a label of the information rows ("文件" finds the value beside "文件:").
	FString InfoValue(const FString& Label) const
	{
		const TArray<FString> Texts = PaneTexts();
		const int32 Index = Texts.IndexOfByKey(Label + TEXT(":"));
		return Index != INDEX_NONE && Index + 1 < Texts.Num() ? Texts[Index + 1] : FString(TEXT("<no row>"));
	}

	// The texts of a widget's tool tip, joined by "|".
	static FString ToolTipOf(const TSharedPtr<SWidget>& Widget)
	{
		const TSharedPtr<IToolTip> ToolTip = Widget.IsValid() ? Widget->GetToolTip() : nullptr;
		if (!ToolTip.IsValid())
		{
			return FString();
		}
		TArray<FString> Texts;
		Walk(ToolTip->GetContentWidget(), [&Texts](const TSharedRef<SWidget>& Each)
		{
			const FString Text = FSlateTestDriver::GetWidgetText(Each);
			if (!Text.IsEmpty())
			{
				Texts.Add(Text);
			}
		}, false);
		return FString::Join(Texts, TEXT("|"));
	}

	static FSlateColor ColorOf(const TSharedPtr<STextBlock>& Text)
	{
		return Text.IsValid() ? Text->GetColorAndOpacity() : FSlateColor(FLinearColor(-1.0f, -1.0f, -1.0f, -1.0f));
	}

	static TArray<FString> StoredTags(const FZellvaneEntryPtr& Entry)
	{
		FZellvaneEntry Stored;
		const FString Path = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
		return FZellvaneManager::ReadEntryJson(Path, Stored) ? Stored.Tags : TArray<FString>({TEXT("<unreadable>")});
	}
};
