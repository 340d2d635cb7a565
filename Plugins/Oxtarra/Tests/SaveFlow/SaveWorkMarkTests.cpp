#include "SaveFlow/SaveFlowTestProject.h"
#include "ZellvaneLibraryLock.h"

#include "HAL/PlatformFileManager.h"
#include "Testing/TestClock.h"

#include <atomic>
#include <thread>

namespace
{
	// A layer over this editor's own writes: a rewrite in place of one file (the mark of its saves, rewritten on the
	// game thread as a save names itself in it) goes through the handle OnMarkRewrite gives, and every file copy of
	// the saves' workers beyond the number let through waits.
	class FMarkRewriteLayer : public FFaultInjectingPlatformFile
	{
	public:
		explicit FMarkRewriteLayer(const FString& InMark) : Mark(InMark) {}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			IFileHandle* Handle = FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
			// A rewrite in place opens the file to append to it; the mark's first writing makes it anew.
			return Handle && bAppend && FPaths::IsSamePath(Filename, Mark) ? OnMarkRewrite(Handle) : Handle;
		}

		bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags) override
		{
			const int32 Number = ++CopiesBegun;
			while (Number > CopiesLetThrough.load())
			{
				FPlatformProcess::Sleep(0.001f);
			}
			return FFaultInjectingPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
		}

		const FString Mark;
		std::atomic<int32> CopiesBegun{0};
		std::atomic<int32> CopiesLetThrough{0};

	protected:
		// The handle of a rewrite of the mark: Handle itself, or one that wraps it (and owns it).
		virtual IFileHandle* OnMarkRewrite(IFileHandle* Handle) = 0;

		// Passes every call to the handle it wraps.
		class FForwardingHandle : public IFileHandle
		{
		public:
			explicit FForwardingHandle(IFileHandle* InInner) : Inner(InInner) {}

			int64 Tell() override { return Inner->Tell(); }
			bool Seek(int64 NewPosition) override { return Inner->Seek(NewPosition); }
			bool SeekFromEnd(int64 NewPositionRelativeToEnd) override { return Inner->SeekFromEnd(NewPositionRelativeToEnd); }
			bool Read(uint8* Destination, int64 BytesToRead) override { return Inner->Read(Destination, BytesToRead); }
			bool Write(const uint8* Source, int64 BytesToWrite) override { return Inner->Write(Source, BytesToWrite); }
			bool Flush(const bool bFullFlush) override { return Inner->Flush(bFullFlush); }
			bool Truncate(int64 NewSize) override { return Inner->Truncate(NewSize); }
			int64 Size() override { return Inner->Size(); }

		protected:
			TUniquePtr<IFileHandle> Inner;
		};
	};

	// Holds the flush of the next rewrite of the mark until the test lets it go.
	class FOwnMarkRewriteHeld : public FMarkRewriteLayer
	{
	public:
		using FMarkRewriteLayer::FMarkRewriteLayer;

		std::atomic<bool> bHoldNextFlush{false};
		std::atomic<bool> bFlushHeld{false};
		std::atomic<bool> bFlushGo{false};

	protected:
		IFileHandle* OnMarkRewrite(IFileHandle* Handle) override
		{
			return bHoldNextFlush.exchange(false) ? new FHeldFlush(Handle, *this) : Handle;
		}

	private:
		// The bytes are written; the flush that ends the write waits until the test lets it go.
		class FHeldFlush final : public FForwardingHandle
		{
		public:
			FHeldFlush(IFileHandle* InInner, FOwnMarkRewriteHeld& InLayer) : FForwardingHandle(InInner), Layer(InLayer) {}

			bool Flush(const bool bFullFlush) override
			{
				Layer.bFlushHeld = true;
				while (!Layer.bFlushGo.load())
				{
					FPlatformProcess::Sleep(0.001f);
				}
				return Inner->Flush(bFullFlush);
			}

		private:
			FOwnMarkRewriteHeld& Layer;
		};
	};

	// Waits, on a thread of the test's own, for Condition (every step it waits for comes within moments).
	bool WaitOnTestThread(TFunctionRef<bool()> Condition)
	{
		for (int32 Poll = 0; Poll < 120000; ++Poll)
		{
			if (Condition())
			{
				return true;
			}
			FPlatformProcess::Sleep(0.001f);
		}
		return false;
	}
}

class SaveWorkMark : public FSaveFlowProject
{
};

