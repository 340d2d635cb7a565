#include "EditorIntegration/WindowedEditorFixture.h"
#include "SAssetDependencyPicker.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneCategoryRow.h"
#include "SZellvaneNameDialog.h"
#include "SZellvaneTile.h"
#include "ZellvaneSettings.h"

#include "Misc/MessageDialog.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/Text/STextBlock.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	FSlateRect RectOf(const TSharedPtr<SWidget>& Widget)
	{
		const FGeometry& Geometry = Widget->GetCachedGeometry();
		return FSlateRect(Geometry.GetAbsolutePosition(), Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize());
	}

	FSlateRect RectOf(const TSharedRef<SWindow>& Window)
	{
		return FSlateRect(Window->GetPositionInScreen(), Window->GetPositionInScreen() + Window->GetSizeInScreen());
	}

	FVector2D CentreInHost(const FSlateRect& Rect)
	{
		return (Rect.GetTopLeft() + Rect.GetBottomRight()) * 0.5 - FSlateApplication::Get().GetDesktopRect().GetTopLeft();
	}

	bool Inside(const FSlateRect& Inner, const FSlateRect& Outer)
	{
		return Inner.Left >= Outer.Left - 0.5 && Inner.Top >= Outer.Top - 0.5 && Inner.Right <= Outer.Right + 0.5 && Inner.Bottom <= Outer.Bottom + 0.5;
	}

	// Every widget under the root, parents before children.
	TArray<TSharedRef<SWidget>> WidgetsUnder(const TSharedRef<SWidget>& Root)
	{
		TArray<TSharedRef<SWidget>> Found;
		TFunction<void(const TSharedRef<SWidget>&)> Walk = [&Found, &Walk](const TSharedRef<SWidget>& Widget) {
			Found.Add(Widget);
			FChildren* Children = Widget->GetChildren();
			for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
			{
				Walk(Children->GetChildAt(Index));
			}
		};
		Walk(Root);
		return Found;
	}

	// The first widget under the root of that type whose text is the given one (any text when it is empty).
	TSharedPtr<SWidget> FindUnder(const TSharedRef<SWidget>& Root, FName Type, const FString& Text = FString())
	{
		for (const TSharedRef<SWidget>& Widget : WidgetsUnder(Root))
		{
			if (Widget->GetType() == Type && (Text.IsEmpty() || FSlateTestDriver::GetWidgetText(Widget) == Text))
			{
				return Widget;
			}
		}
		return nullptr;
	}

	// A text shown in one of the open menus (the drawer shows the same category names).
	TSharedPtr<SWidget> FindInMenus(const FString& Text)
	{
		for (const TSharedRef<SWindow>& Window : FSlateApplication::Get().GetTopLevelWindows())
		{
			if (Window->GetType() == EWindowType::Menu)
			{
				if (const TSharedPtr<SWidget> Found = FindUnder(Window, TEXT("STextBlock"), Text))
				{
					return Found;
				}
			}
		}
		return nullptr;
	}

	// One frame of the editor inside a modal loop: the new window is laid out, SDL's queued input is delivered and
	// the frame is presented, so a screenshot shows what a person sees.
	void ModalHostFrame()
	{
		FSlateApplication::Get().Tick();
		UE::StandIn::Slate::PumpHostWindow();
		FSlateApplication::Get().Tick();
		UE::StandIn::Slate::PumpHostWindow();
	}

	// The editor with sample assets saved into the library, as a new user would have it after a first save.
	class FWindowedDialogTest : public FOxtarraWindowedEditorTest
	{
	protected:
		FWindowedDialogTest() { bSampleContent = true; }

		void TearDown() override
		{
			if (Driver.IsValid())
			{
				Driver->SetModalWindowHandler(nullptr);
				FSlateApplication::Get().DismissAllMenus();
			}
			UE::StandIn::Slate::RemoveMessageDialogWindow();
			FOxtarraWindowedEditorTest::TearDown();
		}

		// The next modal window runs the script once it shows (through SDL's own queue, as a person's input); a
		// window the script leaves open is closed after a while so that a failing test cannot hang.
		void OnNextModal(TFunction<void(const TSharedRef<SWindow>&)> Script)
		{
			bModalSeen = false;
			Driver->SetModalWindowHandler([this, Script, Rounds = 0](const TSharedRef<SWindow>& Window) mutable {
				if (Rounds++ == 0)
				{
					bModalSeen = true;
					ModalHostFrame();
					Script(Window);
					return;
				}
				if (Rounds > 200)
				{
					ADD_FAILURE() << "the modal window did not close";
					Window->RequestDestroyWindow();
				}
				UE::StandIn::Slate::PumpHostWindow();
			});
		}

		TSharedPtr<SZellvaneBrowser> OpenPanel()
		{
			EXPECT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
			RunHostFrames(30);
			return Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
		}

		TSharedPtr<SWidget> TileOf(const FString& DisplayName) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
			{
				if (StaticCastSharedRef<SZellvaneTile>(Widget)->Entry->DisplayName == DisplayName)
				{
					return Widget;
				}
			}
			return nullptr;
		}

		TSharedPtr<SWidget> CategoryRowOf(const FString& FullPath) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneCategoryRow"))
			{
				const TSharedRef<SZellvaneCategoryRow> Row = StaticCastSharedRef<SZellvaneCategoryRow>(Widget);
				if (Row->Item.IsValid() && Row->Item->FullPath == FullPath)
				{
					return Row;
				}
			}
			return nullptr;
		}

		// The text of the prompt's box, read right after the typed keys arrived.
		static FString PromptBoxText(const TSharedRef<SWindow>& Prompt)
		{
			const TSharedPtr<SWidget> Text = FindUnder(Prompt, TEXT("SEditableText"));
			return Text.IsValid() ? FSlateTestDriver::GetWidgetText(Text.ToSharedRef()) : FString(TEXT("<no text box>"));
		}

		// Types into the prompt at once (no click into the box first), keeps a screenshot, then ends it with the key.
		void TypeIntoPromptAndPress(const FString& Text, const FKey& Key, const FString& Screenshot, FString& OutTyped)
		{
			OnNextModal([Text, Key, Screenshot, &OutTyped](const TSharedRef<SWindow>& Prompt) {
				EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible()) << "the menu that opened the prompt is gone";
				PushHostText(Text);
				ModalHostFrame();
				OutTyped = PromptBoxText(Prompt);
				EXPECT_TRUE(KeepHostScreenshot(Screenshot));
				PushHostKey(Key);
				ModalHostFrame();
			});
		}

		// A message box: every line of its text and its buttons inside the window, then the answer clicked.
		void CheckMessageBoxAndAnswer(const FString& TextPart, const FString& Answer, const FString& Screenshot, bool& bOutChecked)
		{
			UE::StandIn::Slate::InstallMessageDialogWindow();
			OnNextModal([TextPart, Answer, Screenshot, &bOutChecked](const TSharedRef<SWindow>& Window) {
				TSharedPtr<SWidget> Message;
				for (const TSharedRef<SWidget>& Text : WidgetsUnder(Window))
				{
					const bool bMessage = Text->GetType() == FName(TEXT("STextBlock")) && FSlateTestDriver::GetWidgetText(Text).Contains(TextPart);
					Message = bMessage ? TSharedPtr<SWidget>(Text) : Message;
				}
				const TSharedPtr<SWidget> Button = FindUnder(Window, TEXT("STextBlock"), Answer);
				EXPECT_TRUE(KeepHostScreenshot(Screenshot));
				if (!Message.IsValid() || !Button.IsValid())
				{
					ADD_FAILURE() << "no message or no answer " << TCHAR_TO_UTF8(*Answer);
					Window->RequestDestroyWindow();
					return;
				}
				const FSlateRect WindowRect = RectOf(Window);
				EXPECT_TRUE(Inside(RectOf(Message), WindowRect)) << "the message lies inside its window";
				EXPECT_GE(Message->GetCachedGeometry().GetLocalSize().Y + 0.5, Message->GetDesiredSize().Y) << "every line has room";
				EXPECT_TRUE(Inside(RectOf(Button), WindowRect)) << "the buttons lie inside the window";
				EXPECT_GT(RectOf(Button).Top, RectOf(Message).Bottom - 0.5) << "the buttons sit below the text";
				bOutChecked = true;
				const FVector2D Centre = CentreInHost(RectOf(Button));
				PushHostMouseClick((int32)Centre.X, (int32)Centre.Y);
				ModalHostFrame();
			});
		}

		bool bModalSeen = false;
	};
}

