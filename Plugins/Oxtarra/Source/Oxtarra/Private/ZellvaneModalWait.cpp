#include "ZellvaneModalWait.h"

#include "HAL/PlatformTime.h"

namespace
{
	double GWaitedSeconds = 0.0;
	int32 GOpenWaits = 0;
	double GOpenWaitStart = 0.0;
}

double ZellvaneModalWait::TotalSeconds()
{
	return GWaitedSeconds;
}

double ZellvaneModalWait::WorkSeconds()
{
	// Inside a wait the clock stands where the wait began; the wait is added whole when it ends.
	return (GOpenWaits > 0 ? GOpenWaitStart : FPlatformTime::Seconds()) - GWaitedSeconds;
}

EAppReturnType::Type ZellvaneModalWait::Ask(EAppMsgType::Type MessageType, const FText& Message)
{
	FZellvaneModalWaitScope Wait;
	return FMessageDialog::Open(MessageType, Message);
}

FZellvaneModalWaitScope::FZellvaneModalWaitScope()
	: Start(FPlatformTime::Seconds()), bOutermost(GOpenWaits++ == 0)
{
	if (bOutermost)
	{
		GOpenWaitStart = Start;
	}
}

FZellvaneModalWaitScope::~FZellvaneModalWaitScope()
{
	--GOpenWaits;
	if (bOutermost)
	{
		GWaitedSeconds += FMath::Max(FPlatformTime::Seconds() - Start, 0.0);
	}
}
