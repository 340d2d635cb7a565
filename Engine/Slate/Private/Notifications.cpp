/*
 * Shows notifications stacked in the lower right corner of a window and moves each one through
 * fade-in, display, expiry and fade-out. The manager keeps the items in an array and in a list
 * widget, which change together, and hangs that list on a window as an overlay. Its Tick advances
 * the fades with a single clock reading and drops finished items, so nothing fades or disappears
 * unless Tick is called regularly. Item widgets read their text, icons and visibility through
 * bound methods, so later changes to an item show without a rebuild.
 */
#include "Framework/Notifications/NotificationManager.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/Images/SThrobber.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "HAL/PlatformTime.h"
#include "Styling/CoreStyle.h"
#include "Styling/StyleColors.h"
#include "SlateApplicationPrivate.h"

#include <algorithm>

DEFINE_LOG_CATEGORY_STATIC(LogSlateNotifications, Log, All);

void SNotificationItem::Construct(const FArguments& InArgs, const FNotificationInfo& Info)
{
	Text = Info.Text;
	SubText = Info.SubText;
	Hyperlink = Info.Hyperlink;
	HyperlinkText = Info.HyperlinkText;
	FadeInDuration = Info.FadeInDuration;
	FadeOutDuration = Info.FadeOutDuration;
	ExpireDuration = Info.ExpireDuration;
	bFireAndForget = Info.bFireAndForget;
	bUseThrobber = Info.bUseThrobber;
	bUseSuccessFailIcons = Info.bUseSuccessFailIcons;
	// The fade-in is timed from construction, not from the first tick.
	StateStartTime = FPlatformTime::Seconds();
	const ISlateStyle& Style = FCoreStyle::Get();

	TSharedRef<SHorizontalBox> Buttons = SNew(SHorizontalBox);
	for (const FNotificationButtonInfo& Button : Info.ButtonDetails)
	{
		// The lambdas outlive Info, so each button keeps its own copy of the details.
		const FNotificationButtonInfo Copy = Button;
		Buttons->AddSlot().AutoWidth().Padding(0.0f, 0.0f, 4.0f, 0.0f)
			[
				SNew(SButton)
				.Text(Button.Text)
				.ToolTipText(Button.ToolTip)
				.OnClicked_Lambda([Copy]() { Copy.Callback.ExecuteIfBound(); return FReply::Handled(); })
				.Visibility_Lambda([this, Copy]() {
					switch (CompletionState)
					{
					case CS_Pending: return Copy.VisibilityOnPending;
					case CS_Success: return Copy.VisibilityOnSuccess;
					case CS_Fail: return Copy.VisibilityOnFail;
					default: return Copy.VisibilityOnNone;
					}
				})
			];
	}
	TSharedRef<SVerticalBox> Texts = SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(this, &SNotificationItem::GetText).Font(Style.GetFontStyle(Info.bUseLargeFont ? "NotificationList.FontBold" : "NormalFont")).WrapTextAt(380.0f)]
		+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 2.0f, 0.0f, 0.0f)[SNew(STextBlock).Text(this, &SNotificationItem::GetSubText).Visibility(this, &SNotificationItem::GetSubTextVisibility).Font(Style.GetFontStyle("NotificationList.FontLight")).WrapTextAt(380.0f)]
		+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 4.0f, 0.0f, 0.0f)
		[
			SNew(SButton).ButtonStyle(&FCoreStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton")).Visibility(this, &SNotificationItem::GetHyperlinkVisibility)
			.OnClicked(this, &SNotificationItem::OnHyperlinkClicked)[SNew(STextBlock).Text_Lambda([this]() { return HyperlinkText.Get(); }).ColorAndOpacity(FStyleColors::AccentBlue)]
		]
		+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 6.0f, 0.0f, 0.0f)[Buttons];
	if (Info.ContentWidget.IsValid())
	{
		Texts->AddSlot().AutoHeight()[Info.ContentWidget.ToSharedRef()];
	}
	ChildSlot
	[
		SNew(SBorder).BorderImage(Style.GetBrush("NotificationList.ItemBackground")).Padding(FMargin(14.0f, 10.0f))
		[
			SNew(SBox).MinDesiredWidth(Info.WidthOverride.IsSet() ? FOptionalSize(Info.WidthOverride.GetValue()) : FOptionalSize(220.0f))
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 10.0f, 0.0f)
				[
					SNew(SOverlay)
					+ SOverlay::Slot()[SNew(SThrobber).Visibility(this, &SNotificationItem::GetThrobberVisibility)]
					+ SOverlay::Slot()[SNew(SImage).Image(Style.GetBrush("NotificationList.SuccessImage")).ColorAndOpacity(FStyleColors::Success).Visibility(this, &SNotificationItem::GetSuccessIconVisibility)]
					+ SOverlay::Slot()[SNew(SImage).Image(Style.GetBrush("NotificationList.FailImage")).ColorAndOpacity(FStyleColors::Error).Visibility(this, &SNotificationItem::GetFailIconVisibility)]
				]
				+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[Texts]
			]
		]
	];
	// Starts transparent, so the item does not flash at full strength before the first UpdateFade.
	SetRenderOpacity(0.0f);
}

