/*
 * Builds one window with a fixed set of controls and returns it with handles to them, so tests can
 * click, type and inspect without searching the tree. The options and the click count live in
 * shared objects that the controls refer to, and therefore stay valid when the struct is returned
 * or copied.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWindow.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/AppStyle.h"

namespace SlateTest
{
	// The window the painting and windowed-mode tests show: a text box, a combo, a check box, a button and
	// a Chinese label.
	struct FTestWindow
	{
		// A TSharedRef cannot be null, so an empty window stands here until MakeTestWindow assigns
		// the real one.
		TSharedRef<SWindow> Window = SNew(SWindow);
		TSharedPtr<SEditableTextBox> TextBox;
		TSharedPtr<SComboBox<TSharedPtr<FString>>> Combo;
		TSharedPtr<SCheckBox> CheckBox;
		TSharedPtr<SButton> Button;
		TSharedPtr<STextBlock> ChineseLabel;
		// The combo is given the address of this array. Keeping the array on the heap means that
		// address survives a move of the struct.
		TSharedRef<TArray<TSharedPtr<FString>>> Options = MakeShared<TArray<TSharedPtr<FString>>>();
		TSharedRef<int32> Clicks = MakeShared<int32>(0);
	};

	inline FTestWindow MakeTestWindow()
	{
		FTestWindow Test;
		Test.Options->Add(MakeShared<FString>(TEXT("静态网格体")));
		Test.Options->Add(MakeShared<FString>(TEXT("Material")));
		// The initial selection is the very pointer stored in the options, not a second string
		// with equal text.
		TSharedPtr<FString> First = (*Test.Options)[0];
		// The click handler captures this shared reference by value, so it keeps the counter alive
		// and does not depend on the local Test.
		TSharedRef<int32> Clicks = Test.Clicks;
		Test.Window = SNew(SWindow)
			.Title(FText::FromString(TEXT("Oxtarra 测试窗口")))
			.ClientSize(FVector2D(420, 260))
			.AutoCenter(EAutoCenter::None)
			[
				SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("ToolPanel.GroupBorder")).Padding(12.0f)
				[
					SNew(SVerticalBox)
					+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 8.0f)
					[
						SAssignNew(Test.ChineseLabel, STextBlock)
						.Text(FText::FromString(TEXT("这次保存会带上以下内容")))
						.Font(FAppStyle::Get().GetFontStyle("BoldFont"))
					]
					+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 8.0f)
					[
						SAssignNew(Test.TextBox, SEditableTextBox).HintText(FText::FromString(TEXT("搜索 名称 / 标签")))
					]
					+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 8.0f).HAlign(HAlign_Left)
					[
						SAssignNew(Test.Combo, SComboBox<TSharedPtr<FString>>)
						.OptionsSource(&Test.Options.Get())
						.InitiallySelectedItem(First)
						.OnGenerateWidget_Lambda([](TSharedPtr<FString> Item) -> TSharedRef<SWidget> { return SNew(STextBlock).Text(FText::FromString(*Item)); })
						[
							SNew(STextBlock).Text(FText::FromString(TEXT("类型：静态网格体")))
						]
					]
					+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 8.0f)
					[
						SAssignNew(Test.CheckBox, SCheckBox)[SNew(STextBlock).Text(FText::FromString(TEXT("只看收藏")))]
					]
					+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)
					[
						SAssignNew(Test.Button, SButton)
						.Text(FText::FromString(TEXT("确定并保存")))
						.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("PrimaryButton"))
						.OnClicked_Lambda([Clicks]() { ++*Clicks; return FReply::Handled(); })
					]
				]
			];
		return Test;
	}
}
