/*
 * Exercises the file manager and the platform file beneath it on a real folder: archives, handles,
 * times, read-only rules, listings, links, mapped files and the Windows calls on the same files.
 * The fixture gives a test its folder, path building and whole-file text helpers.
 * FFaultInjectingPlatformFile is the second subject: constructing one puts it on top of the chain
 * of platform files, where it can count, fail, cut or hold calls or end the process, until its
 * destructor takes it off. Where a layer is declared therefore decides which calls it sees.
 */
#include "Async/StandInThreadPool.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Templates/UniquePtr.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"

#include "FileTestFolder.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>
#include <atomic>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
	class FileManagerTest : public testing::Test
	{
	protected:
		void SetUp() override { ASSERT_TRUE(Folder.IsValid()); }

		FString P(const TCHAR* Relative) const { return Folder / Relative; }

		// Returns true only if the writer opened and Close reported no error, so a failed write or
		// flush comes out here as false and not at the Serialize call. The cast is needed because
		// Serialize takes a non-const pointer for both directions, reading and writing.
		bool WriteText(const FString& Path, const char* Text)
		{
			TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Path));
			if (!Writer)
			{
				return false;
			}
			Writer->Serialize((void*)Text, (int64)std::strlen(Text));
			return Writer->Close();
		}

		// Bracketed markers stand for a file that would not open and for a read that failed, so a
		// test can compare the state of a name with a single string. A folder gives the missing
		// marker as well.
		std::string ReadText(const FString& Path)
		{
			TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path));
			if (!Reader)
			{
				return "<missing>";
			}
			std::string Text((size_t)Reader->TotalSize(), '\0');
			Reader->Serialize(Text.data(), (int64)Text.size());
			return Reader->IsError() ? "<error>" : Text;
		}

		FFileTestFolder Folder;
		// The manager is one object for the whole process. This reference keeps working while
		// layers come and go below it, and calls through it meet a layer that was put on later.
		IFileManager& FM = IFileManager::Get();
	};
}

TEST_F(FileManagerTest, WritersAndReadersSeekTellAndKnowTheirSize)
{
	const FString File = P(TEXT("sub/dir/data.bin"));
	{
		TUniquePtr<FArchive> Writer(FM.CreateFileWriter(*File));
		ASSERT_TRUE(Writer) << "the writer makes the file's folder";
		int32 A = 1, B = 2, C = 3;
		*Writer << A << B;
		EXPECT_EQ(Writer->Tell(), 8);
		// Going back to 0 overwrites the first of two 4-byte integers, so the file holds 3, 2 and
		// its size stays at 8; a seek does not cut the file.
		Writer->Seek(0);
		*Writer << C;
		Writer->Flush();
		EXPECT_EQ(Writer->TotalSize(), 8);
		EXPECT_TRUE(Writer->Close());
	}
	EXPECT_EQ(FM.FileSize(*File), 8);
	{
		// Appending starts at the old end, 8, and the new integer makes 12 bytes. There is no
		// Close here: the archive is written out when the pointer lets go of it at the end of the
		// block.
		TUniquePtr<FArchive> Appender(FM.CreateFileWriter(*File, FILEWRITE_Append));
		ASSERT_TRUE(Appender);
		EXPECT_EQ(Appender->Tell(), 8);
		int32 D = 4;
		*Appender << D;
	}
	TUniquePtr<FArchive> Reader(FM.CreateFileReader(*File));
	ASSERT_TRUE(Reader);
	EXPECT_EQ(Reader->TotalSize(), 12);
	int32 Values[3] = {};
	Reader->Seek(4);
	*Reader << Values[1];
	Reader->Seek(0);
	*Reader << Values[0];
	Reader->Seek(8);
	*Reader << Values[2];
	EXPECT_EQ(Values[0], 3);
	EXPECT_EQ(Values[1], 2);
	EXPECT_EQ(Values[2], 4);
	EXPECT_TRUE(Reader->AtEnd());
	// Starts at 7 to show that a read past the end sets the value to zero and does not leave it
	// alone. The error stays with the archive, so Close reports failure too.
	int32 Past = 7;
	*Reader << Past;
	EXPECT_TRUE(Reader->IsError());
	EXPECT_EQ(Past, 0);
	EXPECT_FALSE(Reader->Close());
}

TEST_F(FileManagerTest, LargeWritesAndReadsCrossBufferBoundaries)
{
	TArray<uint8> Bytes;
	for (int32 Index = 0; Index < 300000; ++Index)
	{
		Bytes.Add((uint8)(Index * 7));
	}
	const FString File = P(TEXT("big.bin"));
	{
		TUniquePtr<FArchive> Writer(FM.CreateFileWriter(*File));
		ASSERT_TRUE(Writer);
		// The writes are 100, 200000 and 99900 bytes: a small one, a large one that follows it
		// directly, and the rest. The bytes must land in this order however the writer buffers
		// them.
		Writer->Serialize(Bytes.GetData(), 100);
		Writer->Serialize(Bytes.GetData() + 100, 200000);
		Writer->Serialize(Bytes.GetData() + 200100, Bytes.Num() - 200100);
	}
	TUniquePtr<FArchive> Reader(FM.CreateFileReader(*File));
	ASSERT_TRUE(Reader);
	TArray<uint8> Loaded;
	Loaded.SetNumZeroed(Bytes.Num());
	// Reads the last 176544 bytes before the first 123456, so the reader has to go back after
	// reaching the end.
	Reader->Seek(123456);
	Reader->Serialize(Loaded.GetData() + 123456, Bytes.Num() - 123456);
	Reader->Seek(0);
	Reader->Serialize(Loaded.GetData(), 123456);
	EXPECT_FALSE(Reader->IsError());
	EXPECT_TRUE(Loaded == Bytes);
}

TEST_F(FileManagerTest, ReadHandlesKeepTheSizeOfTheOpenAndTheirOwnPosition)
{
	const FString File = P(TEXT("grows.txt"));
	ASSERT_TRUE(WriteText(File, "0123456789"));
	IPlatformFile& Platform = FPlatformFileManager::Get().GetPlatformFile();
	TUniquePtr<IFileHandle> Handle(Platform.OpenRead(*File));
	ASSERT_TRUE(Handle);
	TUniquePtr<FArchive> Reader(FM.CreateFileReader(*File));
	ASSERT_TRUE(Reader);
	TUniquePtr<FArchive> Appender(FM.CreateFileWriter(*File, FILEWRITE_Append));
	ASSERT_TRUE(Appender);
	Appender->Serialize((void*)"abc", 3);
	ASSERT_TRUE(Appender->Close());
	EXPECT_EQ(FM.FileSize(*File), 13);
	EXPECT_EQ(Handle->Size(), 10) << "a read handle's size is the file's when it was opened";
	EXPECT_EQ(Reader->TotalSize(), 10);

	uint8 Bytes[4] = {};
	// Counted from the size at the open, 10, so -3 leads to 7 although the file now has 13 bytes.
	// The second read goes on into the appended bytes, as the size kept by the handle limits seeks
	// from the end but not reads.
	EXPECT_TRUE(Handle->SeekFromEnd(-3));
	EXPECT_EQ(Handle->Tell(), 7);
	EXPECT_TRUE(Handle->Read(Bytes, 3));
	EXPECT_EQ(std::string((const char*)Bytes, 3), "789");
	EXPECT_EQ(Handle->Tell(), 10);
	EXPECT_TRUE(Handle->Read(Bytes, 3)) << "bytes written after the open are there to read";
	EXPECT_EQ(std::string((const char*)Bytes, 3), "abc");
	EXPECT_FALSE(Handle->Read(Bytes, 1)) << "nothing left";
	EXPECT_TRUE(Handle->Seek(2));
	EXPECT_TRUE(Handle->Read(Bytes, 2));
	EXPECT_EQ(std::string((const char*)Bytes, 2), "23");
	// One before the start, one past the end and eleven back from an end of 10 are all refused.
	// The position stays at 4, where the two bytes read from 2 left it.
	EXPECT_FALSE(Handle->Seek(-1));
	EXPECT_FALSE(Handle->SeekFromEnd(1));
	EXPECT_FALSE(Handle->SeekFromEnd(-11));
	EXPECT_EQ(Handle->Tell(), 4) << "a refused seek keeps the position";
	EXPECT_FALSE(Handle->Write((const uint8*)"x", 1)) << "a read handle does not write";
	EXPECT_FALSE(Handle->Truncate(0));
	Handle.Reset();
	EXPECT_EQ(ReadText(File), "0123456789abc");
}

TEST_F(FileManagerTest, ReaderGivesTheSameBytesInSmallAndWholeReads)
{
	TArray<uint8> Bytes;
	for (int32 Index = 0; Index < 200000; ++Index)
	{
		// Index * 13 alone repeats every 256 bytes, so data shifted by a multiple of 256 would
		// still compare equal. Adding Index / 256 makes neighbouring blocks differ.
		Bytes.Add((uint8)(Index * 13 + Index / 256));
	}
	const FString File = P(TEXT("mixed.bin"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *File));
	// Each plan is a list of read lengths from the start; a small read is served from the buffer, one that
	// covers what the buffer would hold goes straight to the caller, and the two follow each other.
	const TArray<TArray<int32>> Plans = {{200000}, {1, 199999}, {70000, 3, 129997}, {65536, 65536, 65536, 3392}, {100, 65436, 7, 134457}};
	// Every plan adds up to 200000, for example 100 + 65436 + 7 + 134457, so the whole array can
	// be compared at the end. The tail is then read from a reader that has already reached the end
	// of the file.
	for (const TArray<int32>& Plan : Plans)
	{
		TUniquePtr<FArchive> Reader(FM.CreateFileReader(*File));
		ASSERT_TRUE(Reader);
		TArray<uint8> Loaded;
		Loaded.SetNumZeroed(Bytes.Num());
		int64 Offset = 0;
		for (int32 Length : Plan)
		{
			Reader->Serialize(Loaded.GetData() + Offset, Length);
			Offset += Length;
			EXPECT_EQ(Reader->Tell(), Offset);
		}
		EXPECT_FALSE(Reader->IsError());
		EXPECT_TRUE(Loaded == Bytes) << "plan of " << Plan.Num() << " reads starting with " << Plan[0];
		Reader->Seek(199990);
		uint8 Tail[10] = {};
		Reader->Serialize(Tail, 10);
		EXPECT_EQ(std::memcmp(Tail, Bytes.GetData() + 199990, 10), 0);
		Reader->Serialize(Tail, 1);
		EXPECT_TRUE(Reader->IsError()) << "past the end";
	}
	TArray<uint8> Whole;
	EXPECT_TRUE(FFileHelper::LoadFileToArray(Whole, *File));
	EXPECT_TRUE(Whole == Bytes);
}

