#pragma once

#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

// A change the user asks for in a library that cannot be written (a delete, notes saved with the button) is told so
// before anything is asked or tried, once and in the words a save there uses: every step after it would only fail
// with a reason about its own files.
namespace ZellvaneReadOnlyNotice
{
	// True (and told) when the active library is read-only.
	inline bool TellIfReadOnly()
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.EnsureLibraryLayout();
		if (Manager.IsLibraryWritable())
		{
			return false;
		}
		ZellvaneNotify::Warning(FText::Format(NSLOCTEXT("ZellvaneSubsystem", "LibraryReadOnlyFmt", "这个Oxtarra是只读的（{0}）—— 请在面板里切换到别的库，或修复目录权限。"),
									FText::FromString(Manager.GetLibraryReadOnlyReason())),
			9.0f);
		return true;
	}
}
