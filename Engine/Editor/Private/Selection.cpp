/*
 * Keeps a list of weak pointers to the selected objects and tells listeners when it changes. Each
 * edit that alters the list ends in NoteChange, which broadcasts at once or, inside a batch, only
 * sets a flag that EndBatchSelectOperation turns into a single event. The two events are static,
 * so listeners hear from every selection set.
 */
#include "Selection.h"

#include "UObject/Class.h"

IMPLEMENT_STANDIN_CLASS(USelection, "/Script/UnrealEd.Selection")

FSelectionChangedEvent USelection::SelectionChangedEvent;
FSelectionChangedEvent USelection::SelectObjectEvent;

void USelection::Select(UObject* InObject)
{
	if (!InObject || IsSelected(InObject))
	{
		return;
	}
	SelectedObjects.Add(InObject);
	// Deselect sends the same event, so a listener has to call IsSelected to tell which happened.
	// The list is already updated by then.
	SelectObjectEvent.Broadcast(InObject);
	NoteChange();
}

void USelection::Select(UObject* InObject, bool bSelect)
{
	if (bSelect)
	{
		Select(InObject);
	}
	else
	{
		Deselect(InObject);
	}
}

void USelection::Deselect(UObject* InObject)
{
	// A null InObject matches entries whose object has died, so they are dropped here without any
	// event.
	const int32 Removed = SelectedObjects.RemoveAll([InObject](const TWeakObjectPtr<UObject>& Entry) { return Entry.Get() == InObject; });
	if (InObject && Removed > 0)
	{
		SelectObjectEvent.Broadcast(InObject);
		NoteChange();
	}
}

void USelection::ToggleSelect(UObject* InObject)
{
	Select(InObject, !IsSelected(InObject));
}

void USelection::DeselectAll(UClass* InClass)
{
	// A null class clears the whole list; otherwise instances of the class go, along with dead
	// entries. SelectObjectEvent is not sent for the objects removed.
	const int32 Removed = SelectedObjects.RemoveAll([InClass](const TWeakObjectPtr<UObject>& Entry)
	{
		const UObject* Object = Entry.Get();
		return !Object || !InClass || Object->IsA(InClass);
	});
	if (Removed > 0)
	{
		NoteChange();
	}
}

UObject* USelection::GetSelectedObject(int32 InIndex) const
{
	// Null means a bad index or an object that has since been destroyed, so callers looping over
	// indices must check it.
	return SelectedObjects.IsValidIndex(InIndex) ? SelectedObjects[InIndex].Get() : nullptr;
}

bool USelection::IsSelected(const UObject* InObject) const
{
	return InObject && SelectedObjects.ContainsByPredicate([InObject](const TWeakObjectPtr<UObject>& Entry) { return Entry.Get() == InObject; });
}

bool USelection::IsClassSelected(UClass* Class) const
{
	return SelectedObjects.ContainsByPredicate([Class](const TWeakObjectPtr<UObject>& Entry) { return Entry.Get() && Entry.Get()->IsA(Class); });
}

// Batches nest: going from depth 2 to 1 sends nothing, and going from 1 to 0 sends one event if
// anything changed. With bNotify false on that last call, the pending change is dropped
// unannounced.
void USelection::EndBatchSelectOperation(bool bNotify)
{
	if (BatchDepth == 0)
	{
		return;
	}
	--BatchDepth;
	if (BatchDepth == 0 && bChangedDuringBatch)
	{
		// Cleared before the broadcast, so a listener that starts its own batch begins with a
		// clean flag.
		bChangedDuringBatch = false;
		if (bNotify)
		{
			SelectionChangedEvent.Broadcast(this);
		}
	}
}

void USelection::NoteChange()
{
	if (IsBatchSelecting())
	{
		bChangedDuringBatch = true;
		return;
	}
	SelectionChangedEvent.Broadcast(this);
}
