#include "Containers/Ticker.h"

#include <atomic>

struct FTSTicker::FElement
{
	FTickerDelegate Delegate;
	double Delay = 0.0;
	double FireTime = 0.0;
	std::atomic<bool> bRemoved{false};
	// The ticker outlives its handles only by contract; a handle reaches its ticker through here.
	FTSTicker* Owner = nullptr;
};

bool FTSTicker::FDelegateHandle::IsValid() const
{
	std::shared_ptr<FElement> Pinned = Element.lock();
	return Pinned && !Pinned->bRemoved.load();
}

FTSTicker::FTSTicker() = default;

FTSTicker::~FTSTicker()
{
	Reset();
}

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker* Ticker = new FTSTicker();
	return *Ticker;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const FTickerDelegate& InDelegate, float InDelay)
{
	auto Element = std::make_shared<FElement>();
	Element->Delegate = InDelegate;
	return AddElement(std::move(Element), InDelay);
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const TCHAR* InName, float InDelay, TFunction<bool(float)> Function)
{
	(void)InName;
	auto Element = std::make_shared<FElement>();
	Element->Delegate.BindLambda([Function = std::move(Function)](float DeltaTime) { return Function(DeltaTime); });
	return AddElement(std::move(Element), InDelay);
}

FTSTicker::FDelegateHandle FTSTicker::AddElement(std::shared_ptr<FElement> Element, float InDelay)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Element->Delay = InDelay > 0.0f ? (double)InDelay : 0.0;
	Element->FireTime = CurrentTime + Element->Delay;
	Element->Owner = this;
	Elements.push_back(Element);
	return FDelegateHandle(Element);
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
	std::shared_ptr<FElement> Element = Handle.Element.lock();
	if (!Element || Element->bRemoved.exchange(true))
	{
		return;
	}
	FTSTicker* Owner = Element->Owner;
	std::lock_guard<std::mutex> Lock(Owner->Mutex);
	std::erase(Owner->Elements, Element);
}

void FTSTicker::Tick(float DeltaTime)
{
	std::vector<std::shared_ptr<FElement>> Snapshot;
	double Now = 0.0;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		CurrentTime += DeltaTime > 0.0f ? (double)DeltaTime : 0.0;
		Now = CurrentTime;
		Snapshot = Elements;
	}
	// The tolerance absorbs float rounding of the frame times (three frames of 1/60 s reach a 0.05 s delay).
	// Callbacks run unlocked so that they can add and remove tickers; a removal marks the element first,
	// which is what this loop checks, so a ticker removed by an earlier callback in this Tick is skipped.
	for (const std::shared_ptr<FElement>& Element : Snapshot)
	{
		if (Element->bRemoved.load() || Element->FireTime > Now + 1e-5)
		{
			continue;
		}
		const bool bKeep = Element->Delegate.IsBound() && Element->Delegate.Execute(DeltaTime);
		if (bKeep)
		{
			Element->FireTime = Now + Element->Delay;
		}
		else
		{
			RemoveTicker(FDelegateHandle(Element));
		}
	}
}

void FTSTicker::Reset()
{
	std::vector<std::shared_ptr<FElement>> Old;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Old.swap(Elements);
	}
	for (const std::shared_ptr<FElement>& Element : Old)
	{
		Element->bRemoved.store(true);
	}
}

int32 FTSTicker::GetNumTickers() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return (int32)Elements.size();
}