// The name prompt opened from the category menu takes the keys typed right after it opens; Enter confirms, and a
// second prompt is cancelled by Escape.
TEST_F(FWindowedDialogTest, TheNamePromptTakesTheFirstKeysEnterConfirmsAndEscapeCancels)
{
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate")}, false, Saved), 1);
	FZellvaneManager::Get().MoveEntryToCategory(*Saved[0], TEXT("Trees"));
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(OpenPanel().IsValid());
	ASSERT_TRUE(RunHostFramesUntil([this]() { return CategoryRowOf(TEXT("Trees")).IsValid(); }, 10.0));

	ASSERT_TRUE(RightClickWidgetThroughHost(CategoryRowOf(TEXT("Trees"))));
	FString Typed;
	TypeIntoPromptAndPress(TEXT("Pines"), EKeys::Enter, TEXT("WindowedNamePrompt.png"), Typed);
	ASSERT_TRUE(ClickWidgetThroughHost(FindInMenus(TEXT("新建分类…"))));
	EXPECT_TRUE(bModalSeen);
	EXPECT_EQ(Typed, TEXT("Pines")) << "the first keys land in the box";
	RunHostFrames(4);
	EXPECT_TRUE(RunHostFramesUntil([this]() { return CategoryRowOf(TEXT("Trees/Pines")).IsValid(); }, 10.0)) << "Enter confirmed the new category";

	ASSERT_TRUE(RightClickWidgetThroughHost(CategoryRowOf(TEXT("Trees"))));
	TypeIntoPromptAndPress(TEXT("Oaks"), EKeys::Escape, TEXT("WindowedNamePromptEscape.png"), Typed);
	ASSERT_TRUE(ClickWidgetThroughHost(FindInMenus(TEXT("新建分类…"))));
	EXPECT_EQ(Typed, TEXT("Oaks"));
	RunHostFrames(4);
	EXPECT_FALSE(CategoryRowOf(TEXT("Trees/Oaks")).IsValid()) << "Escape cancelled";
}

