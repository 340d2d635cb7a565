/*
 * Builds a tree of named groups, each with an icon. A parent owns its children through shared
 * references while a child points back weakly, so the two don't keep each other alive.
 */
#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"

// A group of tab spawners in the editor's Window menu (a category such as Tools, or a sub-group of one).
class FWorkspaceItem : public TSharedFromThis<FWorkspaceItem>
{
public:
	static TSharedRef<FWorkspaceItem> NewGroup(const FText& DisplayName, const FSlateIcon& Icon = FSlateIcon(), const bool bSortChildren = false)
	{
		// The private constructor makes this the way in for outside code, so each group starts out
		// owned by a shared pointer, which AsShared in AddGroup relies on.
		return MakeShareable(new FWorkspaceItem(DisplayName, Icon));
	}
	TSharedRef<FWorkspaceItem> AddGroup(const FText& InDisplayName, const FSlateIcon& InIcon = FSlateIcon(), const bool bSortChildren = false)
	{
		TSharedRef<FWorkspaceItem> Group = NewGroup(InDisplayName, InIcon, bSortChildren);
		Group->ParentItem = AsShared();
		ChildItems.Add(Group);
		return Group;
	}
	const FText& GetDisplayName() const { return DisplayName; }
	const FSlateIcon& GetIcon() const { return Icon; }
	const TArray<TSharedRef<FWorkspaceItem>>& GetChildItems() const { return ChildItems; }
	// Null for a top-level group, and also once the parent has been destroyed.
	TSharedPtr<FWorkspaceItem> GetParent() const { return ParentItem.Pin(); }

private:
	FWorkspaceItem(const FText& InDisplayName, const FSlateIcon& InIcon) : DisplayName(InDisplayName), Icon(InIcon) {}

	FText DisplayName;
	FSlateIcon Icon;
	TArray<TSharedRef<FWorkspaceItem>> ChildItems;
	TWeakPtr<FWorkspaceItem> ParentItem;
};
