#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

class SVerticalBox;

// A toast in the corner of the editor window: text, sub-text, an optional throbber, success or fail icon,
// buttons and a hyperlink. It fades in, stays until it expires (fire-and-forget) or until told to, and fades out.
class SNotificationItem : public SCompoundWidget
{
public:
	enum ECompletionState : uint8
	{
		CS_None,
		CS_Pending,
		CS_Success,
		CS_Fail
	};

	// Where the item is in its life.
	enum class EFadeState : uint8
	{
		FadingIn,
		Shown,
		WaitingToExpire,
		FadingOut,
		Finished
	};

	SLATE_BEGIN_ARGS(SNotificationItem) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const struct FNotificationInfo& Info);

	void SetText(const TAttribute<FText>& InText) { Text = InText; }
	void SetSubText(const TAttribute<FText>& InSubText) { SubText = InSubText; }
	FText GetText() const { return Text.Get(); }
	FText GetSubText() const { return SubText.Get(); }
	void SetHyperlink(const FSimpleDelegate& InHyperlink, const TAttribute<FText>& InHyperlinkText = TAttribute<FText>());
	FText GetHyperlinkText() const { return HyperlinkText.Get(); }
	void ExecuteHyperlink() { Hyperlink.ExecuteIfBound(); }
	void SetExpireDuration(float InExpireDuration) { ExpireDuration = InExpireDuration; }
	void SetFadeInDuration(float InFadeInDuration) { FadeInDuration = InFadeInDuration; }
	void SetFadeOutDuration(float InFadeOutDuration) { FadeOutDuration = InFadeOutDuration; }
	void SetCompletionState(ECompletionState State) { CompletionState = State; }
	ECompletionState GetCompletionState() const { return CompletionState; }
	// Waits the expire duration (after fading in), then fades out.
	void ExpireAndFadeout();
	// Starts fading out now.
	void Fadeout();
	void Pulse(const FLinearColor& GlowColor) {}
	void SetProgressBarPercent(TOptional<float> InPercent) { ProgressPercent = InPercent; }

	EFadeState GetFadeState() const { return FadeState; }
	float GetFadeOpacity() const { return Opacity; }
	bool IsFireAndForget() const { return bFireAndForget; }
	float GetExpireDuration() const { return ExpireDuration; }
	// Advances fading and expiry to the current time; the notification manager calls it once per frame.
	void UpdateFade(double Now);

private:
	EVisibility GetThrobberVisibility() const;
	EVisibility GetSuccessIconVisibility() const;
	EVisibility GetFailIconVisibility() const;
	EVisibility GetSubTextVisibility() const;
	EVisibility GetHyperlinkVisibility() const;
	FReply OnHyperlinkClicked();

	TAttribute<FText> Text;
	TAttribute<FText> SubText;
	TAttribute<FText> HyperlinkText;
	FSimpleDelegate Hyperlink;
	ECompletionState CompletionState = CS_None;
	EFadeState FadeState = EFadeState::FadingIn;
	float FadeInDuration = 0.5f;
	float FadeOutDuration = 2.0f;
	float ExpireDuration = 1.0f;
	bool bFireAndForget = true;
	bool bUseThrobber = true;
	bool bUseSuccessFailIcons = true;
	double StateStartTime = 0.0;
	double ExpireAt = 0.0;
	float Opacity = 0.0f;
	TOptional<float> ProgressPercent;
};

DECLARE_DELEGATE_OneParam(FOnCheckStateChangedNotification, ECheckBoxState)

// A button of a notification, shown while the item is in the given completion state.
struct FNotificationButtonInfo
{
	FNotificationButtonInfo(const FText& InText, const FText& InToolTip, FSimpleDelegate InCallback,
		SNotificationItem::ECompletionState VisibleInState = SNotificationItem::CS_Pending)
		: Text(InText), ToolTip(InToolTip), Callback(InCallback)
	{
		VisibilityOnNone = VisibleInState == SNotificationItem::CS_None ? EVisibility::Visible : EVisibility::Collapsed;
		VisibilityOnPending = VisibleInState == SNotificationItem::CS_Pending ? EVisibility::Visible : EVisibility::Collapsed;
		VisibilityOnSuccess = VisibleInState == SNotificationItem::CS_Success ? EVisibility::Visible : EVisibility::Collapsed;
		VisibilityOnFail = VisibleInState == SNotificationItem::CS_Fail ? EVisibility::Visible : EVisibility::Collapsed;
	}

	FText Text;
	FText ToolTip;
	FSimpleDelegate Callback;
	EVisibility VisibilityOnNone;
	EVisibility VisibilityOnPending;
	EVisibility VisibilityOnSuccess;
	EVisibility VisibilityOnFail;
};

// What to show in a notification.
struct FNotificationInfo
{
	FNotificationInfo(const FText& InText) : Text(InText) {}
	FNotificationInfo(const TAttribute<FText>& InText) : Text(InText) {}

	TAttribute<FText> Text;
	TAttribute<FText> SubText;
	TArray<FNotificationButtonInfo> ButtonDetails;
	const struct FSlateBrush* Image = nullptr;
	float FadeInDuration = 0.5f;
	float FadeOutDuration = 2.0f;
	float ExpireDuration = 1.0f;
	bool bUseThrobber = true;
	bool bUseSuccessFailIcons = true;
	bool bUseLargeFont = true;
	TOptional<float> WidthOverride;
	bool bFireAndForget = true;
	TAttribute<ECheckBoxState> CheckBoxState;
	FOnCheckStateChangedNotification CheckBoxStateChanged;
	TAttribute<FText> CheckBoxText;
	FSimpleDelegate Hyperlink;
	TAttribute<FText> HyperlinkText;
	bool bAllowThrottleWhenFrameRateIsLow = true;
	bool bIsHeadless = false;
	TSharedPtr<SWidget> ContentWidget;
};

// The column of notifications in the corner of a window; newest at the bottom.
class SNotificationList : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SNotificationList) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void AddItem(const TSharedRef<SNotificationItem>& Item);
	void RemoveItem(const TSharedRef<SNotificationItem>& Item);
	int32 Num() const;

private:
	TSharedPtr<SVerticalBox> MessageItemBoxPtr;
};
