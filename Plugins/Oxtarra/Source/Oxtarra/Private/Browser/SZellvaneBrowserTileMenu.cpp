// The tile wall's context menu and the category pickers its move commands use. The menu only decides which lines
// show and whether they are enabled; every line hands over to a command of the panel.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SEditableTextBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	FSlateIcon PluginIcon(const char* Name) { return FSlateIcon(FZellvaneStyle::GetStyleSetName(), Name); }
	FSlateIcon AppIcon(const char* Name) { return FSlateIcon(FAppStyle::GetAppStyleSetName(), Name); }

	// A line that runs a panel command, reaching the panel weakly: an open menu may outlast it.
	FUIAction PanelAction(const TWeakPtr<SZellvaneBrowser>& WeakPanel, TFunction<void(SZellvaneBrowser&)> Command)
	{
		return FUIAction(FExecuteAction::CreateLambda([WeakPanel, Command]() {
			if (const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin())
			{
				Command(*Panel);
			}
		}));
	}

	// The same category: the same path ignoring case, or two spellings of the default category. An empty current
	// category (the batch picker's) greys out every line whose last segment is the default category.
	bool IsCurrentCategoryLine(const FString& Path, const FString& Current)
	{
		// Runs before the empty check, so two empty paths count as the same category.
		if (Path.Equals(Current, ESearchCase::IgnoreCase))
		{
			return true;
		}
		const FString Default = SZellvaneBrowser::GetDefaultCategoryName();
		if (Current.IsEmpty())
		{
			return SZellvaneBrowser::GetCategoryLeafName(Path).Equals(Default, ESearchCase::IgnoreCase)
				|| SZellvaneBrowser::IsUncategorizedCategory(SZellvaneBrowser::GetCategoryLeafName(Path));
		}
		// Here the whole normalised path is compared, not just its last segment, so a nested
		// category that merely ends in the default name is not taken for the default one.
		return SZellvaneBrowser::NormalizeCategoryPath(Path).Equals(Default, ESearchCase::IgnoreCase)
			&& SZellvaneBrowser::NormalizeCategoryPath(Current).Equals(Default, ESearchCase::IgnoreCase);
	}

	// Entry must be valid, since it is dereferenced while the menu is built. The upgrade,
	// thumbnail, zip, copy and move lines capture this entry and keep acting on it even if the
	// focus moves while the menu is open. The import, favourite and show-in-explorer lines pass no
	// entry, so their commands work from the panel's state at the time of the click.
	void AddTileActionsSection(FMenuBuilder& MenuBuilder, SZellvaneBrowser& Panel, const FZellvaneEntryPtr& Entry)
	{
		const TWeakPtr<SZellvaneBrowser> WeakPanel = StaticCastSharedRef<SZellvaneBrowser>(Panel.AsShared());
		MenuBuilder.BeginSection("ZellvaneTileActions", LOCTEXT("TileActions", "素材"));
		MenuBuilder.AddMenuEntry(LOCTEXT("ImportToProject", "导入到内容浏览器"), LOCTEXT("ImportToProjectTip", "把该素材(含全部依赖)复制进当前工程, 并在内容浏览器里选中"),
			PluginIcon("Oxtarra.Import"), PanelAction(WeakPanel, [](SZellvaneBrowser& Self) { Self.OnImportToProject(); }));
		// Asked once while the menu is built; the line's enabled state then stays fixed for as
		// long as this menu is open.
		const bool bSelfContained = FZellvaneManager::Get().IsEntrySelfContained(*Entry);
		MenuBuilder.AddMenuEntry(LOCTEXT("UpgradeSelfContainedMenu", "设为自包含（首次较慢，之后导入秒级）"),
			LOCTEXT("UpgradeSelfContainedMenuTip",
				"把这个素材的引用改写到 /Game/Oxtarra/<名字>/ 并把这个版本存回Oxtarra，之后每次导入都是秒级。大素材可能要等一分钟。已经是自包含的素材不可选。"),
			PluginIcon("Oxtarra.Save"),
			FUIAction(FExecuteAction::CreateLambda([WeakPanel, Entry]() {
				if (const TSharedPtr<SZellvaneBrowser> Self = WeakPanel.Pin())
				{
					Self->MakeSelfContainedLambda(Entry);
				}
			}),
				FCanExecuteAction::CreateLambda([bSelfContained]() { return !bSelfContained; })));
		MenuBuilder.AddMenuEntry(LOCTEXT("ToggleFavoriteMenu", "收藏 / 取消收藏"), LOCTEXT("ToggleFavoriteMenuTip", "把这个素材标为收藏（用【收藏】筛选可以看到全部）"),
			PluginIcon("Oxtarra.Folder"), PanelAction(WeakPanel, [](SZellvaneBrowser& Self) { Self.OnToggleFavorite(); }));
		MenuBuilder.AddMenuEntry(LOCTEXT("RefreshThumbnailMenu", "刷新缩略图"),
			LOCTEXT("RefreshThumbnailMenuTip", "只刷新缩略图（后台逐条处理，面板会自动更新），不会把素材导入到内容浏览器。"), PluginIcon("Oxtarra.Save"),
			PanelAction(WeakPanel, [Entry](SZellvaneBrowser& Self) { Self.RefreshThumbnailsLambda(Entry); }));
		MenuBuilder.AddMenuEntry(LOCTEXT("ShowInExplorer", "在资源管理器中显示"), LOCTEXT("ShowInExplorerTip", "打开Oxtarra目录里的这个素材"), PluginIcon("Oxtarra.Folder"),
			PanelAction(WeakPanel, [](SZellvaneBrowser& Self) { Self.OnShowInExplorer(); }));
		MenuBuilder.AddMenuEntry(LOCTEXT("PackIntoZip", "打包.zip"),
			LOCTEXT("PackIntoZipTip", "把这个条目打包成 .zip。收到的人只要解压进他的Oxtarra目录即可 —— 不需要懂插件。"), PluginIcon("Oxtarra.Folder"),
			PanelAction(WeakPanel, [Entry](SZellvaneBrowser& Self) { Self.PackZipLambda(Entry); }));
		MenuBuilder.AddMenuEntry(LOCTEXT("CopyAssetPath", "复制资产路径"), LOCTEXT("CopyAssetPathTip", "把主资产的对象路径复制到剪贴板"), AppIcon("Icons.Clipboard"),
			PanelAction(WeakPanel, [Entry](SZellvaneBrowser& Self) { Self.CopyEntryPathLambda(Entry); }));
		// BuildCategorySubmenu skips the bIsAll item, so with that as the only root the submenu
		// would be empty.
		if (Panel.CategoryRootItems.Num() > 1)
		{
			MenuBuilder.AddSubMenu(LOCTEXT("MoveToCategory", "移动到分类"), LOCTEXT("MoveToCategoryTip", "把这条素材移到别的分类"),
				FNewMenuDelegate::CreateLambda([WeakPanel, Entry](FMenuBuilder& SubMenu) {
					// This delegate runs when the submenu is built, after this function has
					// returned, so the panel has to be pinned again and the category items are
					// read at that point.
					if (const TSharedPtr<SZellvaneBrowser> Self = WeakPanel.Pin())
					{
						// The pick callback gets its own weak pointer. Capturing Self instead
						// would keep the panel alive for as long as the menu holds the callback.
						SZellvaneBrowser::BuildCategorySubmenu(SubMenu, Self->CategoryRootItems, Entry->Category, [WeakPanel, Entry](const FString& Path) {
							if (const TSharedPtr<SZellvaneBrowser> Target = WeakPanel.Pin())
							{
								Target->MoveEntryToPickedCategory(Entry, Path);
							}
						});
					}
				}));
		}
		MenuBuilder.EndSection();
	}

	// SelectedCount serves only the heading. The commands are not handed the entries that were
	// counted; they work out their targets when clicked.
	void AddBatchSection(FMenuBuilder& MenuBuilder, SZellvaneBrowser& Panel, int32 SelectedCount)
	{
		const TWeakPtr<SZellvaneBrowser> WeakPanel = StaticCastSharedRef<SZellvaneBrowser>(Panel.AsShared());
		MenuBuilder.BeginSection("ZellvaneBatch", FText::Format(LOCTEXT("BatchSectionFmt", "批量操作（已选 {0} 个）"), FText::AsNumber(SelectedCount)));
		MenuBuilder.AddMenuEntry(LOCTEXT("BatchAddTags", "给选中的素材加标签…"), LOCTEXT("BatchAddTagsTip", "给每个选中的素材加一个或多个标签（逗号分隔）"), AppIcon("Icons.Plus"),
			PanelAction(WeakPanel, [](SZellvaneBrowser& Self) { Self.OnBatchAddTags(); }));
		MenuBuilder.AddSubMenu(LOCTEXT("BatchMoveCategory", "移动选中的到分类"), LOCTEXT("BatchMoveCategoryTip", "把选中的每个条目移动到另一个分类"),
			FNewMenuDelegate::CreateLambda([WeakPanel](FMenuBuilder& SubMenu) {
				if (const TSharedPtr<SZellvaneBrowser> Self = WeakPanel.Pin())
				{
					// The tree is rebuilt before its root items are read, so the submenu lists the
					// categories as they stand when it opens.
					Self->RebuildCategoryTree();
					// The selected entries may sit in different categories, so no current one is
					// passed; the empty string switches IsCurrentCategoryLine to its last-segment
					// rule.
					SZellvaneBrowser::BuildCategorySubmenu(SubMenu, Self->CategoryRootItems, FString(), [WeakPanel](const FString& Path) {
						if (const TSharedPtr<SZellvaneBrowser> Target = WeakPanel.Pin())
						{
							Target->OnBatchMoveToCategory(Path);
						}
					});
				}
			}));
		MenuBuilder.AddMenuEntry(LOCTEXT("BatchImportToProject", "导入选中项到当前工程"), LOCTEXT("BatchImportToProjectTip", "把每个选中条目（含其全部依赖）复制进当前工程"),
			PluginIcon("Oxtarra.Import"), PanelAction(WeakPanel, [](SZellvaneBrowser& Self) { Self.OnBatchImportToProject(); }));
		MenuBuilder.AddMenuEntry(LOCTEXT("BatchDeleteFromLibrary", "从Oxtarra删除选中项"),
			LOCTEXT("BatchDeleteFromLibraryTip", "只删除Oxtarra里的这些条目副本，工程里已有的资产不受影响"), PluginIcon("Oxtarra.Delete"),
			PanelAction(WeakPanel, [](SZellvaneBrowser& Self) { Self.ConfirmBatchDeleteLambda(); }));
		MenuBuilder.EndSection();
	}

	void AddDangerSection(FMenuBuilder& MenuBuilder, SZellvaneBrowser& Panel)
	{
		const TWeakPtr<SZellvaneBrowser> WeakPanel = StaticCastSharedRef<SZellvaneBrowser>(Panel.AsShared());
		MenuBuilder.BeginSection("ZellvaneTileDanger", LOCTEXT("TileDanger", "危险操作"));
		MenuBuilder.AddMenuEntry(LOCTEXT("DeleteFromLibrary", "从Oxtarra删除"), LOCTEXT("DeleteFromLibraryTip", "只删除库里的副本, 不会影响当前工程里已有的资产"),
			PluginIcon("Oxtarra.Delete"), PanelAction(WeakPanel, [](SZellvaneBrowser& Self) { Self.OnDeleteFromLibrary(); }));
		MenuBuilder.EndSection();
	}
}

