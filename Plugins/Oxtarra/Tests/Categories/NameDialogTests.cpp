/*
 * Answers the modal name prompt with simulated clicks and keys and compares the outcome. A test
 * gives the Slate test driver a handler and then calls OpenModal; while that call is running, the
 * handler answers the window and stores what it saw in fixture fields or captured locals, which
 * are checked after the return. The handler must therefore be set before the prompt opens.
 */
#include "OxtarraTestEnvironment.h"
#include "SZellvaneNameDialog.h"

#include "Framework/Application/SlateApplication.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/SWindow.h"

namespace
{
	enum class EAnswer
	{
		Ok,
		Enter,
		CloseButton,
		// Enter first; when the window is still open afterwards, OK.
		EnterThenOk,
	};

	struct FPromptCase
	{
		const char* What;
		const TCHAR* ParentPath;
		const TCHAR* InitialText;
		bool bNoSlash;
		// What the box holds before typing. With parent "Trees/" and initial text "trees/Oak" it
		// is "Oak", as the prefix is matched without regard to letter case.
		const TCHAR* ExpectedBox;
		// Null leaves the box as it was.
		const TCHAR* Typed;
		EAnswer Answer;
		bool bExpectedReturn;
		const TCHAR* ExpectedName;
		bool bExpectEnterIgnored = false;
	};
}

class FNameDialogTest : public FOxtarraTestEnvironment
{
protected:
	void TearDown() override
	{
		// The fixture object outlives TearDown, so without this the driver would still exist while
		// the base environment is taken down.
		Driver.Reset();
		FOxtarraTestEnvironment::TearDown();
	}

	// Answers the prompt as a user would: looks at the box, types, then presses Enter, clicks OK or closes it.
	void Answer(const FPromptCase& Case, const TSharedRef<SWindow>& Window)
	{
		// A second call for one prompt means the first answer left the window open. OK is then
		// clicked whatever Case.Answer says, and the flag makes a row fail that did not expect
		// this.
		if (Rounds++ > 0)
		{
			bEnterLeftItOpen = true;
			Driver->Click(Driver->FindByText(TEXT("确定")));
			return;
		}
		const TSharedPtr<SWidget> Box = Driver->FindByType(TEXT("SEditableText"));
		ASSERT_TRUE(Box.IsValid());
		BoxText = FSlateTestDriver::GetWidgetText(Box.ToSharedRef());
		PrefixShown = Driver->FindByText(Case.ParentPath).IsValid();
		Driver->Click(Box);
		if (Case.Typed != nullptr)
		{
			Driver->TypeText(Case.Typed);
		}
		switch (Case.Answer)
		{
		case EAnswer::Ok:
			Driver->Click(Driver->FindByText(TEXT("确定")));
			break;
		case EAnswer::Enter:
		case EAnswer::EnterThenOk:
			Driver->PressKey(EKeys::Enter);
			break;
		case EAnswer::CloseButton:
			Driver->CloseWindowByTitleBar(Window);
			break;
		}
	}

	TUniquePtr<FSlateTestDriver> Driver;
	int32 Rounds = 0;
	FString BoxText;
	bool PrefixShown = false;
	bool bEnterLeftItOpen = false;
};

