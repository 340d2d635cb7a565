/*
 * Keeps the latest log lines in memory for readers that ask for what is new. Serialize splits each
 * message into lines and gives every line the next serial, and DropOldest trims from the front, so
 * the kept serials run without gaps and GetMessagesSince can compute an index from them. The mutex
 * guards the messages and the serial counter.
 */
#include "SOutputLog.h"

FString FOutputLogMessage::ToDisplayString() const
{
	FString Line;
	if (!Category.IsNone())
	{
		Line += Category.ToString() + TEXT(": ");
	}
	// The mask strips flag bits from the level. Plain Log lines show no level, so "LogTemp:
	// Warning: text" stands beside "LogTemp: text".
	const ELogVerbosity::Type Clean = (ELogVerbosity::Type)(Verbosity & ELogVerbosity::VerbosityMask);
	if (Clean != ELogVerbosity::Log && Clean != ELogVerbosity::NoLogging)
	{
		Line += FString(ToString(Clean)) + TEXT(": ");
	}
	return Line + *Message;
}

// A bound of at least 8 keeps the eighth used by DropOldest from rounding down to zero.
FOutputLogHistory::FOutputLogHistory(int32 InMaxMessages)
	: MaxMessages(FMath::Max(8, InMaxMessages))
{
}

FOutputLogHistory::~FOutputLogHistory() = default;

void FOutputLogHistory::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	TArray<FString> Lines;
	FString(V).ParseIntoArrayLines(Lines, false);
	if (Lines.Num() == 0)
	{
		// An empty message still takes up one line.
		Lines.Add(FString());
	}
	std::lock_guard<std::mutex> Lock(Mutex);
	for (FString& Line : Lines)
	{
		Messages.Emplace(MakeShared<FString>(MoveTemp(Line)), Verbosity, Category, NextSerial++);
	}
	if (Messages.Num() > MaxMessages)
	{
		DropOldest();
	}
}

void FOutputLogHistory::DropOldest()
{
	// The oldest eighth goes at once: the ring stays within its bound plus an eighth, and the shift of the array is
	// paid once per eighth of the bound rather than once per line.
	const int32 Excess = Messages.Num() - MaxMessages;
	// The caller must hold the mutex. With a bound of 800 and 801 messages, 1 + 100 lines go and
	// 700 remain.
	Messages.RemoveAt(0, FMath::Min(Messages.Num(), Excess + MaxMessages / 8));
}

void FOutputLogHistory::GetMessagesSince(uint64 AfterSerial, TArray<FOutputLogMessage>& OutMessages) const
{
	OutMessages.Reset();
	std::lock_guard<std::mutex> Lock(Mutex);
	if (Messages.Num() == 0 || Messages.Last().Serial <= AfterSerial)
	{
		return;
	}
	const uint64 First = Messages[0].Serial;
	// If the first kept serial is 5 and the reader has seen 7, Start is 3, which is serial 8. A
	// reader that fell behind the trimmed lines starts at 0.
	const int32 Start = AfterSerial < First ? 0 : (int32)(AfterSerial - First + 1);
	OutMessages.Reserve(Messages.Num() - Start);
	for (int32 Index = Start; Index < Messages.Num(); ++Index)
	{
		OutMessages.Add(Messages[Index]);
	}
}

uint64 FOutputLogHistory::GetFirstKeptSerial() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Messages.Num() > 0 ? Messages[0].Serial : NextSerial;
}

int32 FOutputLogHistory::Num() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Messages.Num();
}

void FOutputLogHistory::Clear()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// NextSerial is kept, so a reader's last serial still works after a clear.
	Messages.Empty();
}
