#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SZellvaneBrowser;

// What the editor's panel tab holds: exactly one docked-layout panel.
class OXTARRA_API SZellvaneBrowserNext : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZellvaneBrowserNext) {}
	SLATE_END_ARGS()

	~SZellvaneBrowserNext() override;

	void Construct(const FArguments& InArgs);

	TSharedPtr<SZellvaneBrowser> Browser;
};
