// The panel's side of the library registry: the options of the drawer's library combo, switching between
// libraries, and the operations menu (add, change root, open folder, remove). The registry and the switch itself
// belong to the manager; here is the order in which the panel calls it, resets its own state and reports.
#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"
#include "ZellvaneMenuChoice.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "DesktopPlatformModule.h"
#include "HAL/PlatformProcess.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// Folder dialogs open a moment after the click, outside the menu's own click handling.
	constexpr float LibraryDialogDelaySeconds = 0.05f;

	// Used by the plain entries and by the remove entry, which differ in label colour and in how
	// their click is bound.
	TSharedRef<SWidget> MakeLibraryOpButton(const FText& Label, const FText& ToolTip, const FSlateColor& LabelColor, FOnClicked OnClicked)
	{
		return SNew(SButton)
			.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
			.ContentPadding(FMargin(10.0f, 5.0f))
			.HAlign(HAlign_Left)
			.ToolTipText(ToolTip)
			.OnClicked(ZellvaneMenuChoice::CloseMenusThen(OnClicked))
			[
				SNew(STextBlock).Text(Label).Font(FAppStyle::Get().GetFontStyle("NormalFont")).ColorAndOpacity(LabelColor)
			];
	}

	// The last segment of a folder as the dialog returned it, trailing separators ignored.
	FString LastFolderSegment(const FString& Folder)
	{
		// "D:\Art\Shared\" becomes "D:/Art/Shared/", loses its last slash and yields "Shared". The
		// trailing separators have to go because the clean filename is what follows the last one.
		// A path made of nothing but separators yields an empty name.
		FString Trimmed = Folder.Replace(TEXT("\\"), TEXT("/"));
		while (Trimmed.EndsWith(TEXT("/")))
		{
			Trimmed.LeftChopInline(1);
		}
		return FPaths::GetCleanFilename(Trimmed);
	}

	void PostNoDialogService(const FText& Message)
	{
		ZellvaneNotify::Post(Message, 9.0f, SNotificationItem::CS_None);
	}
}

// Refills the combo's options from the manager and picks the current one again.
// CurrentLibraryOption has to be one of the objects in LibraryOptions, as shared pointers compare
// by address and not by text. With no libraries registered it stays null.
void SZellvaneBrowser::RebuildLibraryOptions()
{
	LibraryOptions.Empty();
	CurrentLibraryOption.Reset();
	const FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString ActiveName = Manager.GetActiveLibraryName();
	for (const FZellvaneSettings::FZellvaneLocation& Library : Manager.GetLibraries())
	{
		// New option objects on every rebuild: the combo's list and caption read them afresh.
		TSharedPtr<FString> Option = MakeShared<FString>(Library.Name);
		LibraryOptions.Add(Option);
		// Names are compared without case here, in SwitchLibrary and in RemoveLibrary; the three
		// have to agree on which library is the active one.
		if (Library.Name.Equals(ActiveName, ESearchCase::IgnoreCase))
		{
			CurrentLibraryOption = Option;
		}
	}
	// The active name matched no registered library, so the first one stands in to keep the
	// caption from being empty.
	if (!CurrentLibraryOption.IsValid() && LibraryOptions.Num() > 0)
	{
		CurrentLibraryOption = LibraryOptions[0];
	}
}

