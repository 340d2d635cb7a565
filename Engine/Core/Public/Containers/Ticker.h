#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Templates/Function.h"

#include <memory>
#include <mutex>
#include <vector>

// Returns true to be called again after its delay, false to be removed.
DECLARE_DELEGATE_RetVal_OneParam(bool, FTickerDelegate, float);

// The engine's thread-safe ticker. Time is the sum of the DeltaTime values passed to Tick, so a ticker
// follows the frames that run it (and the frozen test clock that drives them), not the wall clock.
// A delegate fires on the first Tick at or after its delay, then again each time the same delay has passed
// since it last fired, while it returns true; delay 0 fires on every Tick. Delegates fire in the order
// they were added. Adding or removing tickers, from a callback or from another thread, is safe: a ticker
// added during a Tick first fires on the next Tick; a ticker removed during a Tick does not fire again.
class FTSTicker
{
	struct FElement;

public:
	// Refers to one registration; IsValid() while the ticker is registered.
	class FDelegateHandle
	{
	public:
		FDelegateHandle() = default;
		bool IsValid() const;
		void Reset() { Element.reset(); }
		bool operator==(const FDelegateHandle& Other) const { return !Element.owner_before(Other.Element) && !Other.Element.owner_before(Element); }
		bool operator!=(const FDelegateHandle& Other) const { return !(*this == Other); }

	private:
		friend class FTSTicker;
		explicit FDelegateHandle(std::weak_ptr<FElement> InElement) : Element(std::move(InElement)) {}
		std::weak_ptr<FElement> Element;
	};

	FTSTicker();
	~FTSTicker();
	FTSTicker(const FTSTicker&) = delete;
	FTSTicker& operator=(const FTSTicker&) = delete;

	static FTSTicker& GetCoreTicker();

	FDelegateHandle AddTicker(const FTickerDelegate& InDelegate, float InDelay = 0.0f);
	FDelegateHandle AddTicker(const TCHAR* InName, float InDelay, TFunction<bool(float)> Function);
	// The handle knows its ticker, so removal needs no instance (as in the engine).
	static void RemoveTicker(FDelegateHandle Handle);
	void Tick(float DeltaTime);
	// Removes every ticker; for shutdown and tests.
	void Reset();
	int32 GetNumTickers() const;

private:
	FDelegateHandle AddElement(std::shared_ptr<FElement> Element, float InDelay);

	mutable std::mutex Mutex;
	std::vector<std::shared_ptr<FElement>> Elements;
	double CurrentTime = 0.0;
};

using FTickerDelegateHandle = FTSTicker::FDelegateHandle;
// Older engine name; the thread-safe ticker serves both.
using FTicker = FTSTicker;