TEST_F(FileManagerTest, MissingFilesHaveNoSizeNoTimeAndNoReader)
{
	const FString Missing = P(TEXT("missing.txt"));
	EXPECT_EQ(FM.FileSize(*Missing), -1);
	EXPECT_EQ(FM.GetTimeStamp(*Missing), FDateTime::MinValue());
	EXPECT_FALSE(FM.GetStatData(*Missing).bIsValid);
	EXPECT_EQ(FM.CreateFileReader(*Missing), nullptr);
	EXPECT_FALSE(FM.FileExists(*Missing));
	// The second argument is left out here, so the file is not required and the result is true.
	// The next call sets it, and the same missing file is a failure.
	EXPECT_TRUE(FM.Delete(*Missing)) << "nothing to delete is fine unless the file is required";
	EXPECT_FALSE(FM.Delete(*Missing, true, false, true));
	EXPECT_EQ(FM.FileSize(*Folder.Path()), -1) << "a folder has no file size";
	EXPECT_TRUE(FPaths::DirectoryExists(Folder.Path()));
	EXPECT_FALSE(FPaths::FileExists(Folder.Path()));
}

TEST_F(FileManagerTest, FileAndFolderTimesAreSetAndReadBackInUtc)
{
	const FString File = P(TEXT("t.txt"));
	ASSERT_TRUE(WriteText(File, "x"));
	const FDateTime Now = FDateTime::UtcNow();
	const FDateTime Written = FM.GetTimeStamp(*File);
	// A window of five seconds either way absorbs small differences between the clocks of file
	// system and process, yet a time given in local hours would fall outside it wherever local
	// time is not UTC.
	EXPECT_LT((Written - Now).GetTotalSeconds(), 5.0) << "times are UTC, like UtcNow";
	EXPECT_GT((Written - Now).GetTotalSeconds(), -5.0);

	// Whole seconds, so that the stamp can be compared exactly whatever finer part the file system
	// keeps.
	const FDateTime Stamp(2021, 3, 4, 5, 6, 7);
	EXPECT_TRUE(FM.SetTimeStamp(*File, Stamp));
	EXPECT_EQ(FM.GetTimeStamp(*File), Stamp);
	EXPECT_EQ(FM.GetStatData(*File).ModificationTime, Stamp);

	const FString Sub = P(TEXT("sub"));
	ASSERT_TRUE(FM.MakeDirectory(*Sub));
	const FDateTime FolderStamp(1999, 12, 31, 23, 59, 58);
	EXPECT_TRUE(FM.SetTimeStamp(*Sub, FolderStamp));
	EXPECT_EQ(FM.GetTimeStamp(*Sub), FolderStamp);
	EXPECT_FALSE(FM.SetTimeStamp(*P(TEXT("nope")), Stamp));
}

TEST_F(FileManagerTest, ReadOnlyFilesRefuseMovesCopiesAndDeletesUnlessAsked)
{
	const FString Source = P(TEXT("source.txt"));
	const FString Target = P(TEXT("target.txt"));
	struct FCase
	{
		const char* Name;
		bool bEvenIfReadOnly;
		bool bExpected;
	};
	const FCase Cases[] = {{"refused", false, false}, {"allowed", true, true}};
	for (const FCase& Case : Cases)
	{
		ASSERT_TRUE(WriteText(Source, "new"));
		// The refused round leaves the target read-only, so in the next round it has to be deleted
		// with the read-only override, or the write after it would fail.
		FM.Delete(*Target, false, true);
		ASSERT_TRUE(WriteText(Target, "old"));
		ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Target, true));
		ASSERT_TRUE(FM.IsReadOnly(*Target));

		// Destination comes first, then source, in both Copy and Move. The third argument allows
		// replacing, so the read-only flag is the only reason left for a refusal.
		EXPECT_EQ(FM.Copy(*Target, *Source, true, Case.bEvenIfReadOnly) == COPY_OK, Case.bExpected) << Case.Name;
		EXPECT_EQ(ReadText(Target), Case.bExpected ? "new" : "old") << Case.Name;

		// The flag is set again before the move and before the delete, since an allowed copy or
		// move puts new contents at the name and each check needs a read-only target to start
		// from.
		ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Target, true));
		EXPECT_EQ(FM.Move(*Target, *Source, true, Case.bEvenIfReadOnly), Case.bExpected) << Case.Name;
		EXPECT_EQ(FM.FileExists(*Source), !Case.bExpected) << Case.Name << ": the source stays when the move is refused";

		ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Target, true));
		EXPECT_EQ(FM.Delete(*Target, false, Case.bEvenIfReadOnly, true), Case.bExpected) << Case.Name;
		EXPECT_EQ(FM.FileExists(*Target), !Case.bExpected) << Case.Name;
	}
	ASSERT_TRUE(WriteText(Target, "old"));
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Target, true);
	EXPECT_EQ(FM.CreateFileWriter(*Target), nullptr);
	TUniquePtr<FArchive> Forced(FM.CreateFileWriter(*Target, FILEWRITE_EvenIfReadOnly));
	EXPECT_TRUE(Forced);
}

TEST_F(FileManagerTest, ExistingDestinationsAreKeptWithoutReplace)
{
	const FString Source = P(TEXT("a.txt"));
	const FString Target = P(TEXT("b.txt"));
	ASSERT_TRUE(WriteText(Source, "a"));
	ASSERT_TRUE(WriteText(Target, "b"));
	EXPECT_EQ(FM.Copy(*Target, *Source, false), (uint32)COPY_Fail);
	EXPECT_FALSE(FM.Move(*Target, *Source, false, false, false, true));
	EXPECT_EQ(ReadText(Target), "b");
	EXPECT_EQ(FM.CreateFileWriter(*Target, FILEWRITE_NoReplaceExisting), nullptr);
	EXPECT_EQ(FM.Copy(*Source, *Source), (uint32)COPY_Fail) << "a copy onto itself would empty the file";
	EXPECT_EQ(ReadText(Source), "a");

	EXPECT_EQ(FM.Copy(*P(TEXT("deep/er/c.txt")), *Source), (uint32)COPY_OK) << "copies make the destination's folder";
	EXPECT_TRUE(FM.Move(*P(TEXT("moved/here.txt")), *Target));
	EXPECT_EQ(ReadText(P(TEXT("moved/here.txt"))), "b");
	EXPECT_FALSE(FM.FileExists(*Target));
}

TEST_F(FileManagerTest, CopyAttributesOnlyWhenAsked)
{
	const FString Source = P(TEXT("ro.txt"));
	ASSERT_TRUE(WriteText(Source, "r"));
	const FDateTime Stamp(2020, 1, 2, 3, 4, 5);
	FM.SetTimeStamp(*Source, Stamp);
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Source, true);

	ASSERT_EQ(FM.Copy(*P(TEXT("plain.txt")), *Source), (uint32)COPY_OK);
	EXPECT_FALSE(FM.IsReadOnly(*P(TEXT("plain.txt"))));
	// A copy without attributes gets the time at which it was made, which cannot be the stamp from
	// 2020. The fifth argument of the next copy asks for both the time and the read-only flag to
	// be carried over.
	EXPECT_NE(FM.GetTimeStamp(*P(TEXT("plain.txt"))), Stamp);

	ASSERT_EQ(FM.Copy(*P(TEXT("attr.txt")), *Source, true, false, true), (uint32)COPY_OK);
	EXPECT_TRUE(FM.IsReadOnly(*P(TEXT("attr.txt"))));
	EXPECT_EQ(FM.GetTimeStamp(*P(TEXT("attr.txt"))), Stamp);
}

TEST_F(FileManagerTest, CopyWithProgressReportsAndCanBeCancelled)
{
	// Refuses to go on at the first report. LastFraction starts at -1, which is no fraction, so
	// the 1.0 checked below proves that Poll was called. Even a cancel at the full fraction has to
	// remove the target.
	struct FCancelAtOnce : FCopyProgress
	{
		bool Poll(float Fraction) override
		{
			LastFraction = Fraction;
			return false;
		}
		float LastFraction = -1.0f;
	};
	ASSERT_TRUE(WriteText(P(TEXT("s.txt")), "some bytes"));
	FCancelAtOnce Progress;
	EXPECT_EQ(FM.Copy(*P(TEXT("d.txt")), *P(TEXT("s.txt")), true, false, false, &Progress), (uint32)COPY_Canceled);
	EXPECT_FLOAT_EQ(Progress.LastFraction, 1.0f);
	EXPECT_FALSE(FM.FileExists(*P(TEXT("d.txt")))) << "a cancelled copy leaves nothing behind";
}

TEST_F(FileManagerTest, ReadOnlyFolderRefusesNewEntriesEvenForTheSuperuser)
{
	const FString Locked = P(TEXT("locked"));
	ASSERT_TRUE(FM.MakeDirectory(*Locked));
	ASSERT_TRUE(WriteText(Locked / TEXT("inside.txt"), "in"));
	ASSERT_TRUE(WriteText(P(TEXT("outside.txt")), "out"));
	IPlatformFile& PF = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(PF.SetReadOnly(*Locked, true));
	// The system lets root write into a folder whatever its mode bits say, so as root the refusals
	// below cannot come from those bits alone. The trace tells the reader of a failure which
	// situation applied.
	SCOPED_TRACE(geteuid() == 0 ? "running as root" : "running as a normal user");

	EXPECT_EQ(FM.CreateFileWriter(*(Locked / TEXT("new.txt"))), nullptr);
	EXPECT_NE(FM.Copy(*(Locked / TEXT("copy.txt")), *P(TEXT("outside.txt"))), (uint32)COPY_OK);
	EXPECT_FALSE(FM.Move(*(Locked / TEXT("moved.txt")), *P(TEXT("outside.txt"))));
	EXPECT_FALSE(FM.MakeDirectory(*(Locked / TEXT("sub"))));
	EXPECT_FALSE(PF.CreateHardLink(*(Locked / TEXT("link.txt")), *P(TEXT("outside.txt"))));
	// Deleting with the read-only override is refused as well: the file itself is writable, and
	// the lock is on the folder that lists it.
	EXPECT_FALSE(FM.Delete(*(Locked / TEXT("inside.txt")), false, true, true)) << "nor does it give entries up";
	EXPECT_FALSE(FM.FileExists(*(Locked / TEXT("new.txt"))));
	EXPECT_TRUE(FM.FileExists(*P(TEXT("outside.txt"))));
	EXPECT_EQ(ReadText(Locked / TEXT("inside.txt")), "in") << "existing files stay readable";

	ASSERT_TRUE(PF.SetReadOnly(*Locked, false));
	EXPECT_TRUE(WriteText(Locked / TEXT("new.txt"), "now"));
}

TEST_F(FileManagerTest, DirectoriesAreMadeAndDeletedAsTrees)
{
	const FString Deep = P(TEXT("a/b/c"));
	EXPECT_FALSE(FM.MakeDirectory(*Deep)) << "without Tree the parents must exist";
	EXPECT_TRUE(FM.MakeDirectory(*Deep, true));
	EXPECT_TRUE(FM.MakeDirectory(*Deep, true)) << "an existing folder is fine";
	ASSERT_TRUE(WriteText(Deep / TEXT("f.txt"), "f"));
	// A read-only file inside a read-only folder: the recursive delete must get past both locks
	// before it can empty the tree.
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*(Deep / TEXT("f.txt")), true);
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Deep, true);

	EXPECT_FALSE(FM.DeleteDirectory(*P(TEXT("a")))) << "not empty";
	EXPECT_TRUE(FM.DeleteDirectory(*P(TEXT("a")), true, true));
	EXPECT_FALSE(FM.DirectoryExists(*P(TEXT("a"))));
	// The folder is gone by now. The second argument says whether it has to exist, so the same
	// delete is a success without it and a failure with it.
	EXPECT_TRUE(FM.DeleteDirectory(*P(TEXT("a")), false, true));
	EXPECT_FALSE(FM.DeleteDirectory(*P(TEXT("a")), true, true));
}