void SNotificationItem::SetHyperlink(const FSimpleDelegate& InHyperlink, const TAttribute<FText>& InHyperlinkText)
{
	Hyperlink = InHyperlink;
	// An unset text keeps the current one, which allows the target to be replaced alone.
	if (InHyperlinkText.IsSet())
	{
		HyperlinkText = InHyperlinkText;
	}
}

FReply SNotificationItem::OnHyperlinkClicked()
{
	Hyperlink.ExecuteIfBound();
	return FReply::Handled();
}

EVisibility SNotificationItem::GetThrobberVisibility() const
{
	return bUseThrobber && CompletionState == CS_Pending ? EVisibility::Visible : EVisibility::Collapsed;
}

EVisibility SNotificationItem::GetSuccessIconVisibility() const
{
	return bUseSuccessFailIcons && CompletionState == CS_Success ? EVisibility::Visible : EVisibility::Collapsed;
}

EVisibility SNotificationItem::GetFailIconVisibility() const
{
	return bUseSuccessFailIcons && CompletionState == CS_Fail ? EVisibility::Visible : EVisibility::Collapsed;
}

EVisibility SNotificationItem::GetSubTextVisibility() const
{
	return SubText.Get().IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible;
}

EVisibility SNotificationItem::GetHyperlinkVisibility() const
{
	// Both a bound delegate and some text are needed; otherwise the link takes no space.
	return Hyperlink.IsBound() && !HyperlinkText.Get().IsEmpty() ? EVisibility::Visible : EVisibility::Collapsed;
}

// Starts the countdown without cutting a fade-in short. With a fade-in from 10.0 lasting 0.5 and
// an expiry of 2, a call at 10.2 gives ExpireAt = 10.5 + 2 = 12.5. Calling again while waiting
// restarts the countdown from the current time; once fading out it has no effect.
void SNotificationItem::ExpireAndFadeout()
{
	if (FadeState == EFadeState::FadingOut || FadeState == EFadeState::Finished)
	{
		return;
	}
	const double Now = FPlatformTime::Seconds();
	const double FadeInEnd = FadeState == EFadeState::FadingIn ? StateStartTime + FadeInDuration : Now;
	ExpireAt = std::max(Now, FadeInEnd) + ExpireDuration;
	// During a fade-in the state is left alone; bFireAndForget, set below, makes UpdateFade move
	// on to waiting when the fade-in ends.
	if (FadeState != EFadeState::FadingIn)
	{
		FadeState = EFadeState::WaitingToExpire;
	}
	bFireAndForget = true;
}

