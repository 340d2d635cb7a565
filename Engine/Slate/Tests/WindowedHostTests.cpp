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
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
	// A virtual X server of the test's own, on a free display number; stopped when the test ends.
	class FXvfb
	{
	public:
		bool Start(FString& OutReason)
		{
			for (int32 Display = 91; Display < 120; ++Display)
			{
				const std::string Socket = "/tmp/.X11-unix/X" + std::to_string(Display);
				const std::string Lock = "/tmp/.X" + std::to_string(Display) + "-lock";
				struct stat Info;
				if (stat(Socket.c_str(), &Info) == 0 || stat(Lock.c_str(), &Info) == 0)
				{
					continue;
				}
				Pid = fork();
				if (Pid == 0)
				{
					const std::string Name = ":" + std::to_string(Display);
					execlp("Xvfb", "Xvfb", Name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", (char*)nullptr);
					_exit(127);
				}
				for (int32 Wait = 0; Wait < 100; ++Wait)
				{
					if (stat(Socket.c_str(), &Info) == 0)
					{
						DisplayName = ":" + std::to_string(Display);
						setenv("DISPLAY", DisplayName.c_str(), 1);
						return true;
					}
					int Status = 0;
					if (waitpid(Pid, &Status, WNOHANG) == Pid)
					{
						Pid = -1;
						break;
					}
					std::this_thread::sleep_for(std::chrono::milliseconds(50));
				}
				Stop();
				OutReason = TEXT("Xvfb did not start (is it installed?)");
				return false;
			}
			OutReason = TEXT("no free X display number");
			return false;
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