TEST_F(FileManagerTest, FoldersMoveWithTheirContents)
{
	ASSERT_TRUE(WriteText(P(TEXT("from/x/y.txt")), "y"));
	EXPECT_TRUE(FM.Move(*P(TEXT("to")), *P(TEXT("from"))));
	EXPECT_EQ(ReadText(P(TEXT("to/x/y.txt"))), "y");
	EXPECT_FALSE(FM.DirectoryExists(*P(TEXT("from"))));
}

TEST_F(FileManagerTest, FindsFilesByWildcardAndRecursively)
{
	for (const TCHAR* Name : {TEXT("b.uasset"), TEXT("A.uasset"), TEXT("c.txt"), TEXT("noext"), TEXT("s1/d.uasset"), TEXT("s1/t/e.uasset"),
			 TEXT("s2/f.txt")})
	{
		ASSERT_TRUE(WriteText(P(Name), "x"));
	}
	TArray<FString> Names;
	FM.FindFiles(Names, *P(TEXT("*.uasset")), true, false);
	EXPECT_EQ(Narrow(FString::Join(Names, TEXT(","))), "A.uasset,b.uasset");

	Names.Reset();
	FM.FindFiles(Names, *P(TEXT("*.*")), true, false);
	EXPECT_EQ(Narrow(FString::Join(Names, TEXT(","))), "A.uasset,b.uasset,c.txt,noext") << "*.* matches names without a dot too";

	Names.Reset();
	FM.FindFiles(Names, *P(TEXT("*")), false, true);
	EXPECT_EQ(Narrow(FString::Join(Names, TEXT(","))), "s1,s2");

	Names.Reset();
	FM.FindFiles(Names, TEXT("/*"), false, true);
	EXPECT_TRUE(Names.Contains(TEXT("tmp"))) << "the root's folders, not the working folder's";

	Names.Reset();
	FM.FindFiles(Names, *Folder.Path(), TEXT(".txt"));
	EXPECT_EQ(Narrow(FString::Join(Names, TEXT(","))), "c.txt");

	// The stale entry must vanish, as a recursive search empties the list by default. The last
	// argument of the second search turns that off, which is why its three folders are added to
	// the 4 files.
	TArray<FString> Paths = {TEXT("stale")};
	FM.FindFilesRecursive(Paths, *Folder.Path(), TEXT("*.uasset"), true, false);
	TArray<FString> Relative;
	for (FString Path : Paths)
	{
		// The base ends in a slash because MakePathRelativeTo otherwise takes its last name for a
		// file and starts from the parent folder.
		FPaths::MakePathRelativeTo(Path, *(Folder.Path() + TEXT("/")));
		Relative.Add(Path);
	}
	EXPECT_EQ(Narrow(FString::Join(Relative, TEXT(","))), "A.uasset,b.uasset,s1/d.uasset,s1/t/e.uasset");

	FM.FindFilesRecursive(Paths, *Folder.Path(), TEXT("*"), false, true, false);
	EXPECT_EQ(Paths.Num(), 4 + 3) << "appended: s1, s2 and s1/t";
}

TEST_F(FileManagerTest, IteratesDepthFirstWithFullPaths)
{
	ASSERT_TRUE(WriteText(P(TEXT("b/x.txt")), "x"));
	ASSERT_TRUE(WriteText(P(TEXT("a.txt")), "a"));
	ASSERT_TRUE(WriteText(P(TEXT("c.txt")), "c"));
	TArray<FString> Seen;
	// The visitor gets full paths, and a folder is reported before what it holds, with its
	// contents following at once. Here that puts b/x.txt between b and c.txt.
	FM.IterateDirectoryRecursively(*Folder.Path(), [&](const TCHAR* Path, bool bIsDirectory)
	{
		FString Relative(Path);
		FPaths::MakePathRelativeTo(Relative, *(Folder.Path() + TEXT("/")));
		Seen.Add(Relative + (bIsDirectory ? TEXT("/") : TEXT("")));
		return true;
	});
	EXPECT_EQ(Narrow(FString::Join(Seen, TEXT(","))), "a.txt,b/,b/x.txt,c.txt");

	int32 Visited = 0;
	// Gives true for the first entry and false for the second, which ends the walk and makes the
	// call itself return false.
	EXPECT_FALSE(FM.IterateDirectory(*Folder.Path(), [&](const TCHAR*, bool) { return ++Visited < 2; })) << "a visitor can stop";
	EXPECT_EQ(Visited, 2);

	int64 TotalBytes = 0;
	FM.IterateDirectoryStatRecursively(*Folder.Path(), [&](const TCHAR*, const FFileStatData& Stat)
	{
		// A folder's size is -1, so it is left out of the sum: three files of one byte make 3.
		TotalBytes += Stat.bIsDirectory ? 0 : Stat.FileSize;
		return true;
	});
	EXPECT_EQ(TotalBytes, 3);
}

// One folder's listing: every entry once, in the platform's order, as the folder asked for followed by its name,
// whatever the folder's spelling; a folder or file is told from the listing itself, and a link by what it leads to
// (one that leads nowhere is left out, except by the listing with stamps, which describes it by itself).
TEST_F(FileManagerTest, ListsEachEntryOnceAsItsFolderSpellsItWithWhatLinksLeadTo)
{
	IPlatformFile& PF = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(WriteText(P(TEXT("outside/file.txt")), "12345"));
	ASSERT_TRUE(WriteText(P(TEXT("list/a-rather-long-file-name.txt")), "a"));
	ASSERT_TRUE(WriteText(P(TEXT("list/B.txt")), "bb"));
	ASSERT_TRUE(WriteText(P(TEXT("list/sub/x.txt")), "x"));
	ASSERT_TRUE(WriteText(P(TEXT("list/椅子.txt")), "chair"));
	// symlink takes what the link leads to first and the link's own name second. The targets are
	// full paths, since a relative one would be resolved from the folder that holds the link.
	ASSERT_EQ(::symlink(Narrow(P(TEXT("outside"))).c_str(), Narrow(P(TEXT("list/c-folder-link"))).c_str()), 0);
	ASSERT_EQ(::symlink(Narrow(P(TEXT("outside/file.txt"))).c_str(), Narrow(P(TEXT("list/d-file-link"))).c_str()), 0);
	ASSERT_EQ(::symlink(Narrow(P(TEXT("nowhere"))).c_str(), Narrow(P(TEXT("list/e-dangling"))).c_str()), 0);

	const FString List = P(TEXT("list"));
	for (const FString& Spelling : {List, List + TEXT("/"), List + TEXT("\\")})
	{
		SCOPED_TRACE(Narrow(Spelling));
		// A spelling that already ends in a separator is kept with that very separator, forward or
		// backward; only the bare one gets a slash added. The listed paths must start with exactly
		// this prefix.
		const FString Prefix = FPaths::IsSeparator(Spelling[Spelling.Len() - 1]) ? Spelling : Spelling + TEXT("/");
		TArray<FString> Seen;
		EXPECT_TRUE(PF.IterateDirectory(*Spelling, [&](const TCHAR* Path, bool bIsDirectory) {
			const FString Listed(Path);
			EXPECT_TRUE(Listed.StartsWith(Prefix, ESearchCase::CaseSensitive)) << Narrow(Listed);
			Seen.Add(Listed.RightChop(Prefix.Len()) + (bIsDirectory ? TEXT("/") : TEXT("")));
			return true;
		}));
		// The order ignores case, as a-rather stands before B although B has the lower code. The
		// folder link has a slash like a real folder, and the dangling one is absent.
		EXPECT_EQ(Narrow(FString::Join(Seen, TEXT(","))), "a-rather-long-file-name.txt,B.txt,c-folder-link/,d-file-link,sub/,椅子.txt");

		TArray<FString> Stats;
		EXPECT_TRUE(PF.IterateDirectoryStat(*Spelling, [&](const TCHAR* Path, const FFileStatData& Stat) {
			Stats.Add(FString(Path).RightChop(Prefix.Len()) + FString::Printf(TEXT("=%lld%s"), (long long)Stat.FileSize, Stat.bIsDirectory ? TEXT("/") : TEXT("")));
			return true;
		}));
		// Seven and not six, because the dangling link is described here, at index 4. That moves
		// sub to 5 and 椅子.txt to 6. A link to a folder has a folder's size, -1, and the file link
		// has the 5 bytes of its target.
		ASSERT_EQ(Stats.Num(), 7);
		EXPECT_EQ(Narrow(Stats[1]), "B.txt=2");
		EXPECT_EQ(Narrow(Stats[2]), "c-folder-link=-1/");
		EXPECT_EQ(Narrow(Stats[3]), "d-file-link=5");
		EXPECT_TRUE(Stats[4].StartsWith(TEXT("e-dangling="), ESearchCase::CaseSensitive)) << "described by the link itself";
		EXPECT_EQ(Narrow(Stats[6]), "椅子.txt=5");
	}
}

TEST_F(FileManagerTest, FaultLayerFailsTheThirdWriteAndCounts)
{
	TArray<FString> Files = {P(TEXT("1.txt")), P(TEXT("2.txt")), P(TEXT("3.txt")), P(TEXT("4.txt"))};
	{
		FFaultInjectingPlatformFile Faults;
		EXPECT_EQ(&FPlatformFileManager::Get().GetPlatformFile(), &Faults);
		Faults.FailNth(EFileFault::Write, 3);
		TArray<bool> Results;
		for (const FString& File : Files)
		{
			// Each WriteText here causes one open and one write, so the third write belongs to the
			// third file. Its open had succeeded, which is why the file exists with size 0.
			Results.Add(WriteText(File, "data"));
		}
		EXPECT_EQ(Results, TArray<bool>({true, true, false, true}));
		EXPECT_EQ(Faults.GetCount(EFileFault::Write), 4);
		EXPECT_EQ(Faults.GetFailureCount(EFileFault::Write), 1);
		EXPECT_EQ(Faults.GetCount(EFileFault::OpenWrite), 4);
		EXPECT_EQ(Faults.GetCount(EFileFault::Flush), 3) << "writers flush as they close, unless a write failed";
		EXPECT_EQ(FM.FileSize(*Files[2]), 0) << "the failed write put nothing in the file";

		Faults.FailAll(EFileFault::Move);
		EXPECT_FALSE(FM.Move(*P(TEXT("m.txt")), *Files[0], true, false, false, true));
		EXPECT_TRUE(FM.FileExists(*Files[0]));
		Faults.FailNth(EFileFault::Delete, 1);
		EXPECT_FALSE(FM.Delete(*Files[1], false, false, true));
		EXPECT_TRUE(FM.Delete(*Files[1]));
		// The count starts afresh here: x is step 1 and is made, x/y is step 2 and fails, so
		// nothing exists below x.
		Faults.FailNth(EFileFault::CreateDirectory, 2);
		EXPECT_FALSE(FM.MakeDirectory(*P(TEXT("x/y/z")), true)) << "the second step of the tree fails";
		EXPECT_TRUE(FM.DirectoryExists(*P(TEXT("x"))));
		EXPECT_FALSE(FM.DirectoryExists(*P(TEXT("x/y"))));
		Faults.FailNth(EFileFault::Copy, 1);
		EXPECT_EQ(FM.Copy(*P(TEXT("c.txt")), *Files[0]), (uint32)COPY_Fail);
		EXPECT_EQ(Faults.GetCount(EFileFault::Copy), 1);
	}
	EXPECT_EQ(&FPlatformFileManager::Get().GetPlatformFile(), &FPlatformFileManager::GetPlatformPhysical()) << "the layer takes itself off";
	// Move was set to fail for good, so that it works now shows that the faults went away with the
	// layer.
	EXPECT_TRUE(FM.Move(*P(TEXT("m.txt")), *Files[0]));
}

