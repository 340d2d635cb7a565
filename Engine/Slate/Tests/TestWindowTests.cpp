/*
 * Drives the shared test window without a display: it clicks and types through FSlateTestDriver,
 * paints to a PNG and to a pixel array, and checks that each control left ink in its own
 * rectangle. The PNG goes into a temporary directory that is removed at the end.
 */
#include "SlateTestHelpers.h"
#include "TestWindow.h"
#include "Testing/SlateTestDriver.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/SWindow.h"
#include "Widgets/Input/SEditableTextBox.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
	FString MakeTempDir()
	{
		// mkdtemp replaces the X characters in place, so it needs a writable array and not a
		// literal. On failure it returns null, which becomes an empty string for the caller to
		// check.
		char Template[] = "/tmp/slatetestXXXXXX";
		const char* Dir = mkdtemp(Template);
		return Dir ? FString(Dir) : FString();
	}
}

TEST(SlateTestWindow, PaintsHeadlessToAPngWithEveryControlVisible)
{
	FSlateTestDriver Driver;
	SlateTest::FTestWindow Test = SlateTest::MakeTestWindow();
	FSlateApplication::Get().AddWindow(Test.Window);
	Driver.Frame();
	Driver.Click(Test.TextBox);
	Driver.TypeText(TEXT("Oxtarra 素材"));
	Driver.Click(Test.CheckBox);
	Driver.Frame();

	const FString Dir = MakeTempDir();
	ASSERT_FALSE(Dir.IsEmpty());
	const FString Png = Dir / TEXT("TestWindow.png");
	ASSERT_TRUE(Driver.PaintWindowToPng(Test.Window, Png));
	std::ifstream File(TCHAR_TO_UTF8(*Png), std::ios::binary);
	char Signature[8] = {};
	File.read(Signature, 8);
	// A PNG starts with one non-text byte followed by the letters PNG, hence the offset of 1.
	EXPECT_EQ(std::string(Signature + 1, 3), "PNG");

	TArray<FColor> Pixels;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(UE::StandIn::Slate::PaintWindowToPixels(Test.Window, Pixels, Width, Height));
	EXPECT_EQ(Width, 420);
	EXPECT_EQ(Height, 260 + 32) << "client area plus the title bar";
	// Every control is inked inside its own on-screen rectangle.
	const TArray<TSharedPtr<SWidget>> Controls = {Test.TextBox, Test.Combo, Test.CheckBox, Test.Button, Test.ChineseLabel};
	for (const TSharedPtr<SWidget>& Control : Controls)
	{
		const FSlateRect Rect = Control->GetCachedGeometry().GetLayoutBoundingRect();
		const FVector2D Origin = Test.Window->GetPositionInScreen();
		int32 Distinct = 0;
		// Cached geometry is in screen coordinates, so the window's origin is subtracted: a left
		// edge at 112 in a window at 100 is column 12. The control's top left pixel serves as its
		// background.
		const FColor Background = Pixels[(int32)(Rect.Top - Origin.Y) * Width + (int32)(Rect.Left - Origin.X)];
		for (int32 Y = (int32)(Rect.Top - Origin.Y); Y < (int32)(Rect.Bottom - Origin.Y); ++Y)
		{
			for (int32 X = (int32)(Rect.Left - Origin.X); X < (int32)(Rect.Right - Origin.X); ++X)
			{
				Distinct += Pixels[Y * Width + X] != Background ? 1 : 0;
			}
		}
		EXPECT_GT(Distinct, 30) << TCHAR_TO_UTF8(*Control->ToString());
	}
	EXPECT_EQ(Test.TextBox->GetText().ToString(), TEXT("Oxtarra 素材"));
	// For a look by eye: OXTARRA_KEEP_PNG=<path> keeps a copy of the picture.
	if (const char* Keep = std::getenv("OXTARRA_KEEP_PNG"))
	{
		Driver.PaintWindowToPng(Test.Window, UTF8_TO_TCHAR(Keep));
	}
	// The file goes first, because rmdir removes only empty directories.
	unlink(TCHAR_TO_UTF8(*Png));
	rmdir(TCHAR_TO_UTF8(*Dir));
}
