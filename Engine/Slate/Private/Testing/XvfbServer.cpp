/*
 * Runs an Xvfb process for tests: Start forks it, waits on a pipe until it reports its display
 * number and puts that into DISPLAY, while Stop ends the process whose Pid Start stored.
 */
#include "Testing/XvfbServer.h"

#include "StandIn/SlateWindowedHost.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace UE::StandIn::Slate::Testing
{
	bool FXvfbServer::Start(FString& OutReason, int32 Width, int32 Height)
	{
		int Fds[2];
		if (pipe(Fds) != 0)
		{
			OutReason = TEXT("no pipe for Xvfb's display number");
			return false;
		}
		const std::string Screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
		Pid = fork();
		if (Pid == 0)
		{
			close(Fds[0]);
			const std::string Fd = std::to_string(Fds[1]);
			execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", Screen.c_str(), "-nolisten", "tcp", (char*)nullptr);
			_exit(127);
		}
		// The parent has to drop its write end, or the read below would never see end of file when
		// the child exits without reporting a number.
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
		setenv("DISPLAY", (":" + Number).c_str(), 1);
		return true;
	}

	void FXvfbServer::Stop()
	{
		if (Pid > 0)
		{
			// A connection left open to a server that is gone ends the process at its next use.
			DisconnectHostDisplay();
			kill(Pid, SIGTERM);
			waitpid(Pid, nullptr, 0);
			Pid = -1;
		}
	}
}