// Crash points: the layer counts every call that changes the file system (reads and listings do not count) and
// ends the process at the chosen one, before it is made.
TEST_F(FileManagerTest, FaultLayerEndsTheProcessAtTheChosenChange)
{
	int32 PerFile = 0;
	{
		FFaultInjectingPlatformFile Counting;
		// Adds up the kinds that change the file system. Opening for reading, flushing and listing
		// are left out, and the layer's own count must agree with that.
		const auto Changes = [&Counting]() {
			int32 Sum = 0;
			for (const EFileFault Kind : {EFileFault::OpenWrite, EFileFault::Write, EFileFault::Move, EFileFault::Copy, EFileFault::Delete,
					 EFileFault::DeleteDirectory, EFileFault::Link, EFileFault::CreateDirectory})
			{
				Sum += Counting.GetCount(Kind);
			}
			return Sum;
		};
		ASSERT_TRUE(WriteText(P(TEXT("c.txt")), "c"));
		// The number of changes one WriteText makes is measured and not written down, so the crash
		// point below stays right if a writer starts to make more or fewer calls.
		PerFile = Counting.GetMutationCount();
		EXPECT_EQ(PerFile, Changes());
		EXPECT_EQ(ReadText(P(TEXT("c.txt"))), "c");
		EXPECT_TRUE(FM.Move(*P(TEXT("d.txt")), *P(TEXT("c.txt"))));
		EXPECT_TRUE(FM.Delete(*P(TEXT("d.txt"))));
		EXPECT_GT(Counting.GetCount(EFileFault::OpenRead), 0);
		EXPECT_EQ(Counting.GetMutationCount(), Changes()) << "reads do not count";
		EXPECT_GE(Counting.GetMutationCount(), PerFile + 2) << "the move and the delete count";
	}
	ASSERT_GT(PerFile, 0);
	const FString First = P(TEXT("a.txt"));
	const FString Second = P(TEXT("b.txt"));
	// The block runs in a child process. Change number PerFile + 1 is the first one of the second
	// file, so the kill lands there; if it does not come, _Exit(0) ends the child normally and the
	// check for SIGKILL fails. The parent then looks at what the child left on disk.
	EXPECT_EXIT(
		{
			FFaultInjectingPlatformFile Faults;
			Faults.AbortAtNthMutation(PerFile + 1);
			WriteText(First, "a");
			WriteText(Second, "b");
			std::_Exit(0);
		},
		::testing::KilledBySignal(SIGKILL), "");
	EXPECT_EQ(ReadText(First), "a");
	EXPECT_FALSE(FM.FileExists(*Second)) << "the process ended before the second file was made";
}

// A full disk: the write that does not fit writes what fits and fails; a copy that does not fit leaves nothing.
TEST_F(FileManagerTest, FaultLayerRunsOutOfSpaceLikeAFullDisk)
{
	// Written before the layer exists, so it costs none of the space set below.
	ASSERT_TRUE(WriteText(P(TEXT("ten.txt")), "0123456789"));
	FFaultInjectingPlatformFile Faults;
	// Twelve bytes less the four of a.txt leave 8. The copy of ten uses up what there is before it
	// fails, so even the four bytes of b.txt do not fit afterwards. Setting -1 lifts the limit.
	Faults.SetFreeSpace(12);
	EXPECT_TRUE(WriteText(P(TEXT("a.txt")), "abcd"));
	EXPECT_EQ(Faults.GetFreeSpace(), 8);
	EXPECT_FALSE(FM.Copy(*P(TEXT("copy.txt")), *P(TEXT("ten.txt"))) == COPY_OK) << "ten bytes do not fit in eight";
	EXPECT_FALSE(FM.FileExists(*P(TEXT("copy.txt")))) << "the copy removes what it wrote";
	EXPECT_FALSE(WriteText(P(TEXT("b.txt")), "efgh"));
	Faults.SetFreeSpace(-1);
	EXPECT_EQ(FM.Copy(*P(TEXT("copy.txt")), *P(TEXT("ten.txt"))), (uint32)COPY_OK);
	EXPECT_EQ(ReadText(P(TEXT("copy.txt"))), "0123456789");
}

// A write cut short: the chosen write of a handle leaves only its first bytes in the file, over what was there, and
// fails; a device error spoils that write alone, a full disk every later one until space is made.
TEST_F(FileManagerTest, FaultLayerCutsTheChosenWritePartWay)
{
	using EWriteCut = FFaultInjectingPlatformFile::EWriteCut;
	// N is which write is cut, counted from when the plan is made, and Kept how many of its bytes
	// still land. Written holds the result expected of each of the three writes, Left the whole
	// file after them.
	struct FCase
	{
		const char* Name;
		int32 N;
		int64 Kept;
		EWriteCut How;
		// Three writes in place over "0123456789": "ABCDEFGH" at 0, "xy" at 8, "Z" at 9.
		bool Written[3];
		const char* Left;
	};
	const FCase Cases[] = {
		{"the first write keeps three bytes", 1, 3, EWriteCut::DeviceError, {false, true, true}, "ABC34567xZ"},
		{"half of the first write by default", 1, FFaultInjectingPlatformFile::KeepHalfOfTheWrite, EWriteCut::DeviceError, {false, true, true}, "ABCD4567xZ"},
		{"the second write, counted from the plan", 2, 1, EWriteCut::DeviceError, {true, false, true}, "ABCDEFGHxZ"},
		{"a write no longer than what it would keep lands not at all", 3, 1, EWriteCut::DeviceError, {true, true, false}, "ABCDEFGHxy"},
		{"a full disk fails every write after the cut", 1, 3, EWriteCut::NoSpaceLeft, {false, false, false}, "ABC3456789"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString File = P(TEXT("cut.txt"));
		ASSERT_TRUE(WriteText(File, "0123456789"));
		// Made after the ten digits are written, so that the preparation is neither counted nor
		// cut.
		FFaultInjectingPlatformFile Faults;
		Faults.CutNthWrite(Case.N, Case.Kept, Case.How);
		{
			// Opened to append and to read, which keeps the old contents; an ordinary open for
			// writing would empty the file and leave nothing to see behind the cut.
			TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*File, true, true));
			ASSERT_TRUE(Handle);
			const struct
			{
				int64 At;
				const char* Bytes;
			} Writes[] = {{0, "ABCDEFGH"}, {8, "xy"}, {9, "Z"}};
			// Traced for the first case: ABC lands over 0123456789 and gives ABC3456789, then xy
			// at 8 gives ABC34567xy and Z at 9 gives ABC34567xZ. Keeping half of the eight bytes
			// puts ABCD at the front instead.
			for (int32 Index = 0; Index < 3; ++Index)
			{
				ASSERT_TRUE(Handle->Seek(Writes[Index].At));
				EXPECT_EQ(Handle->Write(reinterpret_cast<const uint8*>(Writes[Index].Bytes), (int64)std::strlen(Writes[Index].Bytes)), Case.Written[Index])
					<< "write " << Index + 1;
			}
		}
		EXPECT_EQ(ReadText(File), Case.Left);
		EXPECT_EQ(Faults.GetCutWriteCount(), 1) << "one cut, however many writes fail after it";
		EXPECT_EQ(Faults.GetCount(EFileFault::Write), 3);
		if (Case.How == EWriteCut::NoSpaceLeft)
		{
			EXPECT_EQ(Faults.GetFreeSpace(), 0);
			Faults.SetFreeSpace(-1);
			EXPECT_TRUE(WriteText(File, "room again"));
		}
		ASSERT_TRUE(FM.Delete(*File));
	}

	// A copy made while a cut is planned goes chunk by chunk through the layer: its write is the one cut, and the
	// copy fails and leaves nothing. Disarmed, nothing is cut.
	ASSERT_TRUE(WriteText(P(TEXT("ten.txt")), "0123456789"));
	FFaultInjectingPlatformFile Faults;
	Faults.CutNthWrite(1, 4);
	EXPECT_FALSE(FPlatformFileManager::Get().GetPlatformFile().CopyFile(*P(TEXT("copy.txt")), *P(TEXT("ten.txt"))));
	EXPECT_FALSE(FM.FileExists(*P(TEXT("copy.txt"))));
	// Planned and then cleared, so the next write goes through whole; the cut count stays at the 1
	// from the copy above.
	Faults.CutNthWrite(1, 4);
	Faults.ClearFaults();
	EXPECT_TRUE(WriteText(P(TEXT("whole.txt")), "0123456789"));
	EXPECT_EQ(ReadText(P(TEXT("whole.txt"))), "0123456789");
	EXPECT_EQ(Faults.GetCutWriteCount(), 1);
}

