/*
 * Stores callbacks that add to a menu and runs those whose hook and position both match.
 * AddMenuExtension fills the array, Apply walks it in the order of adding for one hook and
 * position, and Combine joins the arrays of several extenders.
 */
#pragma once

#include "CoreMinimal.h"

class FMenuBuilder;
class FUICommandList;

namespace EExtensionHook
{
	enum Position : uint8
	{
		Before,
		After,
		First
	};
}

DECLARE_DELEGATE_OneParam(FMenuExtensionDelegate, FMenuBuilder&)

// Additions to a menu at named hooks (sections or entries), applied as the menu is built.
class FExtender : public TSharedFromThis<FExtender>
{
public:
	struct FMenuExtension
	{
		FName Hook;
		EExtensionHook::Position Position;
		FMenuExtensionDelegate Delegate;
	};

	TSharedRef<const FExtender> AddMenuExtension(FName ExtensionHook, EExtensionHook::Position HookPosition, const TSharedPtr<FUICommandList>& CommandList,
		const FMenuExtensionDelegate& MenuExtensionDelegate)
	{
		MenuExtensions.Add(FMenuExtension{ExtensionHook, HookPosition, MenuExtensionDelegate});
		// AsShared needs this extender to be owned by a shared pointer already.
		return AsShared();
	}
	void Apply(FName ExtensionHook, EExtensionHook::Position HookPosition, FMenuBuilder& MenuBuilder) const
	{
		for (const FMenuExtension& Extension : MenuExtensions)
		{
			if (Extension.Hook == ExtensionHook && Extension.Position == HookPosition)
			{
				Extension.Delegate.ExecuteIfBound(MenuBuilder);
			}
		}
	}
	static TSharedPtr<FExtender> Combine(const TArray<TSharedPtr<FExtender>>& Extenders)
	{
		// The sources stay unchanged; null entries are skipped, and an empty array gives a valid
		// extender without extensions.
		TSharedRef<FExtender> Combined = MakeShared<FExtender>();
		for (const TSharedPtr<FExtender>& Extender : Extenders)
		{
			if (Extender.IsValid())
			{
				Combined->MenuExtensions.Append(Extender->MenuExtensions);
			}
		}
		return Combined;
	}

private:
	TArray<FMenuExtension> MenuExtensions;
};