// Builds the menu for FocusedEntry, not for whatever lies under the cursor; with no focus it
// returns null and no menu opens. The batch section needs at least two valid entries: three
// selected items of which one is invalid still show it, with a count of 2.
TSharedPtr<SWidget> SZellvaneBrowser::OnTileContextMenuOpening()
{
	const FZellvaneEntryPtr Entry = FocusedEntry;
	if (!Entry.IsValid())
	{
		return nullptr;
	}
	// The menu closes after a choice, has no command list or extender, and is searchable.
	FMenuBuilder MenuBuilder(true, nullptr, nullptr, false, &FAppStyle::Get(), true);
	AddTileActionsSection(MenuBuilder, *this, Entry);
	// With nothing selected in the view this falls back to the focused entry alone, which is too
	// few for the batch section.
	TArray<FZellvaneEntryPtr> Selected = GetSelectedEntries();
	Selected.RemoveAll([](const FZellvaneEntryPtr& Each) { return !Each.IsValid(); });
	if (Selected.Num() >= 2)
	{
		AddBatchSection(MenuBuilder, *this, Selected.Num());
	}
	AddDangerSection(MenuBuilder, *this);
	return MenuBuilder.MakeWidget(nullptr, 1000.0f);
}

// Walks one level of the category tree and recurses inside the submenu delegates, so deeper levels
// are built when their submenu is. A childless item becomes a plain line. An item with children
// becomes a submenu that first offers the item itself: "Props" with the child "Rocks" opens to
// "Props", a separator, then "Rocks".
void SZellvaneBrowser::BuildCategorySubmenu(FMenuBuilder& MenuBuilder, const TArray<FZellvaneCategoryItemPtr>& Items, const FString& CurrentCategory,
	FOnCategoryPicked OnPicked)
{
	for (const FZellvaneCategoryItemPtr& Item : Items)
	{
		if (!Item.IsValid() || Item->bIsAll)
		{
			continue;
		}
		const FString Label = Item->DisplayName.IsEmpty() ? Item->FullPath : Item->DisplayName;
		// An item with neither a display name nor a path is left out together with its children.
		if (Label.IsEmpty())
		{
			continue;
		}
		if (Item->Children.IsEmpty())
		{
			BuildMoveToCategoryMenu(MenuBuilder, Item->FullPath, FText::FromString(Label), CurrentCategory, OnPicked);
			continue;
		}
		// The delegate runs after this call has returned, so it captures the item and the strings
		// by value rather than the Items reference.
		MenuBuilder.AddSubMenu(FText::FromString(Label), FText::GetEmpty(),
			FNewMenuDelegate::CreateLambda([Item, Label, CurrentCategory, OnPicked](FMenuBuilder& SubMenu) {
				BuildMoveToCategoryMenu(SubMenu, Item->FullPath, FText::FromString(Label), CurrentCategory, OnPicked);
				SubMenu.AddMenuSeparator();
				BuildCategorySubmenu(SubMenu, Item->Children, CurrentCategory, OnPicked);
			}));
	}
}