// A failing disk at a chosen change of any kind: a device error spoils that change alone (a write keeps the first
// half of its bytes), a full disk lets changes without bytes through and no write after it; a path part counts only
// the changes of such paths. The soak arms it from its environment.
TEST_F(FileManagerTest, FaultLayerFailsTheChosenChangeAsAFailingDisk)
{
	using EDiskFault = FFaultInjectingPlatformFile::EDiskFault;
	struct FCase
	{
		const char* Name;
		int32 N;
		EDiskFault How;
		const TCHAR* PathPart;
		// The changes, in order: 1 open a.txt, 2 write "01234567" into it, 3 move b.txt to c.txt, 4 open d.txt, 5 write
		// "abcd" into it.
		bool bWritten;
		const char* A;
		bool bMoved;
		const char* D;
		// This is -1 while there is no limit on space and 0 once the full disk has struck.
		int64 FreeAfter;
	};
	const FCase Cases[] = {
		{"a device error cuts the write it falls on", 2, EDiskFault::DeviceError, TEXT(""), false, "0123", true, "abcd", -1},
		{"a device error fails a move", 3, EDiskFault::DeviceError, TEXT(""), true, "01234567", false, "abcd", -1},
		{"a full disk cuts its write and every later one", 2, EDiskFault::NoSpaceLeft, TEXT(""), false, "0123", true, "", 0},
		{"a full disk lets a move through", 3, EDiskFault::NoSpaceLeft, TEXT(""), true, "01234567", true, "", 0},
		{"only the changes of paths that hold the part count", 2, EDiskFault::DeviceError, TEXT("d.txt"), true, "01234567", true, "ab", -1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Removes what the move of an earlier round left, so that each round moves b.txt to a free
		// name.
		FM.Delete(*P(TEXT("c.txt")));
		ASSERT_TRUE(WriteText(P(TEXT("b.txt")), "moved"));
		FFaultInjectingPlatformFile Faults;
		Faults.FailAtNthMutation(Case.N, Case.How, Case.PathPart);
		{
			TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*P(TEXT("a.txt"))));
			ASSERT_TRUE(Handle);
			EXPECT_EQ(Handle->Write(reinterpret_cast<const uint8*>("01234567"), 8), Case.bWritten);
		}
		EXPECT_EQ(FM.Move(*P(TEXT("c.txt")), *P(TEXT("b.txt"))), Case.bMoved);
		// The write is expected to succeed exactly when all four bytes are expected in the file,
		// so the table needs no column of its own for it.
		EXPECT_EQ(WriteText(P(TEXT("d.txt")), "abcd"), std::strlen(Case.D) == 4);
		EXPECT_EQ(ReadText(P(TEXT("a.txt"))), Case.A);
		// With the path part d.txt, the opening of d.txt is change 1 and its write change 2, so
		// half of abcd stays. On a full disk the file is still opened but gets nothing.
		EXPECT_EQ(ReadText(P(TEXT("d.txt"))), Case.D);
		EXPECT_EQ(Faults.GetDiskFaultCount(), 1);
		EXPECT_EQ(Faults.GetFreeSpace(), Case.FreeAfter);
	}

	// From the environment: "<N> <device-error|no-space> [path part]"; anything else arms nothing.
	FFaultInjectingPlatformFile Faults;
	// The name other.txt does not contain e.txt, as an r stands before its dot, so its write
	// passes and is not counted. For e.txt the open is change 1 and the write change 2, which is
	// cut to ab.
	setenv("OXTARRA_DISK_FAULT_AT_FILE_OP", "2 device-error e.txt", 1);
	EXPECT_EQ(FFaultInjectingPlatformFile::ArmDiskFaultFromEnvironment(&Faults), &Faults);
	EXPECT_TRUE(WriteText(P(TEXT("other.txt")), "abcd"));
	EXPECT_FALSE(WriteText(P(TEXT("e.txt")), "abcd"));
	EXPECT_EQ(ReadText(P(TEXT("e.txt"))), "ab");
	// The word full is not one of the two kinds, so nothing is armed and nothing comes back. The
	// variable is removed afterwards so that it cannot arm a layer in a later test of the same
	// process.
	setenv("OXTARRA_DISK_FAULT_AT_FILE_OP", "2 full", 1);
	EXPECT_EQ(FFaultInjectingPlatformFile::ArmDiskFaultFromEnvironment(nullptr), nullptr);
	unsetenv("OXTARRA_DISK_FAULT_AT_FILE_OP");
	EXPECT_EQ(FFaultInjectingPlatformFile::ArmDiskFaultFromEnvironment(nullptr), nullptr);
	EXPECT_EQ(Faults.GetDiskFaultCount(), 1);
}

// A crash point can fall inside the copy of a large file: the target keeps the chunks written before it.
TEST_F(FileManagerTest, FaultLayerCutsALargeCopyPartWay)
{
	const FString Big = P(TEXT("big.bin"));
	{
		TArray<uint8> Bytes;
		// Three chunks of 1 MiB and one of 5 bytes, which makes the four writes counted below.
		Bytes.SetNumZeroed(3 * 1024 * 1024 + 5);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Big));
	}
	const FString Copy = P(TEXT("copy.bin"));
	int32 Changes = 0;
	{
		FFaultInjectingPlatformFile Counting;
		ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().CopyFile(*Copy, *Big));
		Changes = Counting.GetMutationCount();
		EXPECT_EQ(Counting.GetCount(EFileFault::Write), 4) << "one write a chunk";
	}
	EXPECT_EQ(Changes, 6) << "the copy, the opening of the target and four chunks";
	// Without this the size checked at the end could come from the complete copy made while
	// counting.
	ASSERT_TRUE(FM.Delete(*Copy));
	// Change 1 is the copy, 2 the opening of the target, 3 the first chunk and 4 the second, which
	// the kill prevents.
	EXPECT_EXIT(
		{
			FFaultInjectingPlatformFile Faults;
			Faults.AbortAtNthMutation(4);
			FPlatformFileManager::Get().GetPlatformFile().CopyFile(*Copy, *Big);
			std::_Exit(0);
		},
		::testing::KilledBySignal(SIGKILL), "");
	EXPECT_EQ(FM.FileSize(*Copy), 1024 * 1024) << "the first chunk was written before the crash";
}

// The point a crash would cut can instead run something (another process on the same folders): it sees the files
// as they are just before that change, and the change is made after it.
TEST_F(FileManagerTest, FaultLayerRunsAnActionAtAChange)
{
	FFaultInjectingPlatformFile Faults;
	ASSERT_TRUE(WriteText(P(TEXT("a.txt")), "a"));
	const int32 PerFile = Faults.GetMutationCount();
	ASSERT_GT(PerFile, 0);
	int32 Runs = 0;
	// Both flags start at the opposite of what is expected, so an action that never runs fails the
	// checks.
	bool bFirstThere = false;
	bool bSecondThere = true;
	// Counted from here and not from the layer's start: b.txt takes PerFile changes, so the next
	// one is the first of c.txt. The action makes file calls itself, and d.txt is written later to
	// show that it runs only once.
	Faults.RunAtNthMutation(PerFile + 1, [&]() {
		++Runs;
		bFirstThere = FM.FileExists(*P(TEXT("b.txt")));
		bSecondThere = FM.FileExists(*P(TEXT("c.txt")));
	});
	ASSERT_TRUE(WriteText(P(TEXT("b.txt")), "b"));
	ASSERT_TRUE(WriteText(P(TEXT("c.txt")), "c"));
	ASSERT_TRUE(WriteText(P(TEXT("d.txt")), "d"));
	EXPECT_EQ(Runs, 1);
	EXPECT_TRUE(bFirstThere);
	EXPECT_FALSE(bSecondThere);
	EXPECT_EQ(ReadText(P(TEXT("c.txt"))), "c");
}

TEST_F(FileManagerTest, FaultLayerFailsFlushAndOpen)
{
	FFaultInjectingPlatformFile Faults;
	Faults.FailNth(EFileFault::Flush, 1);
	EXPECT_FALSE(WriteText(P(TEXT("f.txt")), "x")) << "a writer whose flush fails reports it on close";
	// Set before the write, yet still waiting at the first ReadText, because writing a file opens
	// nothing for reading.
	Faults.FailNth(EFileFault::OpenRead, 1);
	ASSERT_TRUE(WriteText(P(TEXT("g.txt")), "g"));
	EXPECT_EQ(ReadText(P(TEXT("g.txt"))), "<missing>");
	EXPECT_EQ(ReadText(P(TEXT("g.txt"))), "g");
	Faults.FailNth(EFileFault::OpenWrite, 1);
	EXPECT_EQ(FM.CreateFileWriter(*P(TEXT("h.txt"))), nullptr);
}

// A writer's close only hands its bytes to the system; a full flush of a handle takes them to the device, and the
// layer names the file it did so for.
TEST_F(FileManagerTest, FaultLayerNamesTheFilesFlushedToTheDevice)
{
	FFaultInjectingPlatformFile Faults;
	ASSERT_TRUE(WriteText(P(TEXT("closed.txt")), "c"));
	{
		TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*P(TEXT("synced.txt"))));
		ASSERT_TRUE(Handle);
		ASSERT_TRUE(Handle->Write(reinterpret_cast<const uint8*>("s"), 1));
		EXPECT_TRUE(Handle->Flush());
		// A plain flush is not recorded; only Flush(true), which carries the bytes on to the
		// device, adds the path.
		EXPECT_TRUE(Faults.GetFullyFlushedFiles().IsEmpty());
		EXPECT_TRUE(Handle->Flush(true));
	}
	EXPECT_EQ(Faults.GetFullyFlushedFiles(), TArray<FString>{P(TEXT("synced.txt"))});
	EXPECT_EQ(ReadText(P(TEXT("synced.txt"))), "s");

	// Each flush says whether the game thread made it and how many copies and moves went before it.
	ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().CopyFile(*P(TEXT("copied.txt")), *P(TEXT("closed.txt"))));
	ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().MoveFile(*P(TEXT("moved.txt")), *P(TEXT("copied.txt"))));
	std::thread Worker([this]() {
		TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*P(TEXT("worker.txt"))));
		ASSERT_TRUE(Handle);
		EXPECT_TRUE(Handle->Flush(true));
	});
	// The list of flushes is read only after the worker has ended, so its entry is there, second,
	// with the one copy and the one move made before it.
	Worker.join();
	const TArray<FFaultInjectingPlatformFile::FFullFlush> Flushes = Faults.GetFullFlushes();
	ASSERT_EQ(Flushes.Num(), 2);
	EXPECT_TRUE(Flushes[0].bOnGameThread);
	EXPECT_EQ(Flushes[0].CopiesBefore, 0);
	EXPECT_EQ(Flushes[0].MovesBefore, 0);
	EXPECT_EQ(Flushes[1].Path, P(TEXT("worker.txt")));
	EXPECT_FALSE(Flushes[1].bOnGameThread);
	EXPECT_EQ(Flushes[1].CopiesBefore, 1);
	EXPECT_EQ(Flushes[1].MovesBefore, 1);
}

