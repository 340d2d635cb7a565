#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"
#include "Input/Reply.h"
#include "ZellvaneSaveTypes.h"

class SButton;
class SWindow;

// Lists what a save would carry, grouped by asset type, and lets the user leave dependencies out. The
// selected assets themselves are required and cannot be unchecked. Every check state, tri-state, chevron and
// the count line is derived from the two shared sets whenever the widget paints, so no widget holds a state
// of its own and two rows of one package always agree.
class OXTARRA_API SAssetDependencyPicker : public SCompoundWidget
{
public:
	// Called at most once per window: by the confirm button with true and the excluded packages, by the
	// cancel button with false and an empty set. Closing the window by its title bar calls nothing.
	using FOnPickerClosed = TFunction<void(bool bConfirmed, const TSet<FString>& ExcludedPackages)>;

	SLATE_BEGIN_ARGS(SAssetDependencyPicker)
		{
		}
		SLATE_ARGUMENT(FZellvaneDependencySurvey, Survey)
		SLATE_ARGUMENT(FOnPickerClosed, OnClosed)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// Opens the picker in an ordinary top-level window of its own and returns at once. Where windows are shown to
	// no one it opens nothing and calls OnClosed at once with the cancel answer.
	static void OpenPickerWindow(const FZellvaneDependencySurvey& Survey, FOnPickerClosed OnClosed);

	bool IsRowIncluded(const FZellvaneDependencyRow& Row) const;
	void ToggleRowExcluded(const FZellvaneDependencyRow& Row, bool bIncluded);
	void OnRowCheckChanged(ECheckBoxState NewState, FZellvaneDependencyRow Row);
	void SetRowsIncluded(const FZellvaneDependencyGroup& Group, bool bInclude);
	void OnGroupCheckChanged(ECheckBoxState NewState, int32 GroupIndex);
	ECheckBoxState GetSelectAllState(const FZellvaneDependencyGroup& Group) const;
	FText GetCountText() const;

	const TSet<FString>& GetExcludedPackages() const { return *ExcludedPackages; }
	// Indices into the survey's groups in the order the list shows them: the groups holding the picked assets
	// first (what the user asked to save leads), then the others in the survey's order.
	static TArray<int32> GetShownGroupOrder(const FZellvaneDependencySurvey& InSurvey);
	bool IsGroupExpanded(const FString& TypeName) const { return ExpandedGroups->Contains(TypeName); }

private:
	TSharedRef<SWidget> BuildListContent();
	TSharedRef<SWidget> BuildGroupSection(int32 GroupIndex);
	TSharedRef<SWidget> BuildGroupRows(int32 GroupIndex);
	TSharedRef<SWidget> BuildRow(int32 GroupIndex, int32 RowIndex);
	TSharedRef<SWidget> BuildButtonRow();
	TSharedRef<SWidget> BuildSummaryLine();
	TSharedRef<SWidget> BuildExpandButton(int32 GroupIndex);

	bool IsFoldable(int32 GroupIndex) const;
	void ToggleGroupExpanded(int32 GroupIndex);
	FReply OnSelectAllClicked();
	FReply OnSelectNoneClicked();
	FReply OnOkClicked();
	FReply OnCancelClicked();
	void RequestCloseWindow();

	FZellvaneDependencySurvey Survey;
	FOnPickerClosed OnClosed;
	// Compared without regard to case, as FString keys are.
	TSharedPtr<TSet<FString>> ExcludedPackages;
	TSharedPtr<TSet<FString>> ExpandedGroups;
	TWeakPtr<SWindow> ParentWindow;
	TSharedPtr<SButton> OkButton;
	// Package names of the required rows: a row of the same package in another group must not exclude them.
	TSet<FString> RequiredPackages;
};
