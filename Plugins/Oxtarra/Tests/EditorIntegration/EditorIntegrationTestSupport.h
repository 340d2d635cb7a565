#pragma once

#include "OxtarraTestEnvironment.h"

#include "Interfaces/IPluginManager.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"

// Makes the plug-in manager know the repository's Oxtarra plug-in (as the host does), or only the plug-ins of
// the given folders, so a test decides where the style set finds its icons.
inline bool DiscoverOxtarraPlugin(const FString& ProjectFile, const TArray<FString>& PluginFolders)
{
	FString Reason;
	const bool bOk = IPluginManager::Get().DiscoverPlugins(ProjectFile, PluginFolders, Reason);
	EXPECT_TRUE(bOk) << TCHAR_TO_UTF8(*Reason);
	return bOk;
}

inline FString RepositoryPluginsDir()
{
	return FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Plugins"));
}

// PNGs kept for a person to look at after the run (build/review under the repository).
inline FString ReviewPngPath(const FString& Name)
{
	const FString Dir = FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("build"), TEXT("review"));
	IFileManager::Get().MakeDirectory(*Dir, true);
	return FPaths::Combine(Dir, Name);
}

// What the host window shows now, kept as a review PNG under the given name.
inline bool KeepHostScreenshot(const FString& Name)
{
	return UE::StandIn::Slate::Testing::SaveHostWindowPng(ReviewPngPath(Name));
}

// A panel fixture whose window the test shows through SDL on a virtual display, so clicks arrive as a person's do;
// skips without an X server. The host window closes and the held widgets go before the base fixture's teardown,
// the display after it.
template <typename TPanelTest>
class TWindowedPanelTest : public TPanelTest
{
protected:
	void SetUp() override
	{
		TPanelTest::SetUp();
		FString Reason;
		if (!Xvfb.Start(Reason, 1400, 900))
		{
			GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
		}
	}

	void TearDown() override
	{
		if (UE::StandIn::Slate::IsHostWindowOpen())
		{
			UE::StandIn::Slate::CloseHostWindow();
		}
		ReleaseHostedWidgets();
		TPanelTest::TearDown();
		Xvfb.Stop();
	}

	// Widgets of the hosted window that the test keeps, let go with the window.
	virtual void ReleaseHostedWidgets()
	{
	}

	UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
};
