/*
 * Compares FZellvaneSourceFileFacts with the real disk, both while it answers file by file and
 * once it has listed a folder. The tests build a folder of files, a sub-folder and symbolic links
 * under RootDir, call Begin and ask until a listing is made. The second test then adds a file and
 * follows it through Forget and End to see when answers change.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneSourceFileFacts.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

#include <unistd.h>

class SourceFileFacts : public FOxtarraTestEnvironment
{
protected:
	FString Folder() const { return FPaths::Combine(RootDir, TEXT("Content/Props")); }
	FString In(const TCHAR* Name) const { return FPaths::Combine(Folder(), Name); }

	// Files, a sub-folder, links to a file, to a folder and to nothing.
	void MakeFolder() const
	{
		WriteText(In(TEXT("SM_Chair.uasset")), TEXT("chair"));
		WriteText(In(TEXT("SM_Chair.ubulk")), TEXT("bulk"));
		WriteText(In(TEXT("sm_table.uexp")), TEXT(""));
		IFileManager::Get().MakeDirectory(*In(TEXT("SM_Sub.uexp")), true);
		ASSERT_EQ(symlink(TCHAR_TO_UTF8(*In(TEXT("SM_Chair.uasset"))), TCHAR_TO_UTF8(*In(TEXT("SM_Link.uasset")))), 0);
		ASSERT_EQ(symlink(TCHAR_TO_UTF8(*In(TEXT("SM_Sub.uexp"))), TCHAR_TO_UTF8(*In(TEXT("SM_FolderLink.uasset")))), 0);
		ASSERT_EQ(symlink(TCHAR_TO_UTF8(*In(TEXT("Nowhere"))), TCHAR_TO_UTF8(*In(TEXT("SM_Dangling.uasset")))), 0);
	}
};

// Asked first file by file, then from the folder's listing: the answers are those of the disk either way.
TEST_F(SourceFileFacts, AnswersAsTheDiskDoesBeforeAndAfterTheFolderIsListed)
{
	MakeFolder();
	// The odd spellings are compared with what FPaths and IFileManager say, not with fixed
	// answers, so the test holds whether or not the disk's file system folds letter case.
	const TCHAR* const Names[] = {TEXT("SM_Chair.uasset"), TEXT("SM_Chair.ubulk"), TEXT("SM_Chair.uexp"), TEXT("sm_chair.uasset"), TEXT("SM_CHAIR.UASSET"),
		TEXT("sm_table.uexp"), TEXT("SM_Table.uexp"), TEXT("SM_Sub.uexp"), TEXT("SM_Link.uasset"), TEXT("SM_FolderLink.uasset"), TEXT("SM_Dangling.uasset"),
		TEXT("Nowhere"), TEXT("")};
	FZellvaneSourceFileFacts Facts;
	Facts.Begin();
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		for (const TCHAR* Name : Names)
		{
			EXPECT_EQ(Facts.FileExists(In(Name)), FPaths::FileExists(In(Name))) << "pass " << Pass << ": " << TCHAR_TO_UTF8(Name);
			EXPECT_EQ(Facts.FileSize(In(Name)), IFileManager::Get().FileSize(*In(Name))) << "pass " << Pass << ": " << TCHAR_TO_UTF8(Name);
		}
	}
	// Repeated passes and links do not add listings: the names are direct children of one folder,
	// so one listing serves them.
	EXPECT_EQ(Facts.GetListedFolderCount(), 1);
	EXPECT_FALSE(Facts.FileExists(FPaths::Combine(RootDir, TEXT("NoFolder/a.uasset"))));
	// Together with the question above, this goes past the number of questions that precedes a
	// listing, so a folder that does not exist must keep answering false beyond that point too.
	for (int32 Question = 0; Question < FZellvaneSourceFileFacts::QuestionsBeforeListing + 2; ++Question)
	{
		EXPECT_FALSE(Facts.FileExists(FPaths::Combine(RootDir, FString::Printf(TEXT("NoFolder/%d.uasset"), Question))));
	}
	Facts.End();
}

// A folder listed before a file was written there answers from its listing until the plan forgets it; outside
// a plan nothing is kept at all.
TEST_F(SourceFileFacts, ForgetAndEndMakeLaterFilesVisible)
{
	MakeFolder();
	FZellvaneSourceFileFacts Facts;
	Facts.Begin();
	// The <= asks one question more than QuestionsBeforeListing. Asking about the same file again
	// counts as well, which is why one name is enough to get the folder listed.
	for (int32 Question = 0; Question <= FZellvaneSourceFileFacts::QuestionsBeforeListing; ++Question)
	{
		EXPECT_TRUE(Facts.FileExists(In(TEXT("SM_Chair.uasset"))));
	}
	ASSERT_EQ(Facts.GetListedFolderCount(), 1);
	WriteText(In(TEXT("M_Fresh.uasset")), TEXT("fresh"));
	Facts.Forget();
	EXPECT_TRUE(Facts.FileExists(In(TEXT("M_Fresh.uasset"))));
	EXPECT_EQ(Facts.FileSize(In(TEXT("M_Fresh.uasset"))), 5);
	Facts.End();

	WriteText(In(TEXT("M_Fresh.uasset")), TEXT("fresher"));
	// "fresher" has 7 characters and "fresh" had 5, so a size kept from the ended plan would show
	// up here as 5.
	EXPECT_EQ(Facts.FileSize(In(TEXT("M_Fresh.uasset"))), 7);
	IFileManager::Get().Delete(*In(TEXT("M_Fresh.uasset")));
	EXPECT_FALSE(Facts.FileExists(In(TEXT("M_Fresh.uasset"))));
	EXPECT_EQ(Facts.GetListedFolderCount(), 0);
}