// Skips any remaining display time. The early return keeps a repeated call from restarting a
// fade-out already under way.
void SNotificationItem::Fadeout()
{
	if (FadeState == EFadeState::FadingOut || FadeState == EFadeState::Finished)
	{
		return;
	}
	FadeState = EFadeState::FadingOut;
	StateStartTime = FPlatformTime::Seconds();
}

// Derives the opacity from absolute times, so the result does not depend on the frame rate.
// Example: start 10, fade-in 0.5, expiry 1, fade-out 2, first update at 12. The fade-in ends at
// 10.5, waiting ends at 11.5, and the fade-out is 0.5 of 2 along, so the opacity is 0.75.
void SNotificationItem::UpdateFade(double Now)
{
	// Each step may end within the frame and hand the rest of the time to the next one.
	for (int32 Step = 0; Step < 4; ++Step)
	{
		switch (FadeState)
		{
		case EFadeState::FadingIn:
		{
			const double End = StateStartTime + FadeInDuration;
			if (Now < End)
			{
				Opacity = FadeInDuration > 0.0f ? (float)((Now - StateStartTime) / FadeInDuration) : 1.0f;
				SetRenderOpacity(Opacity);
				return;
			}
			Opacity = 1.0f;
			if (bFireAndForget)
			{
				FadeState = EFadeState::WaitingToExpire;
				// The larger value wins, so a later deadline already set by ExpireAndFadeout is
				// not shortened.
				ExpireAt = std::max(ExpireAt, End + ExpireDuration);
			}
			else
			{
				FadeState = EFadeState::Shown;
			}
			// The next state starts when this one was due to end, not at Now, so late frames do
			// not stretch the sequence.
			StateStartTime = End;
			break;
		}
		// Stays here until ExpireAndFadeout or Fadeout is called.
		case EFadeState::Shown:
			Opacity = 1.0f;
			SetRenderOpacity(Opacity);
			return;
		case EFadeState::WaitingToExpire:
			Opacity = 1.0f;
			if (Now < ExpireAt)
			{
				SetRenderOpacity(Opacity);
				return;
			}
			FadeState = EFadeState::FadingOut;
			// Backdated to the deadline, so the fade-out below accounts for time already passed.
			StateStartTime = ExpireAt;
			break;
		case EFadeState::FadingOut:
		{
			const double End = StateStartTime + FadeOutDuration;
			if (Now < End)
			{
				Opacity = FadeOutDuration > 0.0f ? 1.0f - (float)((Now - StateStartTime) / FadeOutDuration) : 0.0f;
				SetRenderOpacity(Opacity);
				return;
			}
			Opacity = 0.0f;
			FadeState = EFadeState::Finished;
			SetRenderOpacity(Opacity);
			return;
		}
		case EFadeState::Finished:
			return;
		}
	}
}

void SNotificationList::Construct(const FArguments& InArgs)
{
	ChildSlot[SAssignNew(MessageItemBoxPtr, SVerticalBox)];
}

void SNotificationList::AddItem(const TSharedRef<SNotificationItem>& Item)
{
	// New items go at the bottom, below older ones.
	MessageItemBoxPtr->AddSlot().AutoHeight().Padding(0.0f, 4.0f, 0.0f, 0.0f)[Item];
}

void SNotificationList::RemoveItem(const TSharedRef<SNotificationItem>& Item)
{
	MessageItemBoxPtr->RemoveSlot(Item);
}

int32 SNotificationList::Num() const
{
	return MessageItemBoxPtr->NumSlots();
}

FSlateNotificationManager& FSlateNotificationManager::Get()
{
	// Created on first use and kept until the program exits, so state is cleared through Reset and
	// not by destruction.
	static FSlateNotificationManager Manager;
	return Manager;
}

void FSlateNotificationManager::SetRootWindow(const TSharedRef<SWindow>& InRootWindow)
{
	// Held weakly; the list moves to this window at the next AddNotification, or at the next Tick
	// that has items.
	RootWindow = InRootWindow;
}