// The add-tag button's menu offers the new-tag item; its prompt replaces the menu and takes the typed tag.
TEST_F(FWindowedDialogTest, TheAddTagPromptOpensOverAClosedMenuAndTakesTheTypedTag)
{
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp")}, false, Saved), 2);
	Saved[0]->Tags.Add(TEXT("wood"));
	FZellvaneManager::Get().SaveEntryMetadata(*Saved[0]);
	FZellvaneManager::Get().RefreshLibrary();
	const TSharedPtr<SZellvaneBrowser> Panel = OpenPanel();
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(TEXT("SM_Lamp"))));
	RunHostFrames(4);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.AddTagButton")));
	ASSERT_TRUE(RunHostFramesUntil([]() { return FindInMenus(TEXT("＋  新建标签")).IsValid(); }, 10.0));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedAddTagMenu.png")));

	FString Typed;
	TypeIntoPromptAndPress(TEXT("metal"), EKeys::Enter, TEXT("WindowedAddTagPrompt.png"), Typed);
	ASSERT_TRUE(ClickWidgetThroughHost(FindInMenus(TEXT("＋  新建标签"))));
	EXPECT_TRUE(bModalSeen);
	EXPECT_EQ(Typed, TEXT("metal"));
	EXPECT_TRUE(Panel->PendingTags.Contains(TEXT("metal"))) << TCHAR_TO_UTF8(*Panel->PendingTags);
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible());
}

// The delete question of a focused tile: a message box in the dark theme that holds every line and its buttons.
TEST_F(FWindowedDialogTest, TheDeleteQuestionHoldsItsTextAndButtons)
{
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Materials/M_Metal.M_Metal")}, false, Saved), 1);
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(OpenPanel().IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(TEXT("M_Metal"))));
	bool bChecked = false;
	CheckMessageBoxAndAnswer(TEXT("从Oxtarra删除"), TEXT("No"), TEXT("WindowedDeleteQuestion.png"), bChecked);
	ASSERT_TRUE(PushHostKey(EKeys::Delete));
	RunHostFrames(3);
	EXPECT_TRUE(bChecked);
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(Saved[0]->Id).IsValid()) << "No keeps the entry";
}

