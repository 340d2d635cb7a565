#include "SlateTestHelpers.h"
#include "TestWindow.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/WindowedHostTesting.h"
#include "StandIn/SlateWindowedHost.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/FrameLoop.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	// A virtual X server of the test's own; Xvfb picks a free display itself and reports its number, so
	// test programs that run at once never race for one. Stopped when the test ends.
	class FXvfb
	{
	public:
		bool Start(FString& OutReason)
		{
			int Fds[2];
			if (pipe(Fds) != 0)
			{
				OutReason = TEXT("no pipe for Xvfb's display number");
				return false;
			}
			Pid = fork();
			if (Pid == 0)
			{
				close(Fds[0]);
				const std::string Fd = std::to_string(Fds[1]);
				execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", (char*)nullptr);
				_exit(127);
			}
			close(Fds[1]);
			std::string Number;
			char Byte = 0;
			while (Pid > 0 && read(Fds[0], &Byte, 1) == 1 && Byte != '\n')
			{
				Number += Byte;
			}
			close(Fds[0]);
			if (Pid <= 0 || Number.empty())
			{
				Stop();
				OutReason = TEXT("Xvfb did not start (is it installed?)");
				return false;
			}
			DisplayName = ":" + Number;
			setenv("DISPLAY", DisplayName.c_str(), 1);
			return true;
		}
		void Stop()
		{
			if (Pid > 0)
			{
				kill(Pid, SIGTERM);
				waitpid(Pid, nullptr, 0);
				Pid = -1;
			}
		}
		~FXvfb() { Stop(); }

	private:
		pid_t Pid = -1;
		std::string DisplayName;
	};
}

TEST(SlateWindowedHost, ShowsTheTestWindowInAnSdlWindowAndFeedsItsInputBack)
{
	FXvfb Xvfb;
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	FSlateTestDriver Driver;
	SlateTest::FTestWindow Test = SlateTest::MakeTestWindow();
	FString Error;
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Test.Window, Error)) << TCHAR_TO_UTF8(*Error);
	UE::StandIn::RunFrame(0.016f);
	UE::StandIn::RunFrame(0.016f);

	TArray<FColor> Pixels;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(UE::StandIn::Slate::Testing::ReadHostWindowPixels(Pixels, Width, Height));
	EXPECT_EQ(Width, 420);
	EXPECT_EQ(Height, 292);
	int32 Distinct = 0;
	for (const FColor& Pixel : Pixels)
	{
		Distinct += Pixel != Pixels[0] ? 1 : 0;
	}
	EXPECT_GT(Distinct, 5000) << "the painted window is presented";

	// A click through SDL reaches the button; typing through SDL reaches the focused text box.
	const FGeometry ButtonGeometry = Test.Button->GetCachedGeometry();
	const FVector2D ButtonCenter = ButtonGeometry.GetAbsolutePosition() + ButtonGeometry.GetAbsoluteSize() * 0.5;
	ASSERT_TRUE(UE::StandIn::Slate::Testing::PushHostMouseClick((int32)ButtonCenter.X, (int32)ButtonCenter.Y));
	UE::StandIn::RunFrame(0.016f);
	EXPECT_EQ(*Test.Clicks, 1);
	const FGeometry BoxGeometry = Test.TextBox->GetCachedGeometry();
	const FVector2D BoxCenter = BoxGeometry.GetAbsolutePosition() + BoxGeometry.GetAbsoluteSize() * 0.5;
	UE::StandIn::Slate::Testing::PushHostMouseClick((int32)BoxCenter.X, (int32)BoxCenter.Y);
	UE::StandIn::Slate::Testing::PushHostText(TEXT("素材"));
	UE::StandIn::RunFrame(0.016f);
	EXPECT_EQ(Test.TextBox->GetText().ToString(), TEXT("素材"));
	EXPECT_FALSE(UE::StandIn::Slate::IsHostWindowCloseRequested());
	UE::StandIn::Slate::CloseHostWindow();
	EXPECT_FALSE(UE::StandIn::Slate::IsHostWindowOpen());
}
