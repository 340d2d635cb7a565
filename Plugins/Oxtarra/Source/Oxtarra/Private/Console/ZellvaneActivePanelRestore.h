#pragma once

#include "SZellvaneBrowser.h"

// A panel built off screen takes over the live-panel pointer while it exists; console commands must keep
// reaching the docked panel afterwards, so the pointer held before is put back when this goes out of scope.
struct FActivePanelRestore
{
	TWeakPtr<SZellvaneBrowser> Previous = ZellvaneActiveBrowser;
	~FActivePanelRestore() { ZellvaneActiveBrowser = Previous; }
};
