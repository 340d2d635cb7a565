#pragma once

#include "CoreMinimal.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneCategoryItem.h"
#include "ZellvaneFilterState.h"
#include "ZellvaneTypes.h"

#include "Containers/Ticker.h"
#include "Input/DragAndDrop.h"
#include "Input/Reply.h"
#include "Layout/OptionalSize.h"
#include "Layout/Visibility.h"
#include "Styling/SlateColor.h"
#include "Styling/SlateTypes.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class FMenuBuilder;
class ITableRow;
class STableViewBase;
class SBorder;
class SBox;
class SComboButton;
class SEditableTextBox;
class SExpandableArea;
class SHorizontalBox;
class SMultiLineEditableTextBox;
class SProgressBar;
class SSearchBox;
class SSplitter;
class STextBlock;
class SVerticalBox;
class SWindow;
class SWrapBox;
template <typename OptionType>
class SComboBox;
template <typename ItemType>
class SListView;
template <typename ItemType>
class STileView;
template <typename ItemType>
class STreeView;
struct FSlateBrush;
// What a bundle's prepare step hands to its commit on the game thread (defined with the bundle queue).
struct FZellvaneBundleImportResult;

// The external-project drawer's records and the external asset view (defined with the external-project browser).
class IExternalProjectAssetView;
class SExternalProjectAssetBrowser;
struct FExternalProjectSource;
namespace OxtarraExternalProjectUI
{
	struct FExternalProjectEntry;
	using FExternalProjectEntryPtr = TSharedPtr<FExternalProjectEntry>;
	struct FExtProjFolderItem;
	using FExtProjFolderItemPtr = TSharedPtr<FExtProjFolderItem>;
}

class SZellvaneBrowser;
// One running batch job's state (defined with the batch jobs).
struct FZellvaneBatchJob;
// The stand-alone facet count's selection and result (defined with the filter logic).
struct FZellvaneFacetSelection;
struct FZellvaneFacetCounts;

// The most recently constructed panel, on screen or built off screen. Console commands, the tile drag and the
// external view's refresh reach the live panel through it; it is never cleared and simply expires with the
// panel (it does not fall back to an older one). Other spellings: GLivePanel, GZellvaneLiveBrowser.
extern OXTARRA_API TWeakPtr<SZellvaneBrowser> ZellvaneActiveBrowser;

// Which expensive panel operation started last, and when (seconds on the engine clock; 0 = never): the frame-stall
// monitor names it when a frame stalls shortly after. Nothing clears it; its age tells whether it still matters.
struct FZellvaneBrowserPhaseMarker
{
	const TCHAR* Label = TEXT("(none)");
	double Time = 0.0;

	void Set(const TCHAR* InLabel);
};
extern OXTARRA_API FZellvaneBrowserPhaseMarker ZellvaneBrowserPhaseMarker;

// The stall monitor's one-second window, shared by every panel.
extern OXTARRA_API int32 ZellvaneSlowFrameCount;
extern OXTARRA_API double ZellvaneWorstSlowFrameMs;
extern OXTARRA_API double ZellvaneSlowFrameWindowStart;
// Time of the previous tile selection callback, for its timing line only.
extern OXTARRA_API double ZellvaneLastSelectionCallbackTime;
// The tag panel's clipboard of tag filters, shared by every panel while the module is loaded.
// Other spelling: GCopiedTagFilters.
extern OXTARRA_API TSet<FString> CopiedTagFilter;
// The order of the filter menu's type and tag sections: by name (true, at load) or by library count. Shared by
// every panel and not saved.
extern OXTARRA_API bool GSortTagsAlphabetically;

