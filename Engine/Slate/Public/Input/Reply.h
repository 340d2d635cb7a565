/*
 * Lets an event handler return its verdict together with requests for the application. A reply
 * starts from Handled or Unhandled, collects requests through chained setters that each return the
 * same object, and is then read through the getters. The setters only record; nothing happens to
 * focus, capture or a drag until the reader acts on them.
 */
#pragma once

#include "CoreMinimal.h"
#include "InputCoreTypes.h"
#include "Types/SlateEnums.h"

class SWidget;
class FDragDropOperation;

// A handler's answer: whether it handled the event, and what the application should do next (focus,
// mouse capture, drag detection).
class FReply
{
public:
	static FReply Handled() { return FReply(true); }
	static FReply Unhandled() { return FReply(false); }

	bool IsEventHandled() const { return bIsHandled; }

	FReply& SetUserFocus(TSharedRef<SWidget> GiveMeFocus, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly, bool bInAllUsers = false)
	{
		// The reply holds a strong reference, so the recipient stays alive until the reply is
		// gone. The same goes for the other widgets and the drag content.
		FocusRecipient = GiveMeFocus;
		FocusChangeReason = ReasonFocusIsChanging;
		bSetUserFocus = true;
		return *this;
	}
	FReply& ClearUserFocus(bool bInAllUsers = false)
	{
		FocusRecipient = nullptr;
		FocusChangeReason = EFocusCause::Cleared;
		// A null recipient with this flag set means clear the focus, while a null recipient
		// without it means leave the focus alone. Readers must therefore test ShouldSetUserFocus
		// before GetUserFocusRecipient.
		bSetUserFocus = true;
		return *this;
	}
	FReply& CaptureMouse(TSharedRef<SWidget> InMouseCaptor)
	{
		MouseCaptor = InMouseCaptor;
		return *this;
	}
	FReply& ReleaseMouseCapture()
	{
		// Kept apart from MouseCaptor: releasing does not erase an earlier CaptureMouse request in
		// the same reply.
		bReleaseMouseCapture = true;
		return *this;
	}
	FReply& DetectDrag(const TSharedRef<SWidget>& DetectDragInMe, FKey MouseButton)
	{
		DetectDragForWidget = DetectDragInMe;
		DetectDragButton = MouseButton;
		return *this;
	}
	FReply& BeginDragDrop(TSharedRef<FDragDropOperation> InDragDropContent)
	{
		DragDropContent = InDragDropContent;
		return *this;
	}
	FReply& EndDragDrop()
	{
		bEndDragDrop = true;
		return *this;
	}
	FReply& PreventThrottling() { return *this; }

	bool ShouldSetUserFocus() const { return bSetUserFocus; }
	TSharedPtr<SWidget> GetUserFocusRecipient() const { return FocusRecipient; }
	EFocusCause GetFocusCause() const { return FocusChangeReason; }
	TSharedPtr<SWidget> GetMouseCaptor() const { return MouseCaptor; }
	bool ShouldReleaseMouse() const { return bReleaseMouseCapture; }
	TSharedPtr<SWidget> GetDetectDragRequest() const { return DetectDragForWidget; }
	FKey GetDetectDragRequestButton() const { return DetectDragButton; }
	TSharedPtr<FDragDropOperation> GetDragDropContent() const { return DragDropContent; }
	bool ShouldEndDragDrop() const { return bEndDragDrop; }

private:
	// Private, so that a reply is created through Handled or Unhandled and its verdict is always
	// explicit.
	explicit FReply(bool bInHandled) : bIsHandled(bInHandled) {}

	TSharedPtr<SWidget> FocusRecipient;
	TSharedPtr<SWidget> MouseCaptor;
	TSharedPtr<SWidget> DetectDragForWidget;
	TSharedPtr<FDragDropOperation> DragDropContent;
	FKey DetectDragButton;
	EFocusCause FocusChangeReason = EFocusCause::SetDirectly;
	bool bIsHandled = false;
	bool bSetUserFocus = false;
	bool bReleaseMouseCapture = false;
	bool bEndDragDrop = false;
};

// The answer of a drop target.
using FDragDropReply = FReply;