// Keeps the list on the root window, or on the first interactive top-level window when there is
// none. List must exist by now: AddNotification creates it first, and Tick gets here only with
// items present.
void FSlateNotificationManager::AttachListToWindow()
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	TSharedPtr<SWindow> Target = RootWindow.Pin();
	if (!Target.IsValid())
	{
		TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetInteractiveTopLevelWindows();
		Target = Windows.Num() > 0 ? TSharedPtr<SWindow>(Windows[0]) : nullptr;
	}
	// The usual outcome on a tick. It also covers having no window before and none now.
	if (Target == AttachedWindow.Pin())
	{
		return;
	}
	// The list is one widget and must leave its old window before it is added to another.
	if (TSharedPtr<SWindow> Old = AttachedWindow.Pin(); Old.IsValid() && List.IsValid())
	{
		Old->RemoveOverlaySlot(List.ToSharedRef());
	}
	// Stored even when null, so a later call attaches the list once a window turns up.
	AttachedWindow = Target;
	if (Target.IsValid())
	{
		Target->AddOverlaySlot(1000).HAlign(HAlign_Right).VAlign(VAlign_Bottom).Padding(FMargin(15.0f))[List.ToSharedRef()];
	}
}

// Returns null without a Slate application or while notifications are disallowed, so callers must
// check the result before using it.
TSharedPtr<SNotificationItem> FSlateNotificationManager::AddNotification(const FNotificationInfo& Info)
{
	if (!FSlateApplication::IsInitialized())
	{
		UE_LOG(LogSlateNotifications, Log, TEXT("No Slate application; notification not shown: %s"), *Info.Text.Get().ToString());
		return nullptr;
	}
	if (!bAllowNotifications)
	{
		return nullptr;
	}
	if (!List.IsValid())
	{
		List = SNew(SNotificationList);
	}
	TSharedRef<SNotificationItem> Item = SNew(SNotificationItem, Info);
	Items.Add(Item);
	List->AddItem(Item);
	AttachListToWindow();
	return Item;
}

TArray<TSharedRef<SNotificationItem>> FSlateNotificationManager::GetNotifications() const
{
	// Returns a copy of the array, so a caller can go through it while items are removed from the
	// manager; the shared references keep those items alive.
	return Items;
}

void FSlateNotificationManager::Tick()
{
	if (Items.Num() == 0)
	{
		return;
	}
	// Repeated here because the window can close while notifications are still showing; the list
	// then moves to another one.
	AttachListToWindow();
	const double Now = FPlatformTime::Seconds();
	// Runs backwards so that RemoveAt shifts only entries already visited.
	for (int32 Index = Items.Num() - 1; Index >= 0; --Index)
	{
		// A counted reference, not a reference into the array: it keeps the item alive between its
		// removal from Items and from the list.
		TSharedRef<SNotificationItem> Item = Items[Index];
		Item->UpdateFade(Now);
		if (Item->GetFadeState() == SNotificationItem::EFadeState::Finished)
		{
			Items.RemoveAt(Index);
			List->RemoveItem(Item);
		}
	}
}

void FSlateNotificationManager::Reset()
{
	// The overlay is taken down while List still points to it; resetting List first would leave
	// the widget in the window with no way to remove it from here.
	if (TSharedPtr<SWindow> Old = AttachedWindow.Pin(); Old.IsValid() && List.IsValid())
	{
		Old->RemoveOverlaySlot(List.ToSharedRef());
	}
	// Items still held by callers survive this but are no longer updated by Tick.
	Items.Empty();
	List.Reset();
	AttachedWindow.Reset();
	RootWindow.Reset();
	bAllowNotifications = true;
}

namespace UE::StandIn::Slate
{
	void TickNotifications()
	{
		FSlateNotificationManager::Get().Tick();
	}

	void ResetNotifications()
	{
		FSlateNotificationManager::Get().Reset();
	}
}