void SZellvaneBrowser::SwitchLibrary(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	// A combo box can report a cleared selection as a null option.
	if (!Option.IsValid())
	{
		return;
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Name = *Option;
	// Picking the active library again ends here, so the filters and the category history survive
	// it.
	if (Name.Equals(Manager.GetActiveLibraryName(), ESearchCase::IgnoreCase))
	{
		return;
	}
	if (Manager.SetActiveLibrary(Name))
	{
		// Holds only until the rebuild below, which makes new option objects and chooses among
		// them again.
		CurrentLibraryOption = Option;
		// The root is read after the switch, so the notice shows the folder of the library just
		// chosen.
		ZellvaneNotify::Post(FText::Format(LOCTEXT("SwitchedLibraryFmt", "已切换到库\"{0}\"（{1}）"), FText::FromString(Name),
			FText::FromString(Manager.GetLibraryRoot())), 5.0f, SNotificationItem::CS_Success);
	}
	else
	{
		ZellvaneNotify::Post(FText::Format(LOCTEXT("SwitchLibraryFailedFmt", "无法切换到库\"{0}\""), FText::FromString(Name)), 9.0f,
			SNotificationItem::CS_None);
	}
	// Also after a failure: the caption returns to the library that is really active.
	RebuildLibraryOptions();
	ResetAllFilters();
	ResetCategoryHistoryToAll();
}

void SZellvaneBrowser::ResetCategoryHistoryToAll()
{
	CategoryHistory.Empty();
	// The index is reset along with the list, so the push does not start from a position in a
	// history that is gone. The new history begins with the "__ALL__" category.
	CategoryHistoryIndex = -1;
	PushCategoryHistory(TEXT("__ALL__"));
}

TSharedRef<SWidget> SZellvaneBrowser::BuildLibraryOpsMenu()
{
	return SNew(SBox).MinDesiredWidth(260.0f).Padding(4.0f).Tag(TEXT("Zellvane.LibraryOpsMenu"))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()
			[
				LibraryOpsMenuEntryLambda(LOCTEXT("LibOpAdd", "新增Oxtarra…"), LOCTEXT("LibOpAddTip", "注册另一个库目录（例如网络盘上的团队共享库）"),
					MakePanelAction(&SZellvaneBrowser::OnAddLibraryClicked))
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				LibraryOpsMenuEntryLambda(LOCTEXT("LibOpChangeRoot", "更改Oxtarra目录…"), LOCTEXT("LibOpChangeRootTip", "换一个库目录（所有工程共用这个设置）"),
					MakePanelAction(&SZellvaneBrowser::OnChangeLibraryRootClicked))
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				LibraryOpsMenuEntryLambda(LOCTEXT("LibOpOpenFolder", "在资源管理器中打开"), LOCTEXT("LibOpOpenFolderTip", "在文件资源管理器里打开Oxtarra目录"),
					MakePanelAction(&SZellvaneBrowser::OpenLibraryFolderLambda))
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 6.0f, 0.0f, 0.0f))
			[
				MakeLibraryOpButton(LOCTEXT("LibOpRemove", "删除Oxtarra…"),
					LOCTEXT("LibOpRemoveTip", "把当前Oxtarra从列表里删除（不会删除磁盘上的文件），删除前会弹出确认"), FStyleColors::Error,
					FOnClicked::CreateSP(this, &SZellvaneBrowser::RemoveLibrary))
			]
		];
}

// The action is copied into the click handler because the button outlives this call. An empty
// action still gives a button, whose click is handled and does nothing.
TSharedRef<SWidget> SZellvaneBrowser::LibraryOpsMenuEntryLambda(const FText& Label, const FText& ToolTip, TFunction<FReply()> Action)
{
	return MakeLibraryOpButton(Label, ToolTip, FStyleColors::Foreground,
		FOnClicked::CreateLambda([Action]() { return Action ? Action() : FReply::Handled(); }));
}

FReply SZellvaneBrowser::OnAddLibraryClicked()
{
	// At most one add dialog queued: further clicks before it opens do nothing.
	if (!bAddLibraryDialogPending)
	{
		// Set before the ticker is added and cleared when AddLibraryDeferredLambda runs, so it
		// covers just the wait between the click and the dialog.
		bAddLibraryDialogPending = true;
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::AddLibraryDeferredLambda), LibraryDialogDelaySeconds);
	}
	return FReply::Handled();
}

// Queues in the same way as the add dialog but with a flag of its own, so one waiting dialog does
// not block the other.
FReply SZellvaneBrowser::OnChangeLibraryRootClicked()
{
	if (!bChangeRootDialogPending)
	{
		bChangeRootDialogPending = true;
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::ChangeRootDeferredLambda), LibraryDialogDelaySeconds);
	}
	return FReply::Handled();
}

