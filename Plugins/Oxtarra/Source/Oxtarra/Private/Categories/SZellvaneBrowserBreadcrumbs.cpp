// The breadcrumb bar's contents: history arrows, the library's name and one jump button per segment of the
// selected category. Rebuilt whole on every change; the buttons live inside the panel, so they call it directly.
#include "SZellvaneBrowser.h"
#include "ZellvaneSubsystem.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// A disabled arrow stays visible, so the bar keeps its layout at either end of the history.
	TSharedRef<SWidget> MakeArrowButton(const TCHAR* Arrow, bool bEnabled, FOnClicked OnClicked)
	{
		return SNew(SButton)
			.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
			.ContentPadding(FMargin(6.0f, 1.0f))
			.IsEnabled(bEnabled)
			.OnClicked(OnClicked)
			[
				SNew(STextBlock).Text(FText::FromString(Arrow)).Font(FAppStyle::GetFontStyle("NormalFont"))
			];
	}
}

void SZellvaneBrowser::RebuildBreadcrumbs()
{
	// Without a box there is nothing to fill; a rebuild asked for before it is made does nothing.
	if (!BreadcrumbBox.IsValid())
	{
		return;
	}
	BreadcrumbBox->ClearChildren();
	// With three history entries, index 0 enables forward alone, 1 both arrows and 2 back alone.
	// At -1 neither is enabled; without the >= 0 test, -1 + 1 < 3 would enable forward.
	const bool bCanGoBack = CategoryHistoryIndex > 0;
	const bool bCanGoForward = CategoryHistoryIndex >= 0 && CategoryHistoryIndex + 1 < CategoryHistory.Num();
	BreadcrumbBox->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(1.0f, 0.0f)
	[
		MakeArrowButton(TEXT("←"), bCanGoBack, FOnClicked::CreateLambda([this]() { GoBackInCategoryHistory(); return FReply::Handled(); }))
	];
	BreadcrumbBox->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(1.0f, 0.0f)
	[
		MakeArrowButton(TEXT("→"), bCanGoForward, FOnClicked::CreateLambda([this]() { GoForwardInCategoryHistory(); return FReply::Handled(); }))
	];
	BreadcrumbBox->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(8.0f, 0.0f, 2.0f, 0.0f)
	[
		SNew(STextBlock)
		.Text(FText::FromString(FZellvaneManager::Get().GetActiveLibraryName()))
		.Font(FAppStyle::GetFontStyle("BoldFont"))
		.ColorAndOpacity(FStyleColors::Foreground)
	];
	AddBreadcrumbSegments();
}

void SZellvaneBrowser::AddBreadcrumbSegments()
{
	const FString& Selected = FilterState.SelectedCategory;
	// With no category or the "__ALL__" marker selected, the bar ends after the library's name.
	if (Selected.IsEmpty() || Selected.Equals(TEXT("__ALL__"), ESearchCase::IgnoreCase))
	{
		return;
	}
	TArray<FString> Segments;
	// Empty pieces are dropped, so a doubled or trailing "/" makes no blank button.
	Selected.ParseIntoArray(Segments, TEXT("/"), true);
	FString RunningPath;
	for (const FString& Segment : Segments)
	{
		// Grows by one segment per round: "Props/Trees/Pines" gives buttons for "Props",
		// "Props/Trees" and "Props/Trees/Pines". The click handler captures the path by value,
		// since a reference would see later segments and would dangle once this method returns.
		RunningPath = RunningPath.IsEmpty() ? Segment : RunningPath + TEXT("/") + Segment;
		BreadcrumbBox->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(2.0f, 0.0f)
		[
			SNew(STextBlock).Text(FText::FromString(TEXT("›"))).Font(FAppStyle::GetFontStyle("NormalFont")).ColorAndOpacity(FStyleColors::ForegroundHeader)
		];
		BreadcrumbBox->AddSlot().AutoWidth().VAlign(VAlign_Center)
		[
			SNew(SButton)
			.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
			.ContentPadding(FMargin(4.0f, 1.0f))
			.ToolTipText(LOCTEXT("BreadcrumbJumpTip", "回到这个分类"))
			.OnClicked_Lambda([this, RunningPath]() { JumpToCategory(RunningPath); return FReply::Handled(); })
			[
				SNew(STextBlock).Text(FText::FromString(Segment)).Font(FAppStyle::GetFontStyle("NormalFont"))
			]
		];
	}
}

#undef LOCTEXT_NAMESPACE