TEST_F(FileManagerTest, MappedRegionsHoldTheFileBytesAtAnyOffset)
{
	// Three pages and a bit, each byte telling its place, so a region that starts or ends at the wrong byte shows.
	const int64 Size = 3 * 4096 + 100;
	std::string Bytes((size_t)Size, '\0');
	for (int64 Index = 0; Index < Size; ++Index)
	{
		// Index * 7 alone repeats every 256 bytes, and a page of 4096 is a multiple of that, so
		// every page would start alike. With Index / 251 added, page 0 starts with 0 and page 1
		// with 16.
		Bytes[(size_t)Index] = (char)((Index * 7 + Index / 251) & 0xFF);
	}
	{
		TUniquePtr<FArchive> Writer(FM.CreateFileWriter(*P(TEXT("m.bin"))));
		ASSERT_TRUE(Writer);
		Writer->Serialize(Bytes.data(), Size);
		ASSERT_TRUE(Writer->Close());
	}
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	TUniquePtr<IMappedFileHandle> Handle(PlatformFile.OpenMapped(*P(TEXT("m.bin"))));
	ASSERT_TRUE(Handle);
	EXPECT_EQ(Handle->GetFileSize(), Size);
	struct FCase
	{
		int64 Offset;
		int64 Bytes;
		bool bPreload;
		// Bytes of the region, -1 for none.
		int64 Expected;
	};
	// A length beyond the end is cut to what is left: from 5000 of 12388 bytes that is 7388.
	// Offset 4095 with 2 bytes crosses a page boundary. An offset at the end, a negative one or a
	// length of zero gives no region.
	const FCase Cases[] = {
		{0, MAX_int64, false, Size},
		{0, MAX_int64, true, Size},
		{1, 10, false, 10},
		{4095, 2, true, 2},
		{4096, 4096, false, 4096},
		{5000, MAX_int64, false, Size - 5000},
		{Size - 1, 1, false, 1},
		{Size, 1, false, -1},
		{-1, 10, false, -1},
		{10, 0, false, -1},
	};
	for (const FCase& Case : Cases)
	{
		TUniquePtr<IMappedFileRegion> Region(Handle->MapRegion(Case.Offset, Case.Bytes, Case.bPreload));
		const std::string Label = std::to_string(Case.Offset) + "+" + std::to_string(Case.Bytes);
		if (Case.Expected < 0)
		{
			EXPECT_FALSE(Region) << Label;
			continue;
		}
		ASSERT_TRUE(Region) << Label;
		Region->PreloadHint();
		ASSERT_EQ(Region->GetMappedSize(), Case.Expected) << Label;
		EXPECT_EQ(std::memcmp(Region->GetMappedPtr(), Bytes.data() + Case.Offset, (size_t)Case.Expected), 0) << Label;
	}
	EXPECT_FALSE(PlatformFile.OpenMapped(*P(TEXT("missing.bin"))));
	EXPECT_FALSE(PlatformFile.OpenMapped(*Folder.Path())) << "a folder is no file to map";

	FFaultInjectingPlatformFile Faults;
	Faults.FailNth(EFileFault::OpenRead, 1);
	IPlatformFile& Layered = FPlatformFileManager::Get().GetPlatformFile();
	EXPECT_FALSE(Layered.OpenMapped(*P(TEXT("m.bin")))) << "a mapping is an open for reading, and fails as one";
	TUniquePtr<IMappedFileHandle> Again(Layered.OpenMapped(*P(TEXT("m.bin"))));
	EXPECT_TRUE(Again);
	EXPECT_EQ(Faults.GetCount(EFileFault::OpenRead), 2);
}