// Bound weakly: a panel closed while its dialog was queued is never called, and nothing opens.
bool SZellvaneBrowser::AddLibraryDeferredLambda(float DeltaTime)
{
	(void)DeltaTime;
	// Cleared before the dialog opens, not after it closes: the call below returns only when the
	// user is done, and the flag is not meant to span that time.
	bAddLibraryDialogPending = false;
	ShowAddLibraryDialog();
	// Returning false removes the ticker, so each queued click opens the dialog once.
	return false;
}

bool SZellvaneBrowser::ChangeRootDeferredLambda(float DeltaTime)
{
	(void)DeltaTime;
	bChangeRootDialogPending = false;
	ShowChangeLibraryRootDialog();
	return false;
}

// Registers the picked folder as a library and makes it the active one. Without a dialog service
// or a picked folder it posts a notice and returns before the registry is touched.
void SZellvaneBrowser::ShowAddLibraryDialog()
{
	IDesktopPlatform* DesktopPlatform = FDesktopPlatformModule::Get();
	if (DesktopPlatform == nullptr)
	{
		PostNoDialogService(LOCTEXT("NoDesktopPlatformAdd", "无法打开文件夹对话框, 请直接改 settings.json"));
		return;
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FString Folder;
	const bool bPicked = ZellvaneModalWait::WhileWaiting([&] {
		// The dialog opens at the active library's root and writes the picked path into Folder.
		return DesktopPlatform->OpenDirectoryDialog(GetDialogParentWindowHandle(),
			LOCTEXT("PickLibraryFolderTitle", "选择要注册为另一个Oxtarra的文件夹").ToString(), Manager.GetLibraryRoot(), Folder);
	});
	UE_LOG(LogOxtarra, Display, TEXT("[library] add dialog: picked=%d folder=\"%s\""), bPicked ? 1 : 0, *Folder);
	// A dialog that reports success but returns no path counts as cancelled.
	if (!bPicked || Folder.IsEmpty())
	{
		ZellvaneNotify::Post(LOCTEXT("AddLibraryCancelled", "没有选择文件夹（对话框被取消或没返回路径），Oxtarra没有新增。"), 9.0f, SNotificationItem::CS_None);
		return;
	}
	// The registered name can differ from the segment: a clash gets a number, a known folder keeps its entry.
	const FString Name = Manager.AddLibrary(LastFolderSegment(Folder), Folder);
	// EnsureLibraryLayout is not told which library to prepare, so the new one is made active
	// first. The name is the one AddLibrary returned, not the folder segment.
	Manager.SetActiveLibrary(Name);
	Manager.EnsureLibraryLayout();
	// Comes after the switch, so the new library is both in the options and picked as the current
	// one.
	RebuildLibraryOptions();
	ResetAllFilters();
	ZellvaneNotify::Post(FText::Format(LOCTEXT("AddedLibraryFmt", "已新增并切换到Oxtarra「{0}」（{1}）"), FText::FromString(Name), FText::FromString(Folder)),
		5.0f, SNotificationItem::CS_Success);
}

// Gives the library a different root folder instead of registering another entry. The checks run
// as in ShowAddLibraryDialog, and a cancelled dialog leaves the root as it was.
void SZellvaneBrowser::ShowChangeLibraryRootDialog()
{
	IDesktopPlatform* DesktopPlatform = FDesktopPlatformModule::Get();
	if (DesktopPlatform == nullptr)
	{
		PostNoDialogService(LOCTEXT("NoDesktopPlatform", "无法打开文件夹对话框, 请直接改 settings.json"));
		return;
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FString Folder;
	const bool bPicked = ZellvaneModalWait::WhileWaiting([&] {
		return DesktopPlatform->OpenDirectoryDialog(GetDialogParentWindowHandle(), LOCTEXT("PickLibraryRootTitle", "选择Oxtarra根目录").ToString(),
			Manager.GetLibraryRoot(), Folder);
	});
	UE_LOG(LogOxtarra, Display, TEXT("[library] change-root dialog: picked=%d folder=\"%s\""), bPicked ? 1 : 0, *Folder);
	if (!bPicked || Folder.IsEmpty())
	{
		ZellvaneNotify::Post(LOCTEXT("ChangeLibraryCancelled", "没有选择文件夹（对话框被取消或没返回路径）。"), 9.0f, SNotificationItem::CS_None);
		return;
	}
	// The rescan's library notification refreshes the panel; options, filters and history stay as they are.
	Manager.SetLibraryRoot(Folder);
	// The new root has to be set before this call, which takes no folder of its own.
	Manager.EnsureLibraryLayout();
	ZellvaneNotify::Post(FText::Format(LOCTEXT("LibraryChangedFmt", "Oxtarra目录已改为：{0}"), FText::FromString(Folder)), 5.0f,
		SNotificationItem::CS_Success);
}

FReply SZellvaneBrowser::OpenLibraryFolderLambda()
{
	// The layout call also returns the root, so the folder shown is the one it has just dealt
	// with.
	const FString Root = FZellvaneManager::Get().EnsureLibraryLayout();
	FPlatformProcess::ExploreFolder(*Root);
	return FReply::Handled();
}

// Takes the active library off the list after a confirmation. Each early return leaves the list
// and the panel's state as they were.
FReply SZellvaneBrowser::RemoveLibrary()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// A local copy of the list. Active points into it, so the pointer stays valid while the
	// question is open, whatever happens to the manager's own list.
	const TArray<FZellvaneSettings::FZellvaneLocation> Libraries = Manager.GetLibraries();
	const FString ActiveName = Manager.GetActiveLibraryName();
	const FZellvaneSettings::FZellvaneLocation* Active = Libraries.FindByPredicate([&ActiveName](const FZellvaneSettings::FZellvaneLocation& Library)
	{
		return Library.Name.Equals(ActiveName, ESearchCase::IgnoreCase);
	});
	if (Active == nullptr)
	{
		return FReply::Handled();
	}
	// Asked before the confirmation, so the user is not made to confirm a removal that cannot go
	// through. With two or more libraries the question follows.
	if (Libraries.Num() == 1)
	{
		ZellvaneModalWait::Ask(EAppMsgType::Ok, LOCTEXT("RemoveLibraryLastOnly", "至少要保留一个Oxtarra，最后一个不能删除。\n\n可以先用「新增Oxtarra…」注册一个新的，再删除这个。"));
		return FReply::Handled();
	}
	const FString Name = Active->Name;
	const FText Question = FText::Format(LOCTEXT("RemoveLibraryConfirmFmt",
		"确定要删除Oxtarra「{0}」吗？\n\n目录：{1}\n\n只会从Oxtarra列表里移除，不会删除磁盘上的文件。\n删除后会自动切换到其他Oxtarra。"),
		FText::FromString(Name), FText::FromString(Active->Path));
	// Anything but Yes keeps the library.
	if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
	{
		return FReply::Handled();
	}
	// The manager has the last word, since the count checked above was taken before the user
	// answered.
	if (!Manager.RemoveLibrary(Name))
	{
		ZellvaneModalWait::Ask(EAppMsgType::Ok, LOCTEXT("RemoveLibraryFailed", "删除失败：至少要保留一个Oxtarra。"));
		return FReply::Handled();
	}
	// The options are read again once the library is gone. The refresh comes after the filters and
	// the history are reset, so it does not run with choices made in the removed library.
	RebuildLibraryOptions();
	ResetAllFilters();
	ResetCategoryHistoryToAll();
	RefreshFromLibrary();
	// The active name is asked for again because ActiveName still holds the library just removed.
	ZellvaneNotify::Post(FText::Format(LOCTEXT("RemovedLibraryFmt", "已删除Oxtarra「{0}」，当前Oxtarra：{1}"), FText::FromString(Name),
		FText::FromString(Manager.GetActiveLibraryName())), 5.0f, SNotificationItem::CS_Success);
	return FReply::Handled();
}

// Goes through the click handler, so the pending flag and the short delay apply here too: the
// dialog is not open yet when this returns.
void SZellvaneBrowser::DebugTriggerAddLibraryDialog()
{
	UE_LOG(LogOxtarra, Display, TEXT("[library] DebugTriggerAddLibraryDialog() called"));
	OnAddLibraryClicked();
}

#undef LOCTEXT_NAMESPACE
