#pragma once

#include "OxtarraTestEnvironment.h"
#include "SZellvaneBrowser.h"

#include "Testing/FramePump.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/SWindow.h"

// A panel in a window of its own, with a fresh library under the test's folders. Tests reach the panel's
// members directly and its regions by their tags ("Zellvane.DrawerColumn", "Zellvane.MainColumn",
// "Zellvane.TileArea", "Zellvane.DetailsColumn", "Zellvane.ExternalArea", "Zellvane.StatusBar").
class FZellvanePanelTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"),
			*LibraryDir));
		RestartPluginIfStartedBefore();
		Driver = MakeUnique<FSlateTestDriver>();
	}

	void TearDown() override
	{
		Window.Reset();
		Panel.Reset();
		Driver.Reset();
		FOxtarraTestEnvironment::TearDown();
	}

	TSharedRef<SZellvaneBrowser> OpenPanel(bool bNextLayout, const FVector2D& Size = FVector2D(1200.0, 700.0))
	{
		Panel = SNew(SZellvaneBrowser).bNextLayout(bNextLayout);
		Window = Driver->OpenWindow(Panel.ToSharedRef(), Size, FText::FromString(TEXT("Zellvane")));
		Driver->Frame(2);
		return Panel.ToSharedRef();
	}

	// A region's size on screen after the last frame.
	FVector2D RegionSize(const TCHAR* Tag) const
	{
		const TSharedPtr<SWidget> Widget = Driver->FindByTag(FName(Tag));
		return Widget.IsValid() ? Widget->GetCachedGeometry().GetLocalSize() : FVector2D(-1.0, -1.0);
	}

	bool IsRegionShown(const TCHAR* Tag) const
	{
		const TSharedPtr<SWidget> Widget = Driver->FindByTag(FName(Tag));
		return Widget.IsValid() && Widget->GetVisibility().IsVisible();
	}

	static FZellvaneEntryPtr MakeEntry(const FString& Name, const FString& Id)
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		Entry->DisplayName = Name;
		Entry->Id = Id;
		return Entry;
	}

	TUniquePtr<FSlateTestDriver> Driver;
	TSharedPtr<SZellvaneBrowser> Panel;
	TSharedPtr<SWindow> Window;
};