// The library panel: one widget holding the whole browsing interface (left drawer, toolbar, filter-chip strip,
// tile wall, details column, the embedded browser of other projects) and all the state those parts share.
//
// This header is the one spelling of the panel's members: where another description names a member otherwise,
// the name here holds and the comment beside it lists the other spellings, so a search for either finds it.
// Behaviours are spread over sources named by area (drawer, toolbar, details, filters, categories, tags, actions,
// external projects); each adds its bodies to the members declared here.
//
// Two layouts: the docked panel (bNextLayout, inside SZellvaneBrowserNext) and the classic one (details below the
// wall), which only panels built off screen use. Everything runs on the game thread. Tickers and subscriptions are
// bound weakly and end with the panel, except the external-project subscription, which the destructor removes.
class OXTARRA_API SZellvaneBrowser : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZellvaneBrowser) : _bNextLayout(false) {}
		SLATE_ARGUMENT(bool, bNextLayout)
	SLATE_END_ARGS()

	SZellvaneBrowser();
	~SZellvaneBrowser() override;

	void Construct(const FArguments& InArgs);

	// Ctrl + wheel zooms the tile wall.
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	// Content Browser assets dropped on the panel are saved into the library; library tiles are left alone.
	FReply OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;
	FReply OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;

	// ---- Shared helpers ---------------------------------------------------------------------------------------

	// The settings' default category, or "未分类" when that is empty.
	static FString GetDefaultCategoryName();
	// The whole path with "\" as "/", trimmed, and the synonyms of the uncategorized category ("", "Uncategorized",
	// the default name in any letter case) given as the default category name. Not the last segment only.
	static FString NormalizeCategoryPath(const FString& CategoryPath);
	// A solid brush of the theme's recessed / panel colour, built once.
	static const FSlateBrush* GetRecessedBrush();
	static const FSlateBrush* GetPanelBrush();
	// The theme's panel and recessed colours, read once and kept.
	static FSlateColor GetPanelColor();
	static FSlateColor GetRecessedColor();
	// The combo-box style shared by the drawer, filter menu and details combos; built once by FilterComboStyleLambda.
	static const FComboBoxStyle& GetComboButtonStyle();
	static FComboBoxStyle FilterComboStyleLambda();
	// The application's combo-button style with a 6 px menu border, for the toolbar and drawer buttons.
	static const FComboButtonStyle& GetFlatComboButtonStyle();
	// Label of a registry fact key ("Triangles" -> "三角面数"); any other key comes back unchanged.
	static FText GetAssetInfoLabel(const FString& DisplayKey);

	// ---- Layout and visibility (construction) -----------------------------------------------------------------

	EVisibility GetTileAreaVisibility() const;
	EVisibility GetDrawerSearchVisibility() const;
	// 180 px in the docked layout, unset in the classic one.
	FOptionalSize DrawerWidthOverrideLambda() const;
	// Docked layout: 34 px collapsed, 290 px open; unset in the classic layout.
	FOptionalSize DetailsWidthOverrideLambda() const;

	// ---- Refresh and library watch ----------------------------------------------------------------------------

	// Full rebuild of the panel from the manager's entry list.
	void RefreshFromLibrary();
	// The refresh a change notification runs: the full rebuild, unless the library (its change count and root) and
	// the panel's own inputs are those the last full rebuild was made from, when every list it derives still holds.
	// The panel's own actions (which may change category folders, which the count does not see) rebuild in full.
	void RefreshFromLibraryIfChanged();
	// Handler of the manager's change event: rebuilds the library combo at once and queues one refresh on the next tick.
	void OnLibraryChanged();
	// Handler of the manager's tag edits (from the tag menu, a console command or any other caller): a tag that
	// filters the wall keeps filtering it under its new name, or merged into the target; a deleted tag leaves the
	// filter. Otherwise the wall would filter by a tag no entry carries any more.
	void OnTagEdited(const FString& OldTag, const FString& NewTag);
	// Every 1.5 s: reloads when the library's index file changed on disk (another editor or process).
	bool TickLibraryWatch(float DeltaTime);
	// Requests the thumbnails of the first filtered entries ahead of their tiles.
	void WarmThumbnails();

	// ---- Selection and focus ----------------------------------------------------------------------------------

	void OnTileSelectionChanged(FZellvaneEntryPtr Item, ESelectInfo::Type SelectInfo);
	// The tile view's selection, or the focused entry alone when nothing is selected.
	TArray<FZellvaneEntryPtr> GetSelectedEntries() const;
	void SelectAllEntries();
	void JumpToCategory(const FString& CategoryPath);
	// Focuses and selects the first shown entry whose name contains the fragment (console test commands).
	bool SelectEntryByName(const FString& NameFragment);
	FReply ToggleDetailsCollapsed();
	void OnThumbnailCacheChanged();
	// A tile's click: focuses the entry, selects it in the wall, loads its fields and rebuilds the details.
	FReply TileClickedLambda(FZellvaneEntryPtr Entry);

	// ---- Left drawer ------------------------------------------------------------------------------------------

	TSharedRef<SWidget> BuildLeftDrawer();
	// The drawer's library combo, its operations button and the own-library area; each built once by BuildLeftDrawer.
	TSharedRef<SWidget> BuildLibraryCombo();
	TSharedRef<SWidget> BuildLibraryOpsButton();
	TSharedRef<SWidget> BuildMineDrawerArea();
	void OnMineDrawerExpansionChanged(bool bExpanded);
	FText DrawerTitleLambda(bool bMine) const;
	void CategorySearchChangedLambda(const FText& NewText);
	TSharedRef<SWidget> LibraryComboRowLambda(TSharedPtr<FString> Option);
	FText LibraryComboTextLambda() const;
	FText DrawerSearchTextLambda() const;
	FReply CloseExternalProjectLambda(FString ProjectPath);

	// ---- Library list, switching and operations ---------------------------------------------------------------

	void RebuildLibraryOptions();
	void SwitchLibrary(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo);
	// After a switch or a removal: the history holds "__ALL__" alone, so back has nothing to return to.
	void ResetCategoryHistoryToAll();
	TSharedRef<SWidget> BuildLibraryOpsMenu();
	TSharedRef<SWidget> LibraryOpsMenuEntryLambda(const FText& Label, const FText& ToolTip, TFunction<FReply()> Action);
	FReply OnAddLibraryClicked();
	FReply OnChangeLibraryRootClicked();
	FReply OpenLibraryFolderLambda();
	FReply RemoveLibrary();
	bool AddLibraryDeferredLambda(float DeltaTime);
	bool ChangeRootDeferredLambda(float DeltaTime);
	void ShowAddLibraryDialog();
	void ShowChangeLibraryRootDialog();
	void DebugTriggerAddLibraryDialog();

	// ---- Toolbar, menus, zoom and status line -----------------------------------------------------------------

	TSharedRef<SWidget> BuildToolbar();
	TSharedRef<SWidget> BuildViewMenu();
	TSharedRef<SWidget> BuildMoreMenu();
	TSharedRef<SWidget> MakeMenuRow(const FText& Label, TFunction<FReply()> OnClicked);
	// A menu row's action that reaches the panel weakly: an open menu may outlast the panel for a moment.
	TFunction<FReply()> MakePanelAction(FReply (SZellvaneBrowser::*Handler)());
	TSharedRef<SWidget> BuildStatusBar();
	FText GetViewButtonText() const;
	FText GetStatusBarText() const;
	// The status counts in a pattern: {0} all entries, {1} shown, {2} hidden (never below 0), {3} selected.
	static FText FormatStatusBarText(const FText& Pattern, int32 Total, int32 Shown, int32 Selected);
	// The one way the zoom changes: clamps to 0..5 and takes the tile size from the zoom table.
	void SetTileSizeIndex(int32 Level);
	static TSharedPtr<FString> MakeZoomOption(const FString& Label);
	FText ZoomMenuEntryLambda(int32 Level) const;
	FReply ZoomRowClickedLambda(int32 Level);
	FReply RefreshMenuLambda();
	FReply CopyLibraryPathLambda();
	FReply ShowAboutLambda();

	// ---- Tile wall, breadcrumbs and chips ---------------------------------------------------------------------

	TSharedRef<SWidget> BuildTileWall();
	TSharedRef<SWidget> BuildFilterChipStrip();
	void GoBackInCategoryHistory();
	void GoForwardInCategoryHistory();

	// ---- Details pane -----------------------------------------------------------------------------------------

	TSharedRef<SWidget> BuildDetailsHeader();
	// The tag chips of the shown entry (the given one, else the focused, else the notes entry).
	void BuildDetailsTagsSection(FZellvaneEntryPtr Entry);
	FText GetSourceStatusText(const FString& SourceProjectPath, const FString& SourceProjectName) const;
	// Tag panel buttons. Other spelling: ResetTagFiltersLambda.
	FReply ClearTagFiltersLambda();
	FReply CopyTagFiltersLambda();
	FReply PasteTagFiltersLambda();
	FReply ToggleShowAllTagsLambda();
	// Other spelling: TagPanelNewTagLambda.
	FReply NewTagFromTagPanelLambda();
	// Tag A before tag B when it is used more often. Other spelling: TagsByCountDescLambda.
	static bool TagRowsByCountLambda(const TMap<FString, int32>& Counts, const FString& TagA, const FString& TagB);
	// Details tag chips: a chip's remove action (every copy of the tag, ignoring case, leaves the shown entry and the
	// pending tag text) and the add-tag button's menu (the library's tags the shown entry lacks, and a new tag).
	FReply RemoveEntryTagLambda(FString Tag);
	FReply NewTagDialogLambda();
	// Takes every copy of the tag (ignoring case) out of PendingTags.
	void RemoveTagFromPendingTags(const FString& Tag);
	// Writes a tag added or removed in the details at once; refused for the focused entry, its tag line stays
	// pending and shown, like its refused notes, until a later save of the entry writes it.
	void SaveDetailsTags(const FZellvaneEntryPtr& Entry);

	void OnNotesTextChangedLambda(const FText& NewText);
	// The editor's text as the user left it; marks the notes typed when it differs from PendingNotes.
	void TakeTypedNotes(const FString& Text);
	void OnNotesCommitted(const FText& NewText, ETextCommit::Type CommitType);
	void ScheduleNotesFlush();
	bool NotesFlushTickLambda(float DeltaTime);
	// Writes the pending notes to their entry when they changed (docked layout only); an empty text means PendingNotes.
	void FlushPendingNotes(const FString& Text);
	static bool SaveNotesLambda(FZellvaneEntryPtr Entry, FString Text);
	FReply OnSaveNotesClicked();
	// Writes the notes into the entry; true when saved. A refused save keeps them as the entry's unsaved notes, not
	// sent again by themselves until the user refreshes or saves them.
	bool WriteNotesInto(const FZellvaneEntryPtr& Entry, const FString& Text);
	// A timed flush still waiting is dropped: the write it was for has been made, or refused, already.
	void CancelNotesFlush();
	// After a notes write that failed: nothing more when the library told the user itself (a refusal, a lock) since
	// NoticesBefore; otherwise one notification, which for an entry deleted elsewhere says so (its notes are then
	// let go: there is no entry left to write them into). An automatic write says nothing for any other failure.
	void TellNotesNotSaved(const FZellvaneEntryPtr& Entry, uint64 NoticesBefore, bool bByButton);
	// Notes kept unsaved for the entry (refused), or let go of.
	void KeepUnsavedNotes(const FZellvaneEntryPtr& Entry, const FString& Text);
	void ForgetUnsavedNotes(const FString& Id);
	// After a reload: unsaved notes of entries that another editor deleted meanwhile are told lost, once each.
	void TellUnsavedNotesOfDeletedEntries();
	// At quit: notes typed and not written yet are written; those that were refused (another editor changed the
	// entry since) are not dropped without a word: the user is asked whether to refresh and write them, and what is
	// not written is logged.
	void SettleUnsavedNotesAtQuit();
	// The same as the panel's tab closes while the editor goes on: the panel and its unsaved notes go with the tab.
	void SettleUnsavedNotesAsTheTabCloses();
	// Both of the above; When names the moment in the log ("at quit", "as the panel's tab closed").
	void SettleUnsavedNotes(const TCHAR* When);
	// What the user changed of an entry's name, category and tags: only the fields given, and of the tags only those
	// added and those taken away. Written, it goes over the record as it is then; whatever it does not name stays
	// as the record has it (another editor's rename, move or tags included).
	struct FDetailsFields
	{
		bool bName = false;
		FString Name;
		bool bCategory = false;
		FString Category;
		TArray<FString> TagsAdded;
		TArray<FString> TagsRemoved;
		bool HasTags() const { return TagsAdded.Num() > 0 || TagsRemoved.Num() > 0; }
		bool IsEmpty() const { return !bName && !bCategory && !HasTags(); }
	};
	// An entry's name, category (normalised) and tags, as the pane edits them.
	struct FDetailsFieldValues
	{
		FString Id;
		FString Name;
		FString Category;
		TArray<FString> Tags;
	};
	// Writes the given changes of the entry's fields over the entry as it is now (and whatever else it holds in
	// memory); true when saved. A refused write keeps them pending and shown for that entry until they are written;
	// the entry itself keeps the fields of its record meanwhile.
	bool WritePendingFieldsInto(const FZellvaneEntryPtr& Entry, const FDetailsFields& Edits);
	// Saves an entry the details edit: with its refused field changes when it has any waiting, and with the changes of
	// its tags given in the pane when asked.
	bool SaveDetailsEntry(const FZellvaneEntryPtr& Entry, bool bWithTags = false);
	// What the user changed of the focused entry's fields: the pending texts against the values they were loaded from.
	FDetailsFields PendingFieldEdits() const;
	static FDetailsFieldValues FieldValuesOf(const FZellvaneEntry& Entry);
	// The values with the changes made over them: a name or category given replaces, tags are added and taken away.
	static FDetailsFieldValues WithFieldEdits(FDetailsFieldValues Values, const FDetailsFields& Edits);
	// The pending texts (and the boxes that show them) set to the values.
	void ShowPendingFields(const FDetailsFieldValues& Values);
	// The tags the details show for the entry: its refused tag line while one waits, else its own tags.
	TArray<FString> GetShownTags(const FZellvaneEntry& Entry) const;
	// The items of a ", " tag line, trimmed, empty ones dropped.
	static TArray<FString> SplitTagLine(const FString& Line);
	// The holds of the library made to match the edits of this pane that are not written (typed notes, pending
	// fields, refused notes); ReleaseEditHolds lets go of all of them.
	void SyncEditHolds();
	void ReleaseEditHolds();
	// bFieldsEdited set from what the user changed of the focused entry's fields (or has refused), and the holds synced.
	void NoteFieldsEdited();

	TSharedRef<SWidget> BuildDetailsPanel();
	void RebuildDetails();
	TSharedRef<SWidget> MakeSectionHeader(const FText& Title, bool& bExpandedFlag);
	const FSlateBrush* EntryThumbnailBrushLambda() const;
	EVisibility GetClassicOnlyVisibility() const;
	EVisibility GetNextOnlyVisibility() const;
	EVisibility GetAssetInfoBodyVisibility() const;
	EVisibility GetUpdateEntryVisibility() const;

	void OnDetailsNameCommitted(const FText& NewText, ETextCommit::Type CommitType);
	void OnDetailsCategoryCommitted(const FText& NewText, ETextCommit::Type CommitType);
	void OnDetailsCategoryPicked(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo);
	void RebuildCategoryOptions();
	TArray<FString> CollectCategoryPaths() const;
	FText GetDetailsCategoryText() const;
	TSharedRef<SWidget> MakeCategoryOptionWidget(TSharedPtr<FString> Option);
	TSharedRef<SWidget> MakeTagOptionWidget(TSharedPtr<FString> Option);

	// Appends a label/value row to the information column being built.
	void AddDetailsInfoRow(const TSharedRef<SVerticalBox>& Column, const FText& Label, const FText& Value, const FSlateColor& ValueColor);
	// Other spelling: DetailsSourceLinkLambda.
	FReply OnFilterBySourceClicked(FString SourceProjectName);
	void AddPathLengthRow(const TSharedRef<SVerticalBox>& Column, const FText& Label, int32 Length, int32 Limit);
	FReply ShowFileListPopup();

	// ---- Filters, tags and categories -------------------------------------------------------------------------

	// Recomputes FilteredEntries from AllEntries and FilterState, and hands a changed list to the tile view. The
	// entries are prepared anew first, so that whatever was changed in them shows.
	void ApplyFilter();
	// ApplyFilter over PreparedEntries as they are (a refresh has just made them; a keystroke finds them current).
	// bEntriesUnchanged: nothing was announced since the last run, so the name order is not checked name by name.
	void ApplyFilterOverPrepared(bool bEntriesUnchanged = false);
	// After a refresh's update of PreparedEntries, by the same filter as the last run: the shown list and the facet
	// counts follow the entries the update made anew and dropped, the others are not looked at. False (nothing
	// done) when the last run cannot be followed; ApplyFilterOverPrepared then runs over every entry.
	bool ApplyFilterAfterUpdate();
	// Makes PreparedEntries from AllEntries as they are now.
	void PrepareEntries();
	// Makes AllEntries the library's list and prepares it.
	void TakeEntriesFromLibrary();
	void PrepareFrom(const TArray<FZellvaneEntryPtr>& List, TArray<int32>& FromPrevious);
	const TArray<int32>& GetEntryNameOrder(bool bEntriesUnchanged);
	// PreparedEntries were made from AllEntries' entry objects after the library's last announced change.
	bool ArePreparedEntriesCurrent() const;
	// ... and AllEntries are the library's entries: what counts over the whole library can read them.
	bool CanCountLibraryFromPreparedEntries() const;
	// Each text of an entry field (the version or the source) counted over AllEntries, by the prepared ids while
	// those are current.
	void CountEntryField(ZellvaneBrowserFilter::EPreparedField Field, FString FZellvaneEntry::*Member, TMap<FString, int32>& Counts) const;
	// The library's tags and classes with their entry counts, each key spelt as first met (as the manager's
	// ComputeTagCounts gives them).
	TMap<FString, int32> CountLibraryTags() const;
	TMap<FString, int32> CountLibraryClasses() const;
	// The entries prepared again and the tag lists rebuilt: a list that opens shows the library as it is now.
	void RefillTagListsFromLibrary();
	void ResetAllFilters();
	void OnSearchTextChanged(const FText& NewText);
	TSharedRef<SWidget> BuildFilterMenu();
	FText GetFilterButtonText() const;
	// The filter button's menu-open event: the type and tag sections are rebuilt on every opening.
	void OnFilterMenuOpenChanged(bool bOpened);
	void RebuildTypeFilterList();
	void RebuildEngineVersionOptions();
	void RebuildSourceOptions();
	void RebuildFilterChips();
	// Other spelling: OnEngineVersionFilterSelected.
	void OnEngineVersionSelectionChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo);

	// Filter menu: the two combos' rows, faces and source selection; counts are read at every paint.
	TSharedRef<SWidget> OnGenerateComboTextRow(TSharedPtr<FString> Item);
	TSharedRef<SWidget> OnGenerateComboTextRowAlt(TSharedPtr<FString> Item);
	FText GetEngineVersionFilterText() const;
	FText GetSourceFilterText() const;
	void OnFilterComboSelectionChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo);
	// Filter menu: favourites toggle and the clear-all button; the chips run the same actions.
	ECheckBoxState GetFavoritesOnlyCheckState() const;
	void OnFavoritesOnlyCheckStateChanged(ECheckBoxState NewState);
	FReply ClearAllFiltersLambda();
	FReply ClearAllChipLambda();
	FReply ClearFavoritesFilterLambda();
	// Filter menu: type cells and tag rows, three to a line. The tag section's refill ends RebuildTagPanel.
	TSharedRef<SWidget> MakeTypeFilterCell(const FString& ClassName);
	TSharedRef<SWidget> MakeFilterCheckRow(const FString& Tag);
	void RebuildFilterMenuTagSection();
	void RebuildFilterMenuTagSection(const TMap<FString, int32>& TagCounts);
	// A stand-alone copy of the tag section, and a caption for a type button of its own; no control shows either.
	TSharedRef<SWidget> MakeTagFilterSection();
	FText GetTypeFilterButtonText() const;
	// A tag row's mouse press: the right button opens the tag's context menu; any other is left to the row.
	FReply OnTagRowMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& MouseEvent, FString Tag);
	void ShowTagContextMenu(const FString& Tag);
	// Filter chips: one removable chip per active value, in FilterChipBox.
	void MakeFilterChip(const FText& Label, TFunction<FReply()> OnClicked);
	FReply ClearEngineVersionFilterLambda();
	FReply ClearSourceFilterLambda();
	FReply RemoveTypeChipLambda(FString ClassName);
	FReply RemoveTagChipLambda(FString Tag);

	// Other spelling: TagFilterBarBox (for the bar it fills).
	void RebuildTagFilterBar();
	void RebuildTagPanel();
	// The details tag combo's pick: appends the tag to PendingTags. Other spelling: OnDetailsTagsTextCommitted.
	void OnDetailsTagPicked(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo);
	// The details tags text box's commit; Enter applies the details.
	void OnDetailsTagsLineCommitted(const FText& NewText, ETextCommit::Type CommitType);

	void RebuildCategoryTree();
	// The tree's items from the category keys of the last rebuild, narrowed by CategorySearchText: what a keystroke
	// in the category filter box changes, without counting the entries or walking the folders again.
	void RebuildCategoryItems();
	TSharedRef<ITableRow> OnGenerateCategoryRow(FZellvaneCategoryItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable);
	void OnGetCategoryChildren(FZellvaneCategoryItemPtr Item, TArray<FZellvaneCategoryItemPtr>& OutChildren);
	void OnCategorySelectionChanged(FZellvaneCategoryItemPtr Item, ESelectInfo::Type SelectInfo);
	TSharedPtr<SWidget> OnCategoryContextMenuOpening();
	// Drops on a category row: a dragged category (empty target = top level), Content Browser assets, library tiles.
	void OnCategoryDroppedOnCategory(const FString& DraggedPath, const FString& TargetPath);
	void OnAssetsDroppedOnCategory(const TArray<FString>& PackageNames, FZellvaneCategoryItemPtr Target);
	void OnTilesDroppedOnCategory(const TArray<FString>& EntryIds, const TArray<FString>& PackageNames, FZellvaneCategoryItemPtr Target);
	// Category editing and moves (the tree's context menu and the category drop). A move says what it did so that
	// its callers report success only after one.
	enum class ECategoryMoveResult : uint8
	{
		Refused,
		NothingMoved,
		Moved,
	};
	struct FCategoryMoveOutcome
	{
		ECategoryMoveResult Result = ECategoryMoveResult::Refused;
		// Entries that stayed in their old category because their folder could not be moved.
		int32 FailedEntries = 0;
	};
	FReply OnNewCategoryClicked();
	// Asks for a new category's path below the fixed prefix and creates it.
	void PromptNewCategory(FString Prefix);
	void CreateCategory(const FString& Path);
	void RenameCategory(const FString& OldPath);
	void DeleteCategory(const FString& Path);
	// The menu's clean entry: asks, sweeps, reports.
	void CleanEmptyCategories();
	static int32 SweepEmptyCategoryFolders(const FString& Root);
	static bool PathHasUncategorizedSegment(const FString& Path);
	FCategoryMoveOutcome ApplyCategoryMove(const FString& OldPath, const FString& NewPath);
	static int32 RemoveEmptyCategoryFolders(const FString& Root, const FString& Start, const FString& Keep);
	// The folder of a category path, composed as the manager composes an entry's category folders.
	FString GetCategoryFolder(const FString& CategoryPath) const;
	// Records a visited category for back and forward. Other spelling: RecordCategoryHistory.
	void PushCategoryHistory(const FString& CategoryPath);
	void RebuildBreadcrumbs();
	// The "›" separators and jump buttons of the selected category's segments.
	void AddBreadcrumbSegments();

	// ---- Filter and category model (the logic lives in the Filters area over FilterState) -------------------

	// Version, source, each tag, each type and favourites; category and search do not count.
	int32 GetActiveFilterCount() const;
	// "__NONE__" = the entry records no source project; otherwise the source name, ignoring case.
	static bool MatchesSourceFilter(const FZellvaneEntryPtr& Entry, const FString& Filter);
	// Depth-first; "__ALL__" finds the all-categories node. Null when absent.
	static FZellvaneCategoryItemPtr FindCategoryItem(const TArray<FZellvaneCategoryItemPtr>& Items, const FString& CategoryPath);
	// The entry test with one facet left out, against FilterState.
	bool EntryPassesFiltersExcept(const FZellvaneEntry& Entry, EZellvaneFilterFacet Facet);
	// Rewrites FilterState's facet counts from AllEntries and the counts of the category tree's items.
	void RecomputeFacetCounts();
	// Facet counts of an entry list for a category, version and source selection only; needs no panel.
	static FZellvaneFacetCounts ComputeFacetCounts(const TArray<FZellvaneEntryPtr>& Entries, const FZellvaneFacetSelection& Selection);
	static bool PassesCategoryFilter(const FZellvaneEntry& Entry, const FString& Category);
	static bool PassesEngineVersionFilter(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection);
	// "Assets" in the library root; empty without one.
	FString GetCategoriesRootDir() const;
	// The default category name for "", "Uncategorized" and the default name in any case; else the name.
	FString GetCategoryDisplayName(const FString& Name) const;
	static bool IsUncategorizedCategory(const FString& Name);
	// The last segment, trimmed; "未分类" when empty or "Uncategorized". Not NormalizeCategoryPath (whole path).
	static FString GetCategoryLeafName(const FString& CategoryPath);
	static FString CanonicalCategoryName(const FString& Name);
	static FString LastCategorySegments(const FString& Path, int32 Count);

	// ---- Actions ----------------------------------------------------------------------------------------------

	TSharedRef<ITableRow> OnGenerateTile(FZellvaneEntryPtr Entry, const TSharedRef<STableViewBase>& OwnerTable);
	TSharedPtr<SWidget> OnTileContextMenuOpening();
	float GetTileWidth() const;
	float GetTileHeight() const;
	FReply OnApplyDetailsClicked();
	FReply OnUpdateEntryFromProject();
	FReply OnImportToProject();
	FReply OnShowInExplorer();
	FReply OnHealthCleanDuplicates();
	FReply OnImportBundles();

	// Import into the project: the single one refuses an entry of a newer engine and copies on the next tick; the
	// batch starts one import per frame, and an entry left alone after the version check goes the single way.
	FReply OnBatchImportToProject();
	void ImportEntryToProject(const FZellvaneEntryPtr& Entry);
	// The bundle queue: one bundle in flight, unpacked on a pool worker and committed on the game thread. The two
	// halves hold the panel weakly: a panel closed meanwhile still gets its bundle committed, and no more. The import's
	// mark in the library (WorkTicket, FZellvaneManager::BeginZipBundleWork) is taken before the worker starts and
	// ends with the commit.
	void StartNextBundleImport();
	static void PrepareBundleWorker(TWeakPtr<SZellvaneBrowser> WeakPanel, FString ZipPath, FString LibraryRoot, int32 WorkTicket);
	static void CommitBundleOnGameThread(TWeakPtr<SZellvaneBrowser> WeakPanel, TSharedRef<FZellvaneBundleImportResult> Result);

	// Category pickers of the tile menu: one line per category, a sub-menu (itself, a separator, its children)
	// per parent; lines of the current category are greyed out. The callback gets the picked path.
	using FOnCategoryPicked = TFunction<void(const FString&)>;
	static void BuildCategorySubmenu(FMenuBuilder& MenuBuilder, const TArray<FZellvaneCategoryItemPtr>& Items, const FString& CurrentCategory,
		FOnCategoryPicked OnPicked);
	static void BuildMoveToCategoryMenu(FMenuBuilder& MenuBuilder, const FString& CategoryPath, const FText& Label, const FString& CurrentCategory,
		FOnCategoryPicked OnPicked);
	// The tile menu's move of one entry; the details follow only a move the manager made.
	void MoveEntryToPickedCategory(const FZellvaneEntryPtr& Entry, const FString& CategoryPath);
	// The native handle of the panel's window, else of the active top-level window, else null: folder dialogs' parent.
	const void* GetDialogParentWindowHandle() const;
	// The active top-level window's native handle, else null: the parent when the panel's own window has none.
	static const void* FindDialogParentWindow();

	// Tile attributes: the zoom table's size, the highlight (focused, or selected in the wall) and the number of
	// entries the commands would act on (at least 1).
	float GetTileSize() const;
	bool IsTileHighlighted(const FZellvaneEntryPtr& Entry) const;
	int32 GetTileSelectedCount() const;
	// The click's selection step: the clicked entry alone, unless it already is the only selected entry.
	void SyncTileSelectionToClick(const FZellvaneEntryPtr& Entry);

	// Entry commands. The handled-reply ones act on FocusedEntry; the ...Lambda ones on the entry a menu captured.
	FReply OnDeleteFromLibrary();
	// More than one selected entry: the batch export instead.
	void PackZipLambda(FZellvaneEntryPtr Entry);
	void CopyEntryPathLambda(FZellvaneEntryPtr Entry);
	// The selection, else the captured entry.
	void RefreshThumbnailsLambda(FZellvaneEntryPtr Entry);
	FReply OnToggleFavorite();
	void MakeSelfContainedLambda(FZellvaneEntryPtr Entry);

	// Batch jobs on the selection: delete and export step one entry per tick and outlive the panel; move and
	// tagging run at once. The steps return true to be called again.
	void ConfirmBatchDeleteLambda();
	static bool BatchDeleteStep(const TSharedRef<FZellvaneBatchJob>& Job);
	FReply OnBatchExportZip();
	static bool BatchExportZipStep(const TSharedRef<FZellvaneBatchJob>& Job);
	void OnBatchMoveToCategory(const FString& CategoryPath);
	void OnBatchAddTags();

	// ---- External projects ------------------------------------------------------------------------------------

	struct FExternalProjectView
	{
		TSharedPtr<SWidget> Widget;
		TSharedPtr<IExternalProjectAssetView> View;
	};
	// Creates the external asset view; the callback runs after the view changed the library.
	FExternalProjectView BuildExternalProjectView(TFunction<void()> OnRunComplete);
	void RebuildExternalProjectDrawer();
	void RebuildExternalProjectRows();
	void SyncExternalFolderTree();
	// Handler of the open-project list's change event (an unmanaged binding the destructor removes).
	void SelectFirstExternalProject();
	void SyncExternalProjectView();
	// Visible only while bExternalInMainArea and at least one external project is open.
	EVisibility GetExternalDrawerVisibility() const;
	// An empty path closes every project.
	void CloseExternalProject(const FString& ProjectPath);
	// Selects the folder of that path in the open external project's tree; false when it is not there.
	bool SelectExternalFolderByPath(const FString& FolderPath);
	// Header of the own-library drawer area. Other spelling: BuildExternalProjectDrawerHeader.
	TSharedRef<SWidget> BuildOwnLibraryDrawerHeader();
	// The drawer's per-project areas: header, folder tree and the expansion that makes a project current.
	TSharedRef<SWidget> MakeDrawerIconButton(FName BrushName, const FText& ToolTip, TFunction<FReply()> OnClicked);
	TSharedRef<SWidget> BuildExternalProjectFolderTree(TSharedPtr<FExternalProjectSource> Source, OxtarraExternalProjectUI::FExternalProjectEntryPtr Entry);
	TSharedRef<SWidget> BuildExternalProjectAreaHeader(TSharedPtr<FExternalProjectSource> Source);
	TSharedRef<ITableRow> OnGenerateExternalFolderRow(OxtarraExternalProjectUI::FExtProjFolderItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable);
	void OnGetExternalFolderChildrenForTree(OxtarraExternalProjectUI::FExtProjFolderItemPtr Item, TArray<OxtarraExternalProjectUI::FExtProjFolderItemPtr>& OutChildren);
	void OnExternalFolderSelected(OxtarraExternalProjectUI::FExtProjFolderItemPtr Item, ESelectInfo::Type SelectInfo);
	void OnExternalDrawerExpanded(FString ProjectPath, bool bExpanded);
	// The open project of CurrentExternalProjectPath, else the first open project, else null.
	TSharedPtr<FExternalProjectSource> GetCurrentExternalProject() const;
	// The external view in the main area with a project area active (true), or the tile wall with the own library.
	void ShowExternalInMainArea(bool bShow);

	// ---- Members, in the order the panel declares them ----------------------------------------------------------

	// Docked (true) or classic layout, from the construction argument; never changes.
	bool bNextLayout = false;
	// Tile size in px; always the zoom table's size of ZoomLevel once constructed.
	float TileSize = 80.0f;
	// 0..5; every panel starts at 2.
	int32 ZoomLevel = 2;
	TArray<TSharedPtr<FString>> ZoomOptions;
	TSharedPtr<FString> CurrentZoomOption;
	TSharedPtr<SVerticalBox> LibrarySwitcherBox;
	TSharedPtr<SComboButton> FilterComboButton;
	TSharedPtr<SComboButton> ViewComboButton;
	TSharedPtr<SComboButton> MoreComboButton;
	// The active-filter chips, shown only while a chip exists. Other spellings: ChipStrip / ChipBox.
	TSharedPtr<SBorder> FilterChipStrip;
	TSharedPtr<SHorizontalBox> FilterChipBox;
	// Back and forward buttons and the category path; the breadcrumb bar (BuildBreadcrumbBar elsewhere) holds it.
	TSharedPtr<SHorizontalBox> BreadcrumbBox;
	// Visited category paths ("__ALL__" = all), at most 64, oldest first; -1 = empty history.
	TArray<FString> CategoryHistory;
	int32 CategoryHistoryIndex = -1;
	// Narrows the category tree. Other spelling: CategoryFilterText.
	FString CategorySearchText;
	// Every category key of the last tree rebuild (entries' and folders') with its entry count, in the order met.
	TArray<TPair<FString, int32>> CategoryKeyCounts;
	bool bHaveCategoryKeys = false;
	// AllEntries in name order, kept while the entries and their names stay: the filter picks its result out of it.
	FZellvaneNameOrder EntryNameOrder;
	// What the filter, the facet counts and the option lists read of AllEntries, made once per library change
	// rather than at every keystroke.
	FZellvanePreparedEntries PreparedEntries;
	// For each prepared entry its index in the list before the last preparation (INDEX_NONE: made anew), until
	// a filter run has taken it into the name order.
	TArray<int32> PreparedFromPrevious;
	// The memory of the list before the last refresh, which the next one fills again.
	TArray<FZellvaneEntryPtr> SpareEntries;
	bool bPreparedFromPreviousUnused = false;
	// The last preparation's FromPrevious alone (PreparedFromPrevious reaches back to the name order's list).
	TArray<int32> LastUpdateFromPrevious;
	// What the last filter run found per prepared entry and facet text, for the run after the next update.
	FZellvaneKeptFilterRun KeptFilterRun;
	// Counts the library's change announcements; PreparedEntries are current while it, and the manager's change
	// count (which also moves for edits made in place and never announced), hold the values they were made at.
	uint64 LibraryChangeSerial = 0;
	uint64 PreparedAtSerial = 0;
	uint64 PreparedAtLibrarySerial = 0;
	// While a refresh runs, the walks that check AllEntries against what was prepared and against the library's
	// list (every entry's pointer, each) are made once for the list it took; a preparation or a library change
	// after it has them made again.
	struct FRefreshListCheck
	{
		bool bActive = false;
		uint64 Generation = 0;
		uint64 LibrarySerial = 0;
		int8 BuiltFor = -1;
		int8 SameAsLibrary = -1;
	};
	mutable FRefreshListCheck RefreshListCheck;
	bool IsPreparedForAllEntries() const;
	TSharedPtr<SSearchBox> DrawerSearchBox;
	bool bDetailsCollapsed = false;
	TSharedPtr<SBox> DetailsArea;
	int32 WarmCursor = 0;
	bool bWarmActive = false;
	FTSTicker::FDelegateHandle NotesFlushTicker;
	double NotesFlushDueTime = 0.0;
	TSharedPtr<SMultiLineEditableTextBox> NotesTextBox;
	TSharedPtr<SSearchBox> SearchBox;
	FTSTicker::FDelegateHandle PendingRefreshTicker;
	// What the last full rebuild was made from: the library's change count and root, and the panel's own inputs.
	uint64 BuiltFromLibrarySerial = 0;
	FString BuiltFromLibraryRoot;
	FString BuiltFromInputs;
	FString DetailsEntryId;
	// The entry object the details body was last built for, and the library's change count then: an entry replaced
	// by a new object (a reload, an imported bundle) or changed since is shown again from what it holds now.
	TWeakPtr<FZellvaneEntry, ESPMode::ThreadSafe> DetailsBuiltForEntry;
	uint64 DetailsBuiltAtLibrarySerial = 0;
	bool bBundleImportBusy = false;
	TArray<FString> BundleImportPaths;
	int32 BundleImportIndex = 0;
	int32 BundleImportSucceeded = 0;
	int32 BundleImportFailed = 0;
	bool bAddLibraryDialogPending = false;
	bool bChangeRootDialogPending = false;
	bool bMineDrawerExpanded = true;
	bool bExternalDrawerExpanded = false;
	// Read by GetDrawerSearchVisibility; no control of the panel sets it.
	bool bDrawerSearchVisible = false;
	TSharedPtr<SExpandableArea> MineDrawerArea;
	TSharedPtr<SExpandableArea> ExternalDrawerArea;
	// The manager's entry pointers (not copies), taken on refresh.
	TArray<FZellvaneEntryPtr> AllEntries;
	// The result of ApplyFilter, in display order.
	TArray<FZellvaneEntryPtr> FilteredEntries;
	// What the tile view shows (its items source); replaced by FilteredEntries only when the result changed.
	TArray<FZellvaneEntryPtr> DisplayedEntries;
	// Root nodes of the category tree: the all-categories node, then the top-level categories.
	// Other spelling: CategoryItems.
	TArray<FZellvaneCategoryItemPtr> CategoryRootItems;
	TSharedPtr<STileView<FZellvaneEntryPtr>> TileView;
	TSharedPtr<STreeView<FZellvaneCategoryItemPtr>> CategoryTree;
	// Drawer rows of the open external projects, made afresh by every drawer rebuild.
	// Other spelling: ExternalProjectRows.
	TArray<OxtarraExternalProjectUI::FExternalProjectEntryPtr> ExternalProjectEntries;
	TSharedPtr<SListView<OxtarraExternalProjectUI::FExternalProjectEntryPtr>> ExternalProjectList;
	// Receives one area per open project.
	TSharedPtr<SSplitter> ExternalDrawerSplitter;
	TArray<TSharedPtr<SExpandableArea>> ExternalProjectAreas;
	TArray<TSharedPtr<FString>> OpenProjectItems;
	TSharedPtr<SListView<TSharedPtr<FString>>> OpenProjectList;
	// Empty = the first open project.
	FString CurrentExternalProjectPath;
	TArray<OxtarraExternalProjectUI::FExtProjFolderItemPtr> CurrentFolderRoots;
	TSharedPtr<STreeView<OxtarraExternalProjectUI::FExtProjFolderItemPtr>> CurrentFolderTree;
	FDelegateHandle ExternalProjectsChangedHandle;
	// The folder chosen in the current project's tree; null = none.
	OxtarraExternalProjectUI::FExtProjFolderItemPtr SelectedExternalFolder;
	// The main area shows the external asset view instead of the tile wall.
	bool bExternalInMainArea = false;
	TSharedPtr<SWidget> ExternalViewWidget;
	// The external asset view as the object that receives project, items and folder filter. Other spelling: ExternalView.
	TSharedPtr<IExternalProjectAssetView> ExternalAssetView;
	// Chips of the active tag filters. Other spelling: TagFilterBarBox.
	TSharedPtr<SHorizontalBox> TagFilterBar;
	// Wrap box of the details pane's tag chips. (Elsewhere DetailsTagsBox also names the tags text box: that one
	// is DetailsTagsTextBox.)
	TSharedPtr<SWrapBox> DetailsTagsBox;
	// The details pane's tag combo. Other spelling: DetailsTagPicker.
	TSharedPtr<SComboBox<TSharedPtr<FString>>> DetailsTagCombo;
	// Every tag as a combo option, refilled by RebuildTagPanel. Other spelling: DetailsTagOptions.
	TArray<TSharedPtr<FString>> AllTagItems;
	TSharedPtr<SEditableTextBox> DetailsTagsTextBox;
	TSharedPtr<SVerticalBox> TagPanelBox;
	// What the tag panel shows and the widgets that show it, so that a change of the library's tags updates it in
	// place (SZellvaneBrowserTagPanel.cpp).
	TSharedPtr<struct FZellvaneTagPanelShown> TagPanelShown;
	// The same for the filter menu's tag section (SZellvaneBrowserFilterRows.cpp).
	TSharedPtr<struct FZellvaneTagMenuShown> TagMenuShown;
	// The filter menu's tag section. Other spelling: FilterMenuTagBox.
	TSharedPtr<SVerticalBox> TagFilterListBox;
	TSharedPtr<SVerticalBox> TypeFilterListBox;
	TArray<TSharedPtr<FString>> CategoryOptions;
	// Other spelling: DetailsCategoryBox.
	TSharedPtr<SEditableTextBox> DetailsCategoryTextBox;
	// The name box of the current pane (classic layout).
	TSharedPtr<SEditableTextBox> DetailsNameTextBox;
	bool bShowAllTags = false;
	bool bShowAllFiles = false;
	TSharedPtr<SBox> DetailsBox;
	TArray<TSharedPtr<FString>> LibraryOptions;
	TSharedPtr<FString> CurrentLibraryOption;
	// Filter values and facet counts: SelectedCategory, SearchText, TagFilter, TypeFilter, SourceFilter,
	// EngineVersionFilter, bFavoritesOnly, bRecentOnly, bHideInProject, AvailabilityCache, and CategoryCounts,
	// CategoryTotal, VersionCounts, VersionTotal, SourceCounts, SourceTotal, TypeCounts, TagCounts.
	FZellvaneFilterState FilterState;
	// Other spelling: VersionOptions.
	TArray<TSharedPtr<FString>> EngineVersionOptions;
	TArray<TSharedPtr<FString>> SourceOptions;
	TSharedPtr<SComboBox<TSharedPtr<FString>>> SourceCombo;
	// Other spelling: CurrentEngineVersionOption.
	TSharedPtr<FString> SelectedEngineVersionOption;
	TSharedPtr<SComboBox<TSharedPtr<FString>>> EngineVersionCombo;
	// The entry shown in the details pane.
	FZellvaneEntryPtr FocusedEntry;
	// Details edits not yet applied; tags as a ", " list. Other spelling: PendingTagsText.
	FString PendingName;
	FString PendingCategory;
	FString PendingTags;
	FString PendingNotes;
	// The entry PendingNotes belongs to; survives a deselection.
	FZellvaneEntryPtr NotesEntry;
	// The user typed into the notes editor since PendingNotes was last loaded from an entry or written: only such
	// text is ever written by a flush, so a text the pane merely shows can never go back over newer data.
	bool bNotesEdited = false;
	// A name, category or tag line given in the pane and not applied yet (they apply together).
	bool bFieldsEdited = false;
	// Notes whose save was refused (their entry.json changed on disk since it was loaded), by entry id, until they
	// are written: whenever that entry's notes are loaded again they come back into the editor, still unsaved.
	TMap<FString, FString> UnsavedNotes;
	// Entries whose unsaved notes were refused since the user last refreshed: nothing sends that text again by
	// itself (the button, or Apply, does).
	TSet<FString> RefusedNotesIds;
	// The notifications a write of the notes showed since the category list was last opened (the list takes the
	// focus from the notes editor, which sends them): a pick from that list that is refused the same way says it once.
	TArray<FString> NoticesSinceCategoryListOpened;
	// The entry each of UnsavedNotes was typed for, as it was listed then (its name and folder once it is gone).
	TMap<FString, FZellvaneEntryPtr> UnsavedNotesOwners;
	// Fields whose write was refused, by entry id, until they are written: like refused notes they stay pending and
	// shown for their entry, and every save of it from the pane writes them.
	TMap<FString, FDetailsFields> UnsavedFields;
	// The focused entry's fields as the pending texts were loaded from them (or last followed them after a reload):
	// what the user changed is the pending texts against these.
	FDetailsFieldValues PendingFieldsBase;
	// The entries whose edits this pane has not written; the library holds what each was made on (see
	// FZellvaneManager::HoldEditBase).
	TSet<FString> HeldEditIds;
	bool bTagsSectionExpanded = true;
	bool bNotesSectionExpanded = true;
	bool bAssetInfoSectionExpanded = true;
	FDelegateHandle LibraryChangedHandle;
	FDelegateHandle TagEditedHandle;
	TSharedPtr<SWindow> ThumbGenWindow;
	TSharedPtr<SProgressBar> ThumbGenProgressBar;
	TSharedPtr<STextBlock> ThumbGenText;
	FTSTicker::FDelegateHandle ThumbGenTicker;
	int32 ThumbGenRequested = 0;
	bool bThumbGenCancelled = false;
	bool bThumbGenFinished = false;
	double ThumbGenItemStartTime = 0.0;
	FString ThumbGenItemName;
	int32 ThumbGenItemIndex = 0;
	int32 ThumbGenDone = 0;
	int32 ThumbGenTotal = 0;
	int32 ThumbGenPassDone = 0;
	int32 ThumbGenPassTotal = 0;
	double ThumbGenIdleSince = 0.0;
	bool bThumbGenPassSeen = false;
	TSharedPtr<SWindow> ThumbWaitWindow;
	TSharedPtr<SProgressBar> ThumbWaitProgressBar;
	TSharedPtr<STextBlock> ThumbWaitText;
	FTSTicker::FDelegateHandle ThumbWaitTicker;
	double ThumbWaitDrainedSince = 0.0;
	int32 ThumbWaitTotal = 0;
	int32 ThumbWaitDone = 0;
	FTSTicker::FDelegateHandle LibraryWatchTicker;
	FDelegateHandle ThumbnailCacheChangedHandle;
	FDateTime LastIndexFileTime;
	FDateTime LastThumbnailsDirTime;
	// Set while the panel selects tiles itself: the selection callback then does nothing.
	bool bSyncingSelection = false;

	// Row-widget lists that only the facet-count self-test fills and reads.
	TArray<TSharedPtr<SWidget>> CachedVersionOptionRows;
	TArray<TSharedPtr<SWidget>> CachedSourceOptionRows;