// Plain ASCII paths that fit a short buffer are looked at without a string made for them; every spelling gives the
// same answer as the way every other path takes (non-ASCII names, paths longer than that buffer).
TEST_F(FileManagerTest, StatDataIsTheSameForEverySpellingOfAPath)
{
	ASSERT_TRUE(WriteText(P(TEXT("f.txt")), "abc"));
	ASSERT_TRUE(WriteText(P(TEXT("d/inner.txt")), "x"));
	ASSERT_TRUE(WriteText(P(TEXT("dé/ü.txt")), "four"));
	// Six levels of 200 letters give a path of over 1200 characters, while each single name stays
	// under the usual limit of 255.
	FString Long = Folder.Path();
	for (int32 Level = 0; Level < 6; ++Level)
	{
		Long /= FString::ChrN(200, TCHAR('a' + Level));
	}
	Long /= TEXT("long.txt");
	ASSERT_GT(Long.Len(), 1200);
	ASSERT_TRUE(WriteText(Long, "12345"));
	const FString Backslashed = P(TEXT("f.txt")).Replace(TEXT("/"), TEXT("\\"));

	struct FCase
	{
		FString Path;
		bool bValid;
		bool bDirectory;
		int64 Size;
	};
	// Separators at the end, of either kind, do not change the answer, not even after the name of
	// a file. Folders report size -1, and an empty path is not valid.
	const FCase Cases[] = {
		{P(TEXT("f.txt")), true, false, 3},
		{Backslashed, true, false, 3},
		{P(TEXT("d")), true, true, -1},
		{P(TEXT("d/")), true, true, -1},
		{P(TEXT("d//")), true, true, -1},
		{P(TEXT("d\\")), true, true, -1},
		{P(TEXT("dé/ü.txt")), true, false, 4},
		{Long, true, false, 5},
		{Long + TEXT("/"), true, false, 5},
		{P(TEXT("missing")), false, false, 0},
		{TEXT(""), false, false, 0},
		{TEXT("/"), true, true, -1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(UE::StandIn::FStringToUtf8(Case.Path).substr(0, 120));
		const FFileStatData Stat = FM.GetStatData(*Case.Path);
		EXPECT_EQ(Stat.bIsValid, Case.bValid);
		if (Case.bValid)
		{
			EXPECT_EQ(Stat.bIsDirectory, Case.bDirectory);
			EXPECT_EQ(Stat.FileSize, Case.Size);
		}
	}
}

TEST_F(FileManagerTest, FaultLayerCountsAndFailsDirectoryListings)
{
	ASSERT_TRUE(WriteText(P(TEXT("d/a.txt")), "a"));
	FFaultInjectingPlatformFile Faults;
	int32 Visited = 0;
	EXPECT_TRUE(FM.IterateDirectory(*P(TEXT("d")), [&](const TCHAR*, bool) { return ++Visited > 0; }));
	EXPECT_TRUE(FM.IterateDirectoryStat(*P(TEXT("d")), [&](const TCHAR*, const FFileStatData&) { return ++Visited > 0; }));
	EXPECT_EQ(Visited, 2);
	EXPECT_EQ(Faults.GetCount(EFileFault::ListDirectory), 2);
	Faults.FailNth(EFileFault::ListDirectory, 1);
	// The failed listing still counts as a call, so the count goes to 3, but its visitor is not
	// run and Visited stays at 2.
	EXPECT_FALSE(FM.IterateDirectory(*P(TEXT("d")), [&](const TCHAR*, bool) { return ++Visited > 0; }));
	EXPECT_EQ(Visited, 2) << "a failed listing visits nothing";
	EXPECT_EQ(Faults.GetCount(EFileFault::ListDirectory), 3);
}

TEST_F(FileManagerTest, FaultLayerHoldsACallOnItsThreadUntilReleased)
{
	ASSERT_TRUE(WriteText(P(TEXT("src.txt")), "src"));
	FFaultInjectingPlatformFile Faults;
	Faults.HoldNth(EFileFault::Copy, 2);
	std::atomic<int32> Copied{0};
	std::thread Worker([&]() {
		for (const TCHAR* Name : {TEXT("a.txt"), TEXT("b.txt"), TEXT("c.txt")})
		{
			if (FM.Copy(*P(Name), *P(TEXT("src.txt"))) == COPY_OK)
			{
				++Copied;
			}
		}
	});
	// The checks below hold only once the worker is stopped at the second copy, so the test waits
	// for the layer to say so.
	while (!Faults.IsHolding())
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(Copied.load(), 1) << "the second copy waits before it touches the disk";
	EXPECT_FALSE(FM.FileExists(*P(TEXT("b.txt"))));
	// Must come before the join: the worker cannot finish while its call is held, and the join
	// would wait for ever.
	Faults.ReleaseHeld();
	Worker.join();
	EXPECT_EQ(Copied.load(), 3) << "released, the held call goes on as usual";
	EXPECT_FALSE(Faults.IsHolding());

	// Held by its path: the second move from a file named so, whatever other calls come between.
	Faults.HoldNthOn(EFileFault::Move, 2, TEXT("entry"));
	std::atomic<int32> Moved{0};
	std::thread Mover([&]() {
		// From, to.
		for (const TPair<const TCHAR*, const TCHAR*> Move : {TPair<const TCHAR*, const TCHAR*>(TEXT("a.txt"), TEXT("entry1.txt")), {TEXT("entry1.txt"), TEXT("d.txt")},
				 {TEXT("b.txt"), TEXT("entry2.txt")}, {TEXT("entry2.txt"), TEXT("e.txt")}})
		{
			// Key is where the file is and Value where it goes. The moves away from an entry name
			// are the second and the fourth, so the hold falls on entry2.txt to e.txt, after three
			// moves are done.
			if (FM.Move(*P(Move.Value), *P(Move.Key)))
			{
				++Moved;
			}
		}
	});
	while (!Faults.IsHolding())
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(Moved.load(), 3);
	EXPECT_TRUE(FM.FileExists(*P(TEXT("entry2.txt"))));
	Faults.ReleaseHeld();
	Mover.join();
	EXPECT_EQ(Moved.load(), 4);
	EXPECT_TRUE(FM.FileExists(*P(TEXT("e.txt"))));
}

TEST_F(FileManagerTest, HardLinksShareIdentityAndCopiesDoNot)
{
	const FString Original = P(TEXT("orig.bin"));
	const FString Link = P(TEXT("sub\\link.bin"));
	const FString Copy = P(TEXT("copy.bin"));
	ASSERT_TRUE(WriteText(Original, "same bytes"));
	ASSERT_TRUE(FM.MakeDirectory(*P(TEXT("sub"))));
	ASSERT_EQ(FM.Copy(*Copy, *Original), (uint32)COPY_OK);
	ASSERT_TRUE(CreateHardLinkW(*Link, *Original, nullptr));

	// Opens the path with no access rights asked, enough to read its attributes, and joins the two
	// 32-bit halves of the file index into one number. Two names with the same number on one
	// volume are the same file. OutLinks gets the number of names the file has.
	auto Identity = [](const FString& Path, DWORD& OutLinks) -> uint64
	{
		HANDLE Handle = CreateFileW(*Path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
			FILE_FLAG_BACKUP_SEMANTICS, nullptr);
		EXPECT_NE(Handle, INVALID_HANDLE_VALUE) << Narrow(Path);
		BY_HANDLE_FILE_INFORMATION Info = {};
		EXPECT_TRUE(GetFileInformationByHandle(Handle, &Info));
		EXPECT_TRUE(CloseHandle(Handle));
		OutLinks = Info.nNumberOfLinks;
		return ((uint64)Info.nFileIndexHigh << 32) | Info.nFileIndexLow;
	};
	DWORD Links = 0;
	const uint64 OriginalId = Identity(Original, Links);
	EXPECT_EQ(Links, 2u);
	EXPECT_EQ(Identity(Link, Links), OriginalId);
	EXPECT_NE(Identity(Copy, Links), OriginalId);
	EXPECT_EQ(Links, 1u);
	EXPECT_NE(Identity(Folder.Path(), Links), 0u) << "folders open with backup semantics";
	EXPECT_EQ(ReadText(Link), "same bytes");

	EXPECT_FALSE(CreateHardLinkW(*Link, *Original, nullptr));
	// Read straight after the failing call, since a later call may overwrite the thread's last
	// error.
	EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
	EXPECT_FALSE(CreateHardLinkW(*P(TEXT("l2.bin")), *P(TEXT("none.bin")), nullptr));
	EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
	EXPECT_EQ(CreateFileW(*P(TEXT("none.bin")), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
	EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
	EXPECT_EQ(CreateFileW(*Folder.Path(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
		<< "a folder needs backup semantics";
	EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));

	FFaultInjectingPlatformFile Faults;
	// The Windows call goes through the layer too: the first link fails, and the same call
	// succeeds on the second try.
	Faults.FailNth(EFileFault::Link, 1);
	EXPECT_FALSE(CreateHardLinkW(*P(TEXT("l3.bin")), *Original, nullptr));
	EXPECT_EQ(Faults.GetCount(EFileFault::Link), 1);
	EXPECT_TRUE(CreateHardLinkW(*P(TEXT("l3.bin")), *Original, nullptr));
}

TEST_F(FileManagerTest, PlatformFileCopiesAndDeletesWholeTrees)
{
	IPlatformFile& PF = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(WriteText(P(TEXT("src/a.txt")), "a"));
	ASSERT_TRUE(WriteText(P(TEXT("src/sub/b.txt")), "b"));
	ASSERT_TRUE(FM.MakeDirectory(*P(TEXT("src/empty"))));
	ASSERT_TRUE(WriteText(P(TEXT("dst/a.txt")), "old"));

	// Destination first, source second; the last argument says whether files already there are
	// overwritten. The file a.txt is in both trees and shows the difference, while the missing
	// file and the empty folder are made even without it.
	EXPECT_TRUE(PF.CopyDirectoryTree(*P(TEXT("dst")), *P(TEXT("src")), false));
	EXPECT_EQ(ReadText(P(TEXT("dst/a.txt"))), "old") << "kept without overwrite";
	EXPECT_EQ(ReadText(P(TEXT("dst/sub/b.txt"))), "b");
	EXPECT_TRUE(FM.DirectoryExists(*P(TEXT("dst/empty"))));
	EXPECT_TRUE(PF.CopyDirectoryTree(*P(TEXT("dst")), *P(TEXT("src")), true));
	EXPECT_EQ(ReadText(P(TEXT("dst/a.txt"))), "a");

	const FFileStatData FolderStat = PF.GetStatData(*P(TEXT("dst")));
	EXPECT_TRUE(FolderStat.bIsValid && FolderStat.bIsDirectory);
	EXPECT_EQ(FolderStat.FileSize, -1);

	TArray<FString> Found;
	PF.FindFilesRecursively(Found, *P(TEXT("dst")), TEXT("txt"));
	EXPECT_EQ(Found.Num(), 2);
	EXPECT_TRUE(PF.DeleteDirectoryRecursively(*P(TEXT("dst"))));
	EXPECT_FALSE(FM.DirectoryExists(*P(TEXT("dst"))));
}

// A library folder may hold links that its user made to folders and files anywhere. A recursive delete removes each
// link as a name and never enters, empties or unlocks what it leads to, whether the link is the folder itself, lies
// inside it or leads nowhere; the same through a layer on top, which passes the question of links on.
TEST_F(FileManagerTest, RecursiveDeletesRemoveLinksNotWhatTheyLeadTo)
{
	IPlatformFile& PF = FPlatformFileManager::Get().GetPlatformFile();
	auto Link = [this](const TCHAR* Target, const TCHAR* Name) { return ::symlink(Narrow(P(Target)).c_str(), Narrow(P(Name)).c_str()) == 0; };
	ASSERT_TRUE(WriteText(P(TEXT("outside/docs/keep.txt")), "keep"));
	ASSERT_TRUE(WriteText(P(TEXT("outside/locked.txt")), "locked"));
	// Locked so that a delete that followed a link and unlocked its target would show at the end
	// of the round.
	ASSERT_TRUE(PF.SetReadOnly(*P(TEXT("outside/locked.txt")), true));
	ASSERT_TRUE(PF.SetReadOnly(*P(TEXT("outside/docs")), true));

	for (const bool bLayered : {false, true})
	{
		SCOPED_TRACE(bLayered ? "through a layer" : "physical");
		// The layer lives until the end of the round, and the first round has none. Top is fetched
		// after it and is then the layer, while PF was taken earlier and stays the platform file
		// below.
		TUniquePtr<FFaultInjectingPlatformFile> Layer = bLayered ? MakeUnique<FFaultInjectingPlatformFile>() : nullptr;
		IPlatformFile& Top = FPlatformFileManager::Get().GetPlatformFile();
		ASSERT_TRUE(WriteText(P(TEXT("tree/a.txt")), "a"));
		ASSERT_TRUE(WriteText(P(TEXT("tree/sub/b.txt")), "b"));
		ASSERT_TRUE(Link(TEXT("outside"), TEXT("tree/Extras")));
		ASSERT_TRUE(Link(TEXT("outside/docs"), TEXT("tree/sub/Docs")));
		ASSERT_TRUE(Link(TEXT("outside/locked.txt"), TEXT("tree/sub/locked.txt")));
		ASSERT_TRUE(Link(TEXT("nowhere"), TEXT("tree/sub/dangling")));
		ASSERT_TRUE(Link(TEXT("outside"), TEXT("linked-tree")));
		EXPECT_EQ(Top.IsSymlink(*P(TEXT("tree/Extras"))), ESymlinkResult::Symlink);
		EXPECT_EQ(Top.IsSymlink(*P(TEXT("tree/sub/dangling"))), ESymlinkResult::Symlink);
		EXPECT_EQ(Top.IsSymlink(*P(TEXT("tree/sub"))), ESymlinkResult::NonSymlink);
		// A missing name counts as no link, which is what lets the same question show further down
		// that a link has been removed.
		EXPECT_EQ(Top.IsSymlink(*P(TEXT("tree/missing"))), ESymlinkResult::NonSymlink);

		EXPECT_TRUE(FM.DeleteDirectory(*P(TEXT("tree")), true, true));
		EXPECT_FALSE(FM.DirectoryExists(*P(TEXT("tree"))));
		EXPECT_TRUE(FM.DeleteDirectory(*P(TEXT("linked-tree")), true, true)) << "the folder asked for is itself a link";
		EXPECT_EQ(Top.IsSymlink(*P(TEXT("linked-tree"))), ESymlinkResult::NonSymlink) << "the link is gone";
		ASSERT_TRUE(Link(TEXT("outside/locked.txt"), TEXT("file-link")));
		// The delete may override read-only, and the target is read-only: the override must apply
		// to the link's name and leave the target locked.
		EXPECT_TRUE(FM.Delete(*P(TEXT("file-link")), true, true, true));
		EXPECT_EQ(Top.IsSymlink(*P(TEXT("file-link"))), ESymlinkResult::NonSymlink);

		EXPECT_EQ(ReadText(P(TEXT("outside/docs/keep.txt"))), "keep");
		EXPECT_EQ(ReadText(P(TEXT("outside/locked.txt"))), "locked");
		EXPECT_TRUE(PF.IsReadOnly(*P(TEXT("outside/locked.txt")))) << "what a link leads to is not unlocked";
		EXPECT_TRUE(PF.IsReadOnly(*P(TEXT("outside/docs"))));
	}
	PF.SetReadOnly(*P(TEXT("outside/docs")), false);
	PF.SetReadOnly(*P(TEXT("outside/locked.txt")), false);
}

// Where a path really leads: every link on the way followed, for files and for folders opened with backup semantics.
TEST_F(FileManagerTest, FinalPathFollowsEveryLinkOnTheWay)
{
	ASSERT_TRUE(WriteText(P(TEXT("real/deep/file.txt")), "x"));
	ASSERT_EQ(::symlink(Narrow(P(TEXT("real"))).c_str(), Narrow(P(TEXT("hop"))).c_str()), 0);
	// This link leads to a path that itself passes through hop, so two links have to be followed.
	ASSERT_EQ(::symlink(Narrow(P(TEXT("hop/deep/file.txt"))).c_str(), Narrow(P(TEXT("file-link.txt"))).c_str()), 0);
	// The expected path comes from realpath and not from the folder's own spelling, as the test
	// folder may lie behind a link itself.
	char Resolved[PATH_MAX];
	ASSERT_NE(::realpath(Narrow(P(TEXT("real/deep/file.txt"))).c_str(), Resolved), nullptr);
	const FString Expected = UTF8_TO_TCHAR(Resolved);
	auto Final = [](const FString& Path, DWORD Flags) -> FString
	{
		HANDLE Handle = CreateFileW(*Path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
		if (Handle == INVALID_HANDLE_VALUE)
		{
			return TEXT("<not opened>");
		}
		TCHAR Small[4];
		// With a buffer too small the call returns the length needed with the terminator, with one
		// large enough the length without it. Hence the second result plus 1 must equal the first;
		// 0 means failure.
		const DWORD Needed = GetFinalPathNameByHandleW(Handle, Small, 4, Flags);
		TArray<TCHAR> Buffer;
		Buffer.SetNumZeroed(Needed > 0 ? (int32)Needed : 1);
		const DWORD Length = GetFinalPathNameByHandleW(Handle, Buffer.GetData(), (DWORD)Buffer.Num(), Flags);
		CloseHandle(Handle);
		return Length > 0 && Length + 1 == Needed ? FString((int32)Length, Buffer.GetData()) : FString(TEXT("<failed>"));
	};
	EXPECT_EQ(Final(P(TEXT("file-link.txt")), 0), Expected);
	EXPECT_EQ(Final(P(TEXT("hop/deep/file.txt")), 0), Expected);
	EXPECT_EQ(Final(P(TEXT("hop/deep")), 0), FPaths::GetPath(Expected));
	EXPECT_EQ(Final(P(TEXT("hop/deep/file.txt")), 0x8), TEXT("<failed>")) << "other forms are not supported here";
}

TEST_F(FileManagerTest, LayersComeOffInAnyOrder)
{
	IPlatformFile& Physical = FPlatformFileManager::GetPlatformPhysical();
	TUniquePtr<FFaultInjectingPlatformFile> Lower = MakeUnique<FFaultInjectingPlatformFile>();
	// Made second, so it goes on top of Lower, and a call passes Upper, then Lower, then the
	// physical file.
	TUniquePtr<FFaultInjectingPlatformFile> Upper = MakeUnique<FFaultInjectingPlatformFile>();
	EXPECT_EQ(Upper->GetLowerLevel(), Lower.Get());
	ASSERT_TRUE(WriteText(P(TEXT("x.txt")), "x"));
	EXPECT_EQ(Lower->GetCount(EFileFault::OpenWrite), 1) << "calls pass down the chain";
	EXPECT_EQ(Upper->GetCount(EFileFault::OpenWrite), 1);
	EXPECT_EQ(FPlatformFileManager::Get().FindPlatformFile(TEXT("PhysicalFile")), &Physical);

	// Takes the lower layer out from under the upper one, which must then point at the physical
	// file, or its next call would go to an object that is gone.
	Lower.Reset();
	EXPECT_EQ(Upper->GetLowerLevel(), &Physical);
	ASSERT_TRUE(WriteText(P(TEXT("y.txt")), "y"));
	Upper.Reset();
	EXPECT_EQ(&FPlatformFileManager::Get().GetPlatformFile(), &Physical);
}

// Moves, folder makes, writes and copies decide from the call's own answer wherever they can; whatever they decide
// must be what the looks before them decided: a taken name, a missing source, a read-only folder or file, a folder
// where a file is asked for.
TEST_F(FileManagerTest, PlatformPrimitivesKeepTheirAnswersForEveryStateOfTheNames)
{
	IPlatformFile& PF = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(WriteText(P(TEXT("a.txt")), "a"));
	ASSERT_TRUE(WriteText(P(TEXT("b.txt")), "b"));
	ASSERT_TRUE(WriteText(P(TEXT("ro.txt")), "r"));
	ASSERT_TRUE(PF.SetReadOnly(*P(TEXT("ro.txt")), true));
	ASSERT_TRUE(FM.MakeDirectory(*P(TEXT("dir"))));
	ASSERT_TRUE(WriteText(P(TEXT("locked/in.txt")), "i"));
	ASSERT_TRUE(FM.MakeDirectory(*P(TEXT("locked/sub"))));
	ASSERT_TRUE(PF.SetReadOnly(*P(TEXT("locked")), true));
	ASSERT_EQ(::symlink(Narrow(P(TEXT("nowhere.txt"))).c_str(), Narrow(P(TEXT("dangling.txt"))).c_str()), 0);

	struct FMoveCase
	{
		const TCHAR* To;
		const TCHAR* From;
		bool bMoved;
	};
	// The order matters: the rows that succeed come in pairs that bring a.txt back, so it is in
	// place for the refusals before them and for the check after the loop.
	const FMoveCase Moves[] = {
		{TEXT("missing2.txt"), TEXT("missing.txt"), false},
		{TEXT("b.txt"), TEXT("a.txt"), false},
		{TEXT("a.txt"), TEXT("a.txt"), false},
		{TEXT("dangling.txt"), TEXT("a.txt"), false},
		{TEXT("dir"), TEXT("a.txt"), false},
		{TEXT("locked/a.txt"), TEXT("a.txt"), false},
		{TEXT("out.txt"), TEXT("locked/in.txt"), false},
		{TEXT("nofolder/a.txt"), TEXT("a.txt"), false},
		{TEXT("dir/a.txt"), TEXT("a.txt"), true},
		{TEXT("a.txt"), TEXT("dir/a.txt"), true},
		{TEXT("c.txt"), TEXT("a.txt"), true},
		{TEXT("a.txt"), TEXT("c.txt"), true},
	};
	for (const FMoveCase& Case : Moves)
	{
		EXPECT_EQ(PF.MoveFile(*P(Case.To), *P(Case.From)), Case.bMoved) << Narrow(FString(Case.From)) << " -> " << Narrow(FString(Case.To));
	}
	EXPECT_EQ(ReadText(P(TEXT("a.txt"))), "a");
	EXPECT_EQ(ReadText(P(TEXT("b.txt"))), "b") << "a taken name is never replaced";
	EXPECT_EQ(ReadText(P(TEXT("locked/in.txt"))), "i");
	EXPECT_FALSE(PF.MoveFile(TEXT(""), *P(TEXT("a.txt"))));

	struct FFolderCase
	{
		const TCHAR* Path;
		bool bMade;
	};
	// An existing folder is a success, as the second row for new shows, even inside a locked
	// folder; a file that has the name already is a failure.
	const FFolderCase Folders[] = {
		{TEXT("new"), true},
		{TEXT("new"), true},
		{TEXT("dir"), true},
		{TEXT("a.txt"), false},
		{TEXT("locked/sub"), true},
		{TEXT("locked/other"), false},
		{TEXT("deep/er"), false},
	};
	for (const FFolderCase& Case : Folders)
	{
		EXPECT_EQ(PF.CreateDirectory(*P(Case.Path)), Case.bMade) << Narrow(FString(Case.Path));
		EXPECT_EQ(PF.DirectoryExists(*P(Case.Path)), Case.bMade) << Narrow(FString(Case.Path));
	}
	EXPECT_FALSE(PF.CreateDirectory(TEXT("")));

	struct FWriteCase
	{
		const TCHAR* Path;
		bool bAppend;
		bool bOpened;
		const char* After;
	};
	const FWriteCase Writes[] = {
		{TEXT("w.txt"), false, true, "xy"},
		{TEXT("b.txt"), false, true, "xy"},
		{TEXT("b.txt"), true, true, "xyxy"},
		{TEXT("ro.txt"), false, false, "r"},
		{TEXT("dir"), false, false, "<missing>"},
		{TEXT("locked/in.txt"), false, true, "xy"},
		{TEXT("locked/new.txt"), false, false, "<missing>"},
		{TEXT("nofolder/w.txt"), false, false, "<missing>"},
		{TEXT("dangling.txt"), false, true, "xy"},
		{TEXT("appended.txt"), true, true, "xy"},
		// An append opens what is there as it is, with the same rules.
		{TEXT("ro.txt"), true, false, "r"},
		{TEXT("dir"), true, false, "<missing>"},
		{TEXT("locked/in.txt"), true, true, "xyxy"},
		{TEXT("locked/new.txt"), true, false, "<missing>"},
	};
	// Rows build on each other: b.txt is first replaced by xy and then appended to, giving xyxy,
	// and locked/in.txt goes the same way. A locked folder refuses new names but not writes to
	// files already in it.
	for (const FWriteCase& Case : Writes)
	{
		TUniquePtr<IFileHandle> Handle(PF.OpenWrite(*P(Case.Path), Case.bAppend));
		EXPECT_EQ(Handle.IsValid(), Case.bOpened) << Narrow(FString(Case.Path));
		if (Handle)
		{
			EXPECT_TRUE(Handle->Write((const uint8*)"xy", 2));
			EXPECT_EQ(Handle->Size(), (int64)strlen(Case.After));
		}
		Handle.Reset();
		EXPECT_EQ(ReadText(P(Case.Path)), Case.After) << Narrow(FString(Case.Path));
	}
	EXPECT_EQ(ReadText(P(TEXT("nowhere.txt"))), "xy") << "a dangling link is written through, as before";
	EXPECT_EQ(PF.OpenWrite(TEXT("")), nullptr);
	// A pipe is no file: an append to one with no reader is refused at once rather than waiting for one.
	ASSERT_EQ(::mkfifo(TCHAR_TO_UTF8(*P(TEXT("pipe"))), 0644), 0);
	EXPECT_EQ(PF.OpenWrite(*P(TEXT("pipe")), true), nullptr);
	EXPECT_EQ(PF.OpenWrite(*P(TEXT("pipe")), false), nullptr);

	ASSERT_TRUE(WriteText(P(TEXT("ten.bin")), "0123456789"));
	ASSERT_TRUE(WriteText(P(TEXT("empty.bin")), ""));
	struct FCopyCase
	{
		const TCHAR* To;
		const TCHAR* From;
		int64 Copied;
	};
	const FCopyCase Copies[] = {
		{TEXT("ten2.bin"), TEXT("ten.bin"), 10},
		{TEXT("empty2.bin"), TEXT("empty.bin"), 0},
		{TEXT("b.txt"), TEXT("ten.bin"), 10},
		{TEXT("x.bin"), TEXT("missing.bin"), -1},
		{TEXT("ro.txt"), TEXT("ten.bin"), -1},
		{TEXT("locked/ten.bin"), TEXT("ten.bin"), -1},
		{TEXT("y.bin"), TEXT("dir"), -1},
	};
	for (const FCopyCase& Case : Copies)
	{
		// A number no row expects, so a call that left its output alone would show. Failure has to
		// give -1, as 0 is the proper result of copying an empty file.
		int64 Copied = 12345;
		EXPECT_EQ(PF.CopyFileWithSize(*P(Case.To), *P(Case.From), Copied), Case.Copied >= 0) << Narrow(FString(Case.To));
		EXPECT_EQ(Copied, Case.Copied) << Narrow(FString(Case.To));
		if (Case.Copied >= 0)
		{
			EXPECT_EQ(PF.FileSize(*P(Case.To)), Case.Copied) << Narrow(FString(Case.To));
		}
	}
	EXPECT_EQ(ReadText(P(TEXT("ro.txt"))), "r");

	FFaultInjectingPlatformFile Faults;
	Faults.FailNth(EFileFault::Copy, 1);
	IPlatformFile& Layered = FPlatformFileManager::Get().GetPlatformFile();
	int64 Copied = 12345;
	EXPECT_FALSE(Layered.CopyFileWithSize(*P(TEXT("z.bin")), *P(TEXT("ten.bin")), Copied)) << "the fault layer sees the copy as a copy";
	EXPECT_EQ(Copied, -1);
	EXPECT_FALSE(FM.FileExists(*P(TEXT("z.bin"))));
	EXPECT_TRUE(Layered.CopyFileWithSize(*P(TEXT("z.bin")), *P(TEXT("ten.bin")), Copied));
	EXPECT_EQ(Copied, 10);
	EXPECT_EQ(Faults.GetCount(EFileFault::Copy), 2);

	// A layer that overrides CopyFile sees the copy too; one that copies its own way gives no count.
	struct FOwnCopies : FFaultInjectingPlatformFile
	{
		bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags) override
		{
			++Seen;
			// The own way writes through the top of the chain, which is this layer again, but by
			// opening and writing and not by CopyFile, so it does not call itself.
			return bOwnWay ? FFileHelper::SaveStringToFile(TEXT("own"), To) : FFaultInjectingPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
		}
		int32 Seen = 0;
		bool bOwnWay = false;
	};
	FOwnCopies Own;
	EXPECT_TRUE(FPlatformFileManager::Get().GetPlatformFile().CopyFileWithSize(*P(TEXT("own1.bin")), *P(TEXT("ten.bin")), Copied));
	EXPECT_EQ(Copied, 10);
	Own.bOwnWay = true;
	EXPECT_TRUE(FPlatformFileManager::Get().GetPlatformFile().CopyFileWithSize(*P(TEXT("own2.bin")), *P(TEXT("ten.bin")), Copied));
	// A caller must take -1 with a true result as a copy of unknown size.
	EXPECT_EQ(Copied, -1) << "succeeded, but not by the stand-in's copy";
	EXPECT_EQ(ReadText(P(TEXT("own2.bin"))), "own");
	EXPECT_EQ(Own.Seen, 2);
	ASSERT_TRUE(PF.SetReadOnly(*P(TEXT("locked")), false));
}

// A write on the pool that started while faults were injected still meets them, and is over before they are taken
// away: nothing calls into the removed platform file.
TEST(FaultInjection, PoolWorkStartedUnderTheFaultsFinishesBeforeTheyAreRemoved)
{
	FFileTestFolder Folder;
	ASSERT_TRUE(Folder.IsValid());
	struct FFlags
	{
		std::atomic<bool> bGo{false};
		std::atomic<bool> bDone{false};
		std::atomic<bool> bRefused{false};
	};
	// Shared with the task, which may outlive this test if the faults do not wait for it.
	const std::shared_ptr<FFlags> Flags = std::make_shared<FFlags>();
	const FString Target = Folder / TEXT("Late.bin");
	{
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::OpenWrite);
		UE::StandIn::QueuePoolTask([Flags, Target]()
		{
			while (!Flags->bGo.load())
			{
				std::this_thread::yield();
			}
			TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Target));
			Flags->bRefused = !Writer.IsValid();
			// Set last, so that whoever sees it can rely on bRefused as well.
			Flags->bDone = true;
		});
		// Set before the block ends, because the layer's destructor waits for the task, and the
		// task waits for this flag.
		Flags->bGo = true;
	}
	EXPECT_TRUE(Flags->bDone.load());
	EXPECT_TRUE(Flags->bRefused.load());
	// The pool is drained before the last check, so a task still running cannot make the file
	// after it was looked for.
	UE::StandIn::WaitForThreadPoolToDrain(120.0);
	EXPECT_FALSE(IFileManager::Get().FileExists(*Target));
}
