#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"

// The library panel. Only its shared helpers exist so far; the widget itself is built with the panel.
class OXTARRA_API SZellvaneBrowser : public SCompoundWidget
{
public:
	// The settings' default category, or "未分类" when that is empty.
	static FString GetDefaultCategoryName();
};
