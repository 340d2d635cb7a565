#pragma once

#include "CoreMinimal.h"

class SWidget;

// What the application shows when the pointer rests on a widget.
class IToolTip
{
public:
	virtual ~IToolTip() = default;
	virtual TSharedRef<SWidget> AsWidget() = 0;
	virtual TSharedRef<SWidget> GetContentWidget() = 0;
	virtual void SetContentWidget(const TSharedRef<SWidget>& InContentWidget) = 0;
	// An empty tool tip is not shown; the application asks each time it would open one.
	virtual bool IsEmpty() const = 0;
	virtual bool IsInteractive() const = 0;
	virtual void OnOpening() = 0;
	virtual void OnClosed() = 0;
	virtual void ResetContentWidget() {}
};
