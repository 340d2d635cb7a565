/*
 * Drives the category context menu with mouse input sent through a host window on a virtual X
 * display. Setup starts the display, fills a library with three entries and an empty folder, and
 * shows the panel in the host window. The tests right-click a tree row, click menu entries and
 * compare the library, the tree and the log. Frames have to run in between so that the widgets
 * catch up.
 */
#include "CategoryEditTestSupport.h"
#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "SZellvaneCategoryRow.h"
#include "ZellvaneStyle.h"

#include "Framework/Application/SlateApplication.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"
#include "Widgets/Views/STreeView.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The whole panel in the host's SDL window on a virtual display, as `./oxtarra run -window` shows it.
	class FWindowedCategoryMenuTest : public FCategoryEditTest
	{
	protected:
		void SetUp() override
		{
			FZellvanePanelTest::SetUp();
			FString Reason;
			if (!Xvfb.Start(Reason, 1000, 640))
			{
				// Skipping in SetUp leaves out the test body, but GoogleTest still calls TearDown,
				// which is why that checks whether a host window is open.
				GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
			}
			DiscoverOxtarraPlugin(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {RepositoryPluginsDir()});
			FZellvaneStyle::Initialize();
			FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
			FMessageDialogTestHooks::Reset();
			AddEntries(TEXT("Trees"), 2);
			AddEntries(TEXT("Props/Rocks"), 1);
			// Holds no entries. The nested pair counts as one empty category: the menu shows 1,
			// and cleaning removes Leftover together with Old.
			MakeFolder(TEXT("Leftover/Old"));
			FZellvaneManager::Get().RefreshLibrary();
			OpenPanel(true, FVector2D(960.0, 600.0));
			FString Error;
			ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window.ToSharedRef(), Error)) << TCHAR_TO_UTF8(*Error);
			Reload();
			RunHostFrames(3);
		}

		void TearDown() override
		{
			FSlateApplication::Get().DismissAllMenus();
			if (UE::StandIn::Slate::IsHostWindowOpen())
			{
				// The window lives on the virtual display, so it has to close before the server
				// stops.
				UE::StandIn::Slate::CloseHostWindow();
			}
			FZellvaneStyle::Shutdown();
			Xvfb.Stop();
			FCategoryEditTest::TearDown();
		}

		// The drawer tree's row of the category: only the tree makes category rows.
		TSharedPtr<SWidget> RowOf(const FString& FullPath) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType(TEXT("SZellvaneCategoryRow")))
			{
				const TSharedRef<SZellvaneCategoryRow> Row = StaticCastSharedRef<SZellvaneCategoryRow>(Widget);
				if (Row->Item.IsValid() && Row->Item->FullPath == FullPath)
				{
					return Row;
				}
			}
			return nullptr;
		}

		FXvfbServer Xvfb;
	};
}

TEST_F(FWindowedCategoryMenuTest, RightClickShowsTheMenuAndANewCategoryAppearsSelected)
{
	ASSERT_TRUE(RightClickWidgetThroughHost(RowOf(TEXT("Trees"))));
	EXPECT_TRUE(FSlateApplication::Get().AnyMenusVisible());
	for (const TCHAR* Text : {TEXT("分类"), TEXT("新建分类…"), TEXT("重命名 / 移动…"), TEXT("删除分类"), TEXT("清理空分类（1）")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << TCHAR_TO_UTF8(Text);
	}
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedCategoryMenu.png")));

	bool bAnswered = false;
	Driver->SetModalWindowHandler([this, &bAnswered](const TSharedRef<SWindow>& Prompt) {
		bAnswered = true;
		PromptTitle = Prompt->GetTitle().ToString();
		Driver->Frame();
		// Searches the prompt alone, so an editable text in the panel behind it cannot be picked.
		const TSharedPtr<SWidget> Box = FindInWindow(Prompt, TEXT("SEditableText"));
		EXPECT_TRUE(Box.IsValid());
		EXPECT_TRUE(Driver->Click(Box));
		Driver->TypeText(TEXT("Pines"));
		UE::StandIn::Slate::PumpHostWindow();
		EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedCategoryNamePrompt.png")));
		Driver->Click(Driver->FindByText(TEXT("确定")));
	});
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("新建分类…"))));
	// The prompt may open in a later frame than the click. The loop ends once it is answered and
	// gives up after 60 frames, so a prompt that never opens fails the assertion below.
	for (int32 Round = 0; Round < 60 && !bAnswered; ++Round)
	{
		RunHostFrames(1);
	}
	ASSERT_TRUE(bAnswered);
	// The handler refers to the local bAnswered and must not stay installed beyond this test.
	Driver->SetModalWindowHandler(nullptr);
	RunHostFrames(3);
	EXPECT_EQ(PromptTitle, TEXT("新建分类(用 / 分层, 例如 Trees/Pines)"));
	// Just "Pines" was typed; the right-clicked row Trees supplies the parent.
	EXPECT_TRUE(Exists(TEXT("Trees/Pines")));
	EXPECT_EQ(Selected(), TEXT("Trees/Pines"));
	ASSERT_TRUE(RowOf(TEXT("Trees/Pines")).IsValid()) << "the new category shows in the tree";
	const TArray<FZellvaneCategoryItemPtr> Chosen = Panel->CategoryTree->GetSelectedItems();
	ASSERT_EQ(Chosen.Num(), 1);
	EXPECT_EQ(Chosen[0]->FullPath, TEXT("Trees/Pines"));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedCategoryCreated.png")));
}

TEST_F(FWindowedCategoryMenuTest, TheAllRowOffersOnlyCreateAndAnEnabledClean)
{
	ASSERT_TRUE(RightClickWidgetThroughHost(RowOf(TEXT("全部"))));
	EXPECT_TRUE(Driver->FindByText(TEXT("新建分类…")).IsValid());
	EXPECT_FALSE(Driver->FindByText(TEXT("重命名 / 移动…")).IsValid());
	EXPECT_FALSE(Driver->FindByText(TEXT("删除分类")).IsValid());
	// Queued first because the confirmation is asked while the click is being handled.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("清理空分类（1）"))));
	EXPECT_FALSE(Exists(TEXT("Leftover")));
	EXPECT_TRUE(Log.Contains(TEXT("[diag] clean empty categories: removed 1 folder(s) (found 1)")));

	// Nothing left to clean: the entry is shown disabled and a click on it asks nothing.
	ASSERT_TRUE(RightClickWidgetThroughHost(RowOf(TEXT("全部"))));
	const TSharedPtr<SWidget> Clean = Driver->FindByText(TEXT("清理空分类（0）"));
	ASSERT_TRUE(Clean.IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedCategoryMenuNothingToClean.png")));
	ClickWidgetThroughHost(Clean);
	// The one question comes from the first clean; if the disabled entry had reacted, there would
	// be 2.
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1);
}
