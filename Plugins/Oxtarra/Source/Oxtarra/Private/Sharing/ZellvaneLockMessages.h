#pragma once

#include "CoreMinimal.h"
#include "ZellvaneMarkRefresher.h"
#include "ZellvaneProcessMark.h"

// What the library's lock and the marks of saves in flight tell the user and the log: who holds the library, why a
// holder's lock or mark no longer counts, and how a mark is cleared by hand.
namespace ZellvaneLockMessages
{
	int32 WholeMinutes(double Seconds);

	// The "since=" of a lock's or mark's text, for a message; never empty (a text of an older version may lack it).
	FString SinceOf(const FString& Text);

	// "<process>, <operation>, since <time>" of a lock's text.
	FString DescribeLockHolder(const FString& Text, const FZellvaneProcessMark& Holder);

	// Why a lock or mark of this process no longer counts (FZellvaneMarkRefresher::Check), for the user. What: "the
	// library's lock", say.
	FString LostHoldMessage(FZellvaneMarkRefresher::EHeldState State, const TCHAR* What, const FString& Path, double SecondsSinceRewritten);

	// How the user clears a mark sooner than it clears by itself, for a refusal's message.
	FString HowToClear(const FString& File, const FZellvaneProcessMark& Holder);

	// A refusal while another editor holds the library's lock, and while the lock file cannot be read (or a folder or
	// a link that leads nowhere stands in its place).
	FString LockHeldMessage(const FString& Path, const FString& Text, const FZellvaneProcessMark& Holder);
	FString LockUnreadableMessage(const FString& Path);
	// A folder that holds anything stands at Path: never removed as a lock left behind.
	bool IsFolderWithFiles(const FString& Path);

	// Why a save did not start when its mark could not be written in the library (Root).
	FString WorkNotMarkedMessage(const FString& Root);
}