// Saving a Blueprint: the dependency picker lists the Blueprint's own group first with its rows indented under the
// group headers, clear of the window's edge; confirming it brings the save preview, whose last line "继续？" and
// buttons fit inside its box.
TEST_F(FWindowedDialogTest, ThePickerLeadsWithTheRootGroupAndTheSavePreviewHoldsItsText)
{
	FZellvaneSettings::Get().bShowDependencyPicker = true;
	FZellvaneSettings::Get().ShowSavePreview = true;
	ASSERT_TRUE(OpenPanel().IsValid());
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	const FAssetData Blueprint = Registry.GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost")));
	ASSERT_TRUE(Blueprint.IsValid());
	FZellvaneManager::Get().SaveAssetsAndNotify({Blueprint});
	ASSERT_TRUE(RunHostFramesUntil([this]() { return Driver->FindByType("SAssetDependencyPicker").IsValid(); }, 10.0));
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDependencyPicker.png")));

	const TSharedPtr<SWindow> PickerWindow = Driver->FindWindowByTitle(TEXT("选择要一起打包的依赖"));
	ASSERT_TRUE(PickerWindow.IsValid());
	const FSlateRect WindowRect = RectOf(PickerWindow.ToSharedRef());
	TArray<TSharedRef<SWidget>> Headers;
	double FirstRowCheck = -1.0;
	for (const TSharedRef<SWidget>& Text : Driver->FindAllByType("STextBlock"))
	{
		const FString Shown = FSlateTestDriver::GetWidgetText(Text);
		if (Shown.Contains(TEXT("  (")) && RectOf(Text).Top > WindowRect.Top)
		{
			Headers.Add(Text);
		}
		if (Shown == TEXT("这次保存会带上以下内容 —— 取消勾选的依赖不会被存进Oxtarra"))
		{
			EXPECT_GE(RectOf(Text).Left - WindowRect.Left, 8.0) << "the title keeps clear of the window's edge";
		}
	}
	ASSERT_GE(Headers.Num(), 2);
	Headers.Sort([](const TSharedRef<SWidget>& A, const TSharedRef<SWidget>& B) { return RectOf(A).Top < RectOf(B).Top; });
	// The summary line names the Blueprint too; its row is the one below the first group header.
	for (const TSharedRef<SWidget>& Text : Driver->FindAllByType("STextBlock"))
	{
		if (FSlateTestDriver::GetWidgetText(Text) == TEXT("BP_LampPost") && RectOf(Text).Top > RectOf(Headers[0]).Top && FirstRowCheck < 0.0)
		{
			FirstRowCheck = RectOf(Text).Left;
		}
	}
	EXPECT_TRUE(FSlateTestDriver::GetWidgetText(Headers[0]).StartsWith(TEXT("Blueprint"))) << TCHAR_TO_UTF8(*FSlateTestDriver::GetWidgetText(Headers[0]));
	EXPECT_GT(FirstRowCheck, RectOf(Headers[0]).Left + 8.0) << "rows sit indented under their group's header";

	bool bChecked = false;
	CheckMessageBoxAndAnswer(TEXT("继续？"), TEXT("No"), TEXT("WindowedSavePreview.png"), bChecked);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("确定并保存"))));
	RunHostFramesUntil([&bChecked]() { return bChecked; }, 20.0);
	EXPECT_TRUE(bChecked) << "the save preview was asked";
	RunHostFrames(3);
}

