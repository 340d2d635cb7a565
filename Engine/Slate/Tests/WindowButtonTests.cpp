/*
 * Checks that a window has maximize and minimize boxes by default, and that turning both off
 * leaves the title bar in place.
 */
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

TEST(SlateWindows, MaximizeAndMinimizeBoxesFollowTheirArguments)
{
	TSharedRef<SWindow> Plain = SNew(SWindow).Title(FText::FromString(TEXT("Plain")));
	EXPECT_TRUE(Plain->HasMaximizeBox());
	EXPECT_TRUE(Plain->HasMinimizeBox());

	TSharedRef<SWindow> Fixed = SNew(SWindow).Title(FText::FromString(TEXT("Fixed"))).SupportsMaximize(false).SupportsMinimize(false);
	EXPECT_FALSE(Fixed->HasMaximizeBox());
	EXPECT_FALSE(Fixed->HasMinimizeBox());
	EXPECT_TRUE(Fixed->HasTitleBar()) << "without those boxes the title bar and its close button stay";
}
