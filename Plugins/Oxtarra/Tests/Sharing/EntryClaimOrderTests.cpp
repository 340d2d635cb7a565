#include "ZellvaneLibraryLock.h"

#include <gtest/gtest.h>

// Two claims of one entry that see each other in the marks each decide alone which of them goes on: by when each named
// the entry, then by the marks' names. Both sides must reach the same answer, so exactly one of any two goes on; a
// claim whose mark does not say when it named the entry (an older editor's) may have gone on already, and stands.
TEST(EntryClaimOrder, ExactlyOneOfTwoClaimsThatSeeEachOtherGoesOn)
{
	struct FCase
	{
		const char* What;
		const TCHAR* MineAt;
		const TCHAR* MineName;
		const TCHAR* OtherAt;
		const TCHAR* OtherName;
		bool bMineFirst;
	};
	const FCase Cases[] = {
		{"named a millisecond earlier", TEXT("2026-12-18T03:04:05.120Z"), TEXT("zeta@9"), TEXT("2026-12-18T03:04:05.121Z"), TEXT("alpha@1"), true},
		{"named a millisecond later", TEXT("2026-12-18T03:04:05.122Z"), TEXT("alpha@1"), TEXT("2026-12-18T03:04:05.121Z"), TEXT("zeta@9"), false},
		{"named at once, the name first", TEXT("2026-12-18T03:04:05.121Z"), TEXT("alpha@1"), TEXT("2026-12-18T03:04:05.121Z"), TEXT("zeta@9"), true},
		{"named at once, the name later", TEXT("2026-12-18T03:04:05.121Z"), TEXT("zeta@9"), TEXT("2026-12-18T03:04:05.121Z"), TEXT("alpha@1"), false},
		{"the other's mark does not say when", TEXT("2026-12-18T03:04:05.121Z"), TEXT("alpha@1"), TEXT(""), TEXT("zeta@9"), false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FZellvaneLibraryLock::IsClaimedBefore(Case.MineAt, Case.MineName, Case.OtherAt, Case.OtherName), Case.bMineFirst) << Case.What;
		if (*Case.OtherAt != 0)
		{
			// What the other editor computes from the same two marks.
			EXPECT_NE(FZellvaneLibraryLock::IsClaimedBefore(Case.OtherAt, Case.OtherName, Case.MineAt, Case.MineName), Case.bMineFirst) << Case.What;
		}
	}
}