// Escape, as a person presses it, closes each dialog of a save and of a bundle import with nothing saved: the
// dependency picker, the save preview (its "No") and the file dialog (a cancel). Enter on the save preview presses its
// default button, and the save goes ahead.
TEST_F(FWindowedDialogTest, EscapeClosesThePickerTheSavePreviewAndTheFileDialogWithNothingSaved)
{
	FZellvaneSettings::Get().bShowDependencyPicker = true;
	FZellvaneSettings::Get().ShowSavePreview = true;
	ASSERT_TRUE(OpenPanel().IsValid());
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	const FAssetData Blueprint = Registry.GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost")));
	ASSERT_TRUE(Blueprint.IsValid());
	const auto PickerWindow = [this]() { return Driver->FindWindowByTitle(TEXT("选择要一起打包的依赖")); };

	FZellvaneManager::Get().SaveAssetsAndNotify({Blueprint});
	ASSERT_TRUE(RunHostFramesUntil([&PickerWindow]() { return PickerWindow().IsValid(); }, 10.0));
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedEscapePicker.png")));
	ASSERT_TRUE(PushHostKey(EKeys::Escape));
	EXPECT_TRUE(RunHostFramesUntil([&PickerWindow]() { return !PickerWindow().IsValid(); }, 10.0)) << "Escape closes the picker";
	RunHostFrames(3);
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 0);

	UE::StandIn::Slate::InstallMessageDialogWindow();
	FString PreviewText;
	OnNextModal([&PreviewText](const TSharedRef<SWindow>& Window) {
		for (const TSharedRef<SWidget>& Text : WidgetsUnder(Window))
		{
			const FString Shown = Text->GetType() == FName(TEXT("STextBlock")) ? FSlateTestDriver::GetWidgetText(Text) : FString();
			PreviewText = Shown.Contains(TEXT("继续？")) ? Shown : PreviewText;
		}
		EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedEscapeSavePreview.png")));
		PushHostKey(EKeys::Escape);
		ModalHostFrame();
	});
	FZellvaneManager::Get().SaveAssetsAndNotify({Blueprint});
	ASSERT_TRUE(RunHostFramesUntil([&PickerWindow]() { return PickerWindow().IsValid(); }, 10.0));
	RunHostFrames(2);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("确定并保存"))));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return bModalSeen; }, 20.0));
	RunHostFrames(10);
	EXPECT_FALSE(PreviewText.IsEmpty()) << "the save preview was asked";
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 0) << "Escape answered the preview with No";

	OnNextModal([](const TSharedRef<SWindow>&) {
		EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedEscapeFileDialog.png")));
		PushHostKey(EKeys::Escape);
		ModalHostFrame();
	});
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.DrawerImportButton")));
	RunHostFrames(10);
	EXPECT_TRUE(bModalSeen) << "the file dialog was shown";
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 0) << "Escape cancelled the file dialog";

	OnNextModal([](const TSharedRef<SWindow>&) {
		EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedEnterSavePreview.png")));
		PushHostKey(EKeys::Enter);
		ModalHostFrame();
	});
	FZellvaneManager::Get().SaveAssetsAndNotify({Blueprint});
	ASSERT_TRUE(RunHostFramesUntil([&PickerWindow]() { return PickerWindow().IsValid(); }, 10.0));
	RunHostFrames(2);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("确定并保存"))));
	EXPECT_TRUE(RunHostFramesUntil([]() { return FZellvaneManager::Get().GetEntries().Num() == 1; }, 60.0)) << "Enter pressed the preview's Yes";
}

// The tile menu's "move to category" opens on a rest of the pointer, and so does a parent category nested in it.
TEST_F(FWindowedDialogTest, TheTileMenuCategorySubMenusOpenOnHover)
{
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp"), TEXT("/Game/Props/SM_Table.SM_Table")}, false, Saved), 3);
	FZellvaneManager::Get().MoveEntryToCategory(*Saved[0], TEXT("Props"));
	FZellvaneManager::Get().MoveEntryToCategory(*Saved[1], TEXT("Props/Rocks"));
	FZellvaneManager::Get().MoveEntryToCategory(*Saved[2], TEXT("Trees"));
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(OpenPanel().IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(TEXT("SM_Table"))));
	ASSERT_TRUE(RightClickWidgetThroughHost(TileOf(TEXT("SM_Table"))));
	ASSERT_TRUE(RunHostFramesUntil([]() { return FindInMenus(TEXT("移动到分类")).IsValid(); }, 10.0));

	ASSERT_TRUE(MovePointerThroughHost(FindInMenus(TEXT("移动到分类"))));
	ASSERT_TRUE(RunHostFramesUntil([]() { return FindInMenus(TEXT("Props")).IsValid(); }, 10.0)) << "the category sub-menu opened on hover";
	ASSERT_TRUE(MovePointerThroughHost(FindInMenus(TEXT("Props"))));
	ASSERT_TRUE(RunHostFramesUntil([]() { return FindInMenus(TEXT("Rocks")).IsValid(); }, 10.0)) << "the nested parent opened on hover";
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileCategorySubMenu.png")));
}