void SZellvaneBrowser::BuildMoveToCategoryMenu(FMenuBuilder& MenuBuilder, const FString& CategoryPath, const FText& Label, const FString& CurrentCategory,
	FOnCategoryPicked OnPicked)
{
	// Decided once while the line is built; it both greys the line out and selects the tooltip
	// that says why.
	const bool bCurrent = IsCurrentCategoryLine(CategoryPath, CurrentCategory);
	MenuBuilder.AddMenuEntry(Label, bCurrent ? LOCTEXT("MoveToCategoryCurrentTip", "这个素材已经在这个分类里") : FText::GetEmpty(), AppIcon("Icons.Folder"),
		FUIAction(FExecuteAction::CreateLambda([CategoryPath, OnPicked]() {
			// An empty callback is accepted; the line then does nothing.
			if (OnPicked)
			{
				OnPicked(CategoryPath);
			}
		}),
			FCanExecuteAction::CreateLambda([bCurrent]() { return !bCurrent; })));
}

void SZellvaneBrowser::MoveEntryToPickedCategory(const FZellvaneEntryPtr& Entry, const FString& CategoryPath)
{
	if (!Entry.IsValid())
	{
		return;
	}
	// The details show the new category only for a move the manager made of the entry they show, so that a later
	// apply cannot move any entry there unasked.
	const bool bMoved = FZellvaneManager::Get().MoveEntryToCategory(*Entry, CanonicalCategoryName(CategoryPath));
	// Ids are compared because the menu may have been opened for an entry that has since lost the
	// focus; the pending category of another entry must stay untouched.
	if (bMoved && FocusedEntry.IsValid() && FocusedEntry->Id == Entry->Id)
	{
		// The pending value and the text box change together, so what the user sees matches what a
		// later apply would use. The box shows the normalised path, while the manager was given
		// the canonical name.
		PendingCategory = NormalizeCategoryPath(CategoryPath);
		if (DetailsCategoryTextBox.IsValid())
		{
			DetailsCategoryTextBox->SetText(FText::FromString(PendingCategory));
		}
	}
	// Runs after a refused move as well, so the wall shows the library's state either way.
	RefreshFromLibrary();
}

#undef LOCTEXT_NAMESPACE
