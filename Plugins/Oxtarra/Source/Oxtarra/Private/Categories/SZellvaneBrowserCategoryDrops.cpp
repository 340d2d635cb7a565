// A category dropped on a category row moves below the row's category (or to the top level on the all-categories
// row), entries and folders together. Assets and tiles dropped on a row are handled by SZellvaneBrowserEntryDrops.
#include "SZellvaneBrowser.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// The result is Moved as soon as one entry moved, so the failure count is checked too.
	// ApplyCategoryMove posts its own notice about entries left behind, and the success notice
	// must not contradict it.
	bool MovedCleanly(const SZellvaneBrowser::FCategoryMoveOutcome& Outcome)
	{
		return Outcome.Result == SZellvaneBrowser::ECategoryMoveResult::Moved && Outcome.FailedEntries == 0;
	}
}

void SZellvaneBrowser::OnCategoryDroppedOnCategory(const FString& DraggedPath, const FString& TargetPath)
{
	if (DraggedPath.IsEmpty())
	{
		return;
	}
	if (PathHasUncategorizedSegment(DraggedPath) || PathHasUncategorizedSegment(TargetPath))
	{
		ZellvaneNotify::Post(LOCTEXT("UncategorizedNoMove", "“未分类”是独立分类：不能作为父级或子级"), 5.0f, SNotificationItem::CS_None);
		return;
	}
	const FString Leaf = GetCategoryLeafName(DraggedPath);
	if (!TargetPath.IsEmpty())
	{
		// The added slash limits the match to whole segments: "A/B" may not go onto "A/B/C", but
		// may go onto "A/BC".
		if (TargetPath.Equals(DraggedPath, ESearchCase::IgnoreCase) || TargetPath.StartsWith(DraggedPath + TEXT("/"), ESearchCase::IgnoreCase))
		{
			return;
		}
		// "A/B" dropped on "C" becomes "C/B". Dropped on its own parent "A" it stays "A/B", and
		// ApplyCategoryMove returns before touching anything.
		const FString NewPath = TargetPath + TEXT("/") + Leaf;
		if (MovedCleanly(ApplyCategoryMove(DraggedPath, NewPath)))
		{
			ZellvaneNotify::Post(FText::Format(LOCTEXT("CategoryMovedFmt", "分类已移动: {0} -> {1}"), FText::FromString(DraggedPath), FText::FromString(NewPath)), 5.0f,
				SNotificationItem::CS_None);
		}
		return;
	}
	// An empty target means the top level, where a path without a slash already is.
	if (!DraggedPath.Contains(TEXT("/")))
	{
		ZellvaneNotify::Post(FText::Format(LOCTEXT("CategoryAlreadyTopFmt", "“{0}”已经是顶层分类"), FText::FromString(DraggedPath)), 5.0f, SNotificationItem::CS_None);
		return;
	}
	// The move runs last in the condition, only once the leaf has passed both checks.
	if (!Leaf.IsEmpty() && !Leaf.Equals(DraggedPath, ESearchCase::IgnoreCase) && MovedCleanly(ApplyCategoryMove(DraggedPath, Leaf)))
	{
		ZellvaneNotify::Post(FText::Format(LOCTEXT("CategoryPromotedFmt", "已提升到顶层：{0} -> {1}"), FText::FromString(DraggedPath), FText::FromString(Leaf)), 5.0f,
			SNotificationItem::CS_None);
	}
}

#undef LOCTEXT_NAMESPACE
