#pragma once

#include "CoreMinimal.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace EditorTest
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