TEST_F(FNameDialogTest, AnswersThroughTheWindowGiveTheTrimmedPathOrNothing)
{
	const FPromptCase Cases[] = {
		{"prefix and matching initial text", TEXT("Trees/"), TEXT("Trees/"), false, TEXT(""), TEXT("Pines"), EAnswer::Ok, true, TEXT("Trees/Pines")},
		{"blanks after the prefix", TEXT("Trees/"), TEXT("Trees/"), false, TEXT(""), TEXT("   "), EAnswer::Ok, false, nullptr},
		{"initial text without the prefix", TEXT("Props/"), TEXT("Rocks"), false, TEXT("Rocks"), nullptr, EAnswer::Ok, true, TEXT("Props/Rocks")},
		{"prefix in other letter case", TEXT("Trees/"), TEXT("trees/Oak"), false, TEXT("Oak"), nullptr, EAnswer::Ok, true, TEXT("Trees/Oak")},
		{"slash under a prefix: Enter ignored, OK takes it", TEXT("Props/"), TEXT(""), false, TEXT(""), TEXT("a/b"), EAnswer::EnterThenOk, true, TEXT("Props/a/b"), true},
		{"slash with the flag: Enter ignored, OK takes it", TEXT(""), TEXT(""), true, TEXT(""), TEXT("a/b"), EAnswer::EnterThenOk, true, TEXT("a/b"), true},
		{"slash free without prefix and flag", TEXT(""), TEXT(""), false, TEXT(""), TEXT("Trees/Pines"), EAnswer::Enter, true, TEXT("Trees/Pines")},
		{"blanks around a name", TEXT(""), TEXT(" Oak "), false, TEXT(" Oak "), nullptr, EAnswer::Ok, true, TEXT("Oak")},
		{"blanks only", TEXT(""), TEXT(""), false, TEXT(""), TEXT("  "), EAnswer::Ok, false, nullptr},
		{"close button after typing", TEXT(""), TEXT(""), false, TEXT(""), TEXT("Oak"), EAnswer::CloseButton, false, nullptr},
	};
	Driver = MakeUnique<FSlateTestDriver>();
	for (const FPromptCase& Case : Cases)
	{
		// One fixture serves all rows. A leftover round count would make Answer skip the typing
		// and go straight to OK.
		Rounds = 0;
		bEnterLeftItOpen = false;
		FString Title;
		// Case and Title are captured by reference; they stay alive because OpenModal returns
		// within this loop pass and the next pass installs a new handler.
		Driver->SetModalWindowHandler([this, &Case, &Title](const TSharedRef<SWindow>& Window) {
			Title = Window->GetTitle().ToString();
			Answer(Case, Window);
		});
		// A marker value: rows that expect false also expect to find it again, which shows that a
		// refused prompt does not write the out parameter.
		FString Name = TEXT("untouched");
		const bool bReturned = SZellvaneNameDialog::OpenModal(FText::FromString(TEXT("重命名分类")), Case.InitialText, Name, FText::GetEmpty(), Case.ParentPath, Case.bNoSlash);
		EXPECT_EQ(bReturned, Case.bExpectedReturn) << Case.What;
		EXPECT_EQ(Name, Case.ExpectedName != nullptr ? FString(Case.ExpectedName) : FString(TEXT("untouched"))) << Case.What;
		EXPECT_EQ(BoxText, FString(Case.ExpectedBox)) << Case.What;
		EXPECT_EQ(Title, TEXT("重命名分类")) << Case.What;
		EXPECT_EQ(bEnterLeftItOpen, Case.bExpectEnterIgnored) << Case.What;
		if (*Case.ParentPath != 0)
		{
			EXPECT_TRUE(PrefixShown) << Case.What;
		}
		EXPECT_TRUE(Driver->FindWindowByTitle(TEXT("重命名分类")) == nullptr) << Case.What;
	}
}

TEST_F(FNameDialogTest, CancelAndCustomOkLabel)
{
	Driver = MakeUnique<FSlateTestDriver>();
	bool bCustomLabel = false;
	Driver->SetModalWindowHandler([this, &bCustomLabel](const TSharedRef<SWindow>&) {
		// The labels are looked up while the window is still open, before Cancel is clicked.
		bCustomLabel = Driver->FindByText(TEXT("创建")).IsValid() && Driver->FindByText(TEXT("确定")) == nullptr;
		Driver->Click(Driver->FindByType(TEXT("SEditableText")));
		Driver->TypeText(TEXT("Oak"));
		Driver->Click(Driver->FindByText(TEXT("取消")));
	});
	FString Name = TEXT("untouched");
	EXPECT_FALSE(SZellvaneNameDialog::OpenModal(FText::FromString(TEXT("Name")), TEXT(""), Name, FText::FromString(TEXT("创建"))));
	EXPECT_EQ(Name, TEXT("untouched"));
	EXPECT_TRUE(bCustomLabel);
}

TEST_F(FNameDialogTest, FalseAtOnceWithoutAUserInterface)
{
	// This test makes no driver. With an application still running, a false below would not prove
	// the early return, and a prompt could open with no handler to answer it.
	ASSERT_FALSE(FSlateApplication::IsInitialized());
	FString Name = TEXT("untouched");
	EXPECT_FALSE(SZellvaneNameDialog::OpenModal(FText::FromString(TEXT("Name")), TEXT("Oak"), Name));
	EXPECT_EQ(Name, TEXT("untouched"));
}