// A long library folder in the details ends in "…" inside the column, shows whole in its tooltip, and the column
// scrolls when its rows are taller than the panel.
TEST_F(FWindowedDialogTest, LongDetailsValuesEndInAnEllipsisAndTheColumnScrolls)
{
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate")}, false, Saved), 1);
	Saved[0]->SourceProjectName = TEXT("AVeryLongSourceProjectNameThatDoesNotFitIntoTheDetailsColumnAtAll_Showroom_Final_v12");
	FZellvaneManager::Get().SaveEntryMetadata(*Saved[0]);
	FZellvaneManager::Get().RefreshLibrary();
	const TSharedPtr<SZellvaneBrowser> Panel = OpenPanel();
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(TEXT("SM_Crate"))));
	RunHostFrames(6);
	const TSharedPtr<SWidget> Column = Driver->FindByTag("Zellvane.DetailsColumn");
	ASSERT_TRUE(Column.IsValid());
	int32 Long = 0;
	for (const TSharedRef<SWidget>& Value : Driver->FindAllByType("STextBlock"))
	{
		if (Value->GetTag() != FName(TEXT("Zellvane.DetailsInfoValue")) || !Value->GetToolTip().IsValid())
		{
			continue;
		}
		const FString Whole = FSlateTestDriver::GetWidgetText(Value);
		if (Value->GetDesiredSize().X <= Value->GetCachedGeometry().GetLocalSize().X + 0.5 || RectOf(Value).Bottom > RectOf(Column).Bottom)
		{
			continue;
		}
		++Long;
		EXPECT_LE(RectOf(Value).Right, RectOf(Column).Right + 0.5) << TCHAR_TO_UTF8(*Whole);
	}
	EXPECT_GE(Long, 1) << "the library folder or the source line is longer than the column";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsLongPath.png")));

	const TSharedPtr<SScrollBox> Scroll = StaticCastSharedPtr<SScrollBox>(Driver->FindByTag("Zellvane.DetailsScroll"));
	ASSERT_TRUE(Scroll.IsValid());
	const FVector2D Centre = CentreInHost(RectOf(Scroll));
	ASSERT_TRUE(PushHostMouseWheel((int32)Centre.X, (int32)Centre.Y, -5));
	RunHostFrames(3);
	EXPECT_GT(Scroll->GetScrollOffset(), 0.0f) << "the column's content is taller than the panel and scrolls";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsScrolled.png")));
}

// The panel's splitter handles are drawn in the theme's dark colour, and the one under the pointer lights up.
TEST_F(FWindowedDialogTest, SplitterHandlesUseTheThemeAndHighlightUnderThePointer)
{
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate")}, false, Saved), 1);
	FZellvaneManager::Get().RefreshLibrary();
	const TSharedPtr<SZellvaneBrowser> Panel = OpenPanel();
	ASSERT_TRUE(Panel.IsValid());
	const FSlateRect PanelRect = RectOf(Panel);
	TSharedPtr<SSplitter> Splitter;
	FArrangedChildren Arranged(EVisibility::Visible);
	for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SSplitter"))
	{
		FArrangedChildren Children(EVisibility::Visible);
		Widget->ArrangeChildren(Widget->GetCachedGeometry(), Children);
		if (!Splitter.IsValid() && Children.Num() >= 2 && Inside(RectOf(Widget), PanelRect))
		{
			Splitter = StaticCastSharedRef<SSplitter>(Widget);
			Widget->ArrangeChildren(Widget->GetCachedGeometry(), Arranged);
		}
	}
	ASSERT_TRUE(Splitter.IsValid()) << "the panel has a splitter with two panes";
	const bool bHorizontal = Splitter->GetOrientation() == Orient_Horizontal;
	const FGeometry& First = Arranged[0].Geometry;
	const FVector2D FirstEnd = First.GetAbsolutePosition() + First.GetAbsoluteSize();
	const FVector2D SplitterCentre = (RectOf(Splitter).GetTopLeft() + RectOf(Splitter).GetBottomRight()) * 0.5;
	const FVector2D Handle = bHorizontal ? FVector2D(FirstEnd.X + 2.0, SplitterCentre.Y) : FVector2D(SplitterCentre.X, FirstEnd.Y + 2.0);
	const FVector2D InHost = Handle - FSlateApplication::Get().GetDesktopRect().GetTopLeft();

	TArray<FColor> Pixels;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(ReadHostWindowPixels(Pixels, Width, Height));
	const FColor Normal = Pixels[(int32)InHost.Y * Width + (int32)InHost.X];
	EXPECT_LT(Normal.R, 80) << "a handle at rest is dark, not a white strip";
	EXPECT_EQ(Splitter->GetHighlightedHandleIndex(), INDEX_NONE);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedPanelSplitters.png")));

	ASSERT_TRUE(PushHostPointerMove((int32)InHost.X, (int32)InHost.Y));
	RunHostFrames(3);
	EXPECT_EQ(Splitter->GetHighlightedHandleIndex(), 0);
	ASSERT_TRUE(ReadHostWindowPixels(Pixels, Width, Height));
	const FColor Hovered = Pixels[(int32)InHost.Y * Width + (int32)InHost.X];
	EXPECT_GT(Hovered.R, Normal.R + 30) << "the handle under the pointer lights up";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedPanelSplitterHovered.png")));
}