private:
	TSharedRef<SWidget> BuildWidgetTree();
	void RegisterTickers();
	void SubscribeToLibrary();
	void LoadPendingFields(const FZellvaneEntryPtr& Entry);
	bool TickStallMonitor(float DeltaTime);
	// Refresh steps: the focused and notes entries found again by Id, the details after a reload, a slow frame.
	void RebindEditedEntries();
	void RefreshDetailsAfterReload();
	void FollowUneditedFields();
	// Whether what the details body shows may be older than the focused entry: another entry, another object for
	// it, or a library change since the body was built (unless the user is in one of its editors).
	bool AreDetailsStale() const;
	void CountSlowFrame(double FrameMs, double Now);
	void LogTileSelection(const FString& ChangedName) const;
	// Two notes texts are the same when only their letter case differs.
	static bool NotesTextsMatch(const FString& A, const FString& B);
	// Selects the category's item alone in the tree, as a programmatic selection; false when the tree lacks it.
	bool SelectCategoryInTree(const FString& CategoryPath);
	// The notes editor and its section header, inside the details body.
	TSharedRef<SWidget> BuildNotesSection();
	// The details pane's columns and rows, built for the shown entry by BuildDetailsPanel.
	TSharedRef<SWidget> BuildDetailsSummaryHead(const FZellvaneEntryPtr& Entry);
	TSharedRef<SWidget> BuildDetailsNameRow();
	TSharedRef<SWidget> BuildDetailsCategoryTagRow();
	TSharedRef<SVerticalBox> BuildDetailsEditColumn(const FZellvaneEntryPtr& Entry);
	TSharedRef<SVerticalBox> BuildDetailsInfoColumn(const FZellvaneEntryPtr& Entry);
	void AddDetailsSourceAndFactRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry);
	void AddDetailsStatusRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry);
	void AddDetailsRegistryRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry);
	void AddDetailsIntegrityRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry);
	// The last row of the information column, the button that lists the entry's files.
	TSharedRef<SWidget> BuildDetailsFileListRow(const FZellvaneEntry& Entry);
	// The entry a chip or the add-tag button acts on: the notes entry, else the focused one.
	FZellvaneEntryPtr GetDetailsTagTarget() const;
	bool TickWarmThumbnails(float DeltaTime);
	bool RunPendingRefresh(float DeltaTime);
	bool RunMigrationsOnce(float DeltaTime);
	bool WarmUpManagerOnce(float DeltaTime);
};
