#include "EditorIntegration/WindowedEditorFixture.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSubsystem.h"

#include "Widgets/Input/SMultiLineEditableTextBox.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The panel in the windowed editor over entries saved from the sample project.
	class FWindowedDetailsTest : public FOxtarraWindowedEditorTest
	{
	protected:
		FWindowedDetailsTest() { bSampleContent = true; }

		TSharedPtr<SWidget> TileOf(const FZellvaneEntryPtr& Entry) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
			{
				if (StaticCastSharedRef<SZellvaneTile>(Widget)->Entry->Id == Entry->Id)
				{
					return Widget;
				}
			}
			return nullptr;
		}

		// The first widget of that tag inside the details column (the only place these tags are used).
		TSharedPtr<SWidget> InDetails(FName Tag) const
		{
			TSharedPtr<SWidget> Found;
			TFunction<void(const TSharedRef<SWidget>&)> Walk = [&Found, &Walk, Tag](const TSharedRef<SWidget>& Widget)
			{
				if (Found.IsValid() || !Widget->GetVisibility().IsVisible())
				{
					return;
				}
				if (Widget->GetTag() == Tag)
				{
					Found = Widget;
					return;
				}
				FChildren* Children = Widget->GetChildren();
				for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
				{
					Walk(Children->GetChildAt(Index));
				}
			};
			Walk(Driver->FindByTag("Zellvane.DetailsColumn").ToSharedRef());
			return Found;
		}

		static FString StoredDescription(const FZellvaneEntryPtr& Entry)
		{
			FZellvaneEntry Stored;
			const FString Path = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
			return FZellvaneManager::ReadEntryJson(Path, Stored) ? Stored.Description : FString(TEXT("<unreadable>"));
		}

	};
}

TEST_F(FWindowedDetailsTest, NotesTypedInTheDetailsSurviveASectionToggleAndAVisitToAnotherTile)
{
	TArray<FZellvaneEntryPtr> Saved;
	SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp")}, true, Saved);
	ASSERT_EQ(Saved.Num(), 2);
	const FZellvaneEntryPtr Crate = Saved[0];
	const FZellvaneEntryPtr Lamp = Saved[1];
	Crate->Tags.Append({TEXT("wood"), TEXT("Box")});
	FZellvaneManager::Get().SaveEntryMetadata(*Crate);

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	RunHostFrames(30);
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate)));
	RunHostFrames(10);
	ASSERT_EQ(Panel->FocusedEntry->Id, Crate->Id);
	EXPECT_TRUE(InDetails("Zellvane.DetailsThumbnail").IsValid());
	EXPECT_TRUE(InDetails("Zellvane.TagChip").IsValid());
	EXPECT_TRUE(InDetails("Zellvane.FileListButton").IsValid());

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.NotesEditor")));
	ASSERT_TRUE(TypeThroughHost(TEXT("rough planks")));
	RunHostFrames(5);
	EXPECT_EQ(Panel->PendingNotes, TEXT("rough planks"));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsNotes.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SectionHeader")));
	RunHostFrames(5);
	EXPECT_FALSE(Panel->bTagsSectionExpanded);
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	RunHostFrames(5);
	EXPECT_EQ(Panel->FocusedEntry->Id, Lamp->Id);
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate)));
	RunHostFrames(60);

	const TSharedPtr<SMultiLineEditableTextBox> Editor = StaticCastSharedPtr<SMultiLineEditableTextBox>(InDetails("Zellvane.NotesEditor"));
	ASSERT_TRUE(Editor.IsValid());
	EXPECT_EQ(Editor->GetText().ToString(), TEXT("rough planks"));
	EXPECT_EQ(StoredDescription(Crate), TEXT("rough planks"));
	EXPECT_NE(StoredDescription(Lamp), TEXT("rough planks"));
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SectionHeader")));
	RunHostFrames(10);
	EXPECT_EQ(StoredDescription(Crate), TEXT("rough planks")) << "no later flush writes the old text";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsBack.png")));
}