// One unattended editor saves twice back to back: the second save names itself in the mark of this editor's saves
// by rewriting it in place, on the game thread, while the first save's worker looks at the mark before the file it
// writes next. That look, made as the new text stood in the file but before the rewrite was over, once took the
// editor's own text for another editor's: the mark counted as broken for good, both saves stopped ("is no longer this
// editor's"), and the mark was left behind once they ended. Nothing this editor does makes it lose its own mark.
TEST_F(SaveWorkMark, SavesBackToBackNeverTakeTheirOwnMarkRewriteForABreak)
{
	FTestClock::Freeze();
	MakeMeshWithMaterial(TEXT("SM_Crate"));
	MakeMeshWithMaterial(TEXT("SM_Lamp"));
	Scan();
	const FString Mark = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	FLogCapture Log;
	int32 Saved[2] = {-1, -1};
	{
		FOwnMarkRewriteHeld Held(Mark);
		FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_Crate"))}, QuietOptions(), [&Saved](int32 Count, bool) { Saved[0] = Count; });
		ASSERT_TRUE(FTestFrames::PumpUntil([&Held]() { return Held.CopiesBegun.load() >= 1; }, FTestFrames::GenerousWaitSeconds, 0.001))
			<< "the first save copies its first file";

		// While the second save's rewrite of the mark waits for its flush, the first save's worker finishes its copy
		// and looks at the mark before it moves the file into place, and again before its next copy.
		Held.bHoldNextFlush = true;
		std::atomic<bool> bLooked{false};
		std::thread Worker([&Held, &bLooked]() {
			if (WaitOnTestThread([&Held]() { return Held.bFlushHeld.load(); }))
			{
				Held.CopiesLetThrough = 1;
				bLooked = WaitOnTestThread([&Held]() { return Held.CopiesBegun.load() >= 2; });
			}
			Held.bFlushGo = true;
		});
		FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_Lamp"))}, QuietOptions(), [&Saved](int32 Count, bool) { Saved[1] = Count; });
		Worker.join();
		EXPECT_TRUE(bLooked) << "the worker looked at the mark while the rewrite was under way";
		Held.CopiesLetThrough = 1000;
		EXPECT_TRUE(FTestFrames::PumpUntil([&Saved]() { return Saved[0] >= 0 && Saved[1] >= 0; }, FTestFrames::GenerousWaitSeconds, 0.01));
	}
	EXPECT_EQ(Saved[0], 1);
	EXPECT_EQ(Saved[1], 1);
	EXPECT_FALSE(Log.Contains(TEXT("is no longer this editor's")));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);
	EXPECT_FALSE(FPaths::FileExists(Mark)) << "the mark goes with the last save";
	FTestClock::Unfreeze();
}

namespace
{
	// A disk that fills while this editor rewrites the mark of its saves with a longer text: the write puts in a few
	// bytes past the mark's present end and fails, "no space left", and so does every write after it until the test
	// makes room. Every file copy of the saves' workers waits until the test lets it through.
	class FDiskFullAtMarkRewrite : public FMarkRewriteLayer
	{
	public:
		using FMarkRewriteLayer::FMarkRewriteLayer;

		std::atomic<bool> bArmed{false};
		std::atomic<bool> bFilled{false};

	protected:
		IFileHandle* OnMarkRewrite(IFileHandle* Handle) override { return bArmed.load() ? new FFillsTheDisk(Handle, *this) : Handle; }

	private:
		class FFillsTheDisk final : public FForwardingHandle
		{
		public:
			FFillsTheDisk(IFileHandle* InInner, FDiskFullAtMarkRewrite& InLayer) : FForwardingHandle(InInner), Layer(InLayer) {}

			bool Write(const uint8* Source, int64 BytesToWrite) override
			{
				const int64 Size = Inner->Size();
				if (BytesToWrite > Size + 3 && Layer.bArmed.exchange(false))
				{
					Layer.SetFreeSpace(Size + 3);
					Layer.bFilled = true;
				}
				return Inner->Write(Source, BytesToWrite);
			}

		private:
			FDiskFullAtMarkRewrite& Layer;
		};
	};
}

// A save names itself in the mark of this editor's saves while another save of this editor copies; the disk fills
// during that rewrite and leaves the mark part rewritten, neither its earlier text nor its new one. The editor once
// took that for another editor's break: the running save stopped, blaming an editor that does not exist, and the mark
// stayed behind once the work ended. The mark stays this editor's whatever its write left in it, the running save
// stores its entry, and the mark goes with the last save.
TEST_F(SaveWorkMark, AMarkRewriteCutShortByAFullDiskStaysThisEditorsOwn)
{
	FTestClock::Freeze();
	MakeMeshWithMaterial(TEXT("SM_Crate"));
	MakeMeshWithMaterial(TEXT("SM_Lamp"));
	Scan();
	const FString Mark = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	FLogCapture Log;
	int32 Saved[2] = {-1, -1};
	{
		FDiskFullAtMarkRewrite Disk(Mark);
		FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_Crate"))}, QuietOptions(), [&Saved](int32 Count, bool) { Saved[0] = Count; });
		ASSERT_TRUE(FTestFrames::PumpUntil([&Disk]() { return Disk.CopiesBegun.load() >= 1; }, FTestFrames::GenerousWaitSeconds, 0.001))
			<< "the first save copies its first file";
		const FString Before = ReadText(Mark);

		Disk.bArmed = true;
		FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_Lamp"))}, QuietOptions(), [&Saved](int32 Count, bool) { Saved[1] = Count; });
		ASSERT_TRUE(Disk.bFilled.load()) << "the second save rewrote the mark with a longer text";
		const FString Left = ReadText(Mark);
		EXPECT_TRUE(Left != Before && !Left.EndsWith(TEXT("\n"))) << "cut part way (a whole text ends its last line): " << TCHAR_TO_UTF8(*Left);
		Disk.SetFreeSpace(-1);

		FString Why;
		EXPECT_EQ(FZellvaneLibraryLock::CheckWorkMark(LibraryDir, Why), FZellvaneMarkRefresher::EHeldState::Kept) << TCHAR_TO_UTF8(*Why);
		Disk.CopiesLetThrough = 1000;
		EXPECT_TRUE(FTestFrames::PumpUntil([&Saved]() { return Saved[0] >= 0 && Saved[1] >= 0; }, FTestFrames::GenerousWaitSeconds, 0.01));
	}
	EXPECT_EQ(Saved[0], 1) << "the running save stores its entry";
	EXPECT_FALSE(Log.Contains(TEXT("is no longer this editor's")));
	EXPECT_FALSE(Log.Contains(TEXT("Another editor")));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().ContainsByPredicate([](const FZellvaneEntryPtr& Entry) { return Entry->DisplayName == TEXT("SM_Crate"); }));
	EXPECT_FALSE(FPaths::FileExists(Mark)) << "the mark goes with the last save";
	FTestClock::Unfreeze();
}
