#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtrTemplates.h"

class USelection;

DECLARE_MULTICAST_DELEGATE_OneParam(FSelectionChangedEvent, UObject*);

// A set of selected objects in selection order (the editor's selected actors, selected assets...). Objects are
// held weakly: a destroyed object reads as null, as in the engine, and iterators skip it.
class USelection : public UObject
{
	DECLARE_STANDIN_CLASS(USelection, UObject)

public:
	// Fired with the selection set when its contents changed (not during a batch: once at its end).
	static FSelectionChangedEvent SelectionChangedEvent;
	// Fired with each object selected or deselected.
	static FSelectionChangedEvent SelectObjectEvent;

	void Select(UObject* InObject);
	void Select(UObject* InObject, bool bSelect);
	void Deselect(UObject* InObject);
	void ToggleSelect(UObject* InObject);
	// Deselects everything, or only the objects of a class.
	void DeselectAll(UClass* InClass = nullptr);

	// Entries, including those whose object has been destroyed since (null).
	int32 Num() const { return SelectedObjects.Num(); }
	UObject* GetSelectedObject(int32 InIndex) const;
	bool IsSelected(const UObject* InObject) const;
	bool IsClassSelected(UClass* Class) const;

	template <typename T>
	int32 GetSelectedObjects(TArray<T*>& OutSelectedObjects) const;
	template <typename T>
	int32 CountSelections() const;
	// The first / last selected object of the class, or null.
	template <typename T>
	T* GetTop() const;
	template <typename T>
	T* GetBottom() const;

	void BeginBatchSelectOperation() { ++BatchDepth; }
	void EndBatchSelectOperation(bool bNotify = true);
	bool IsBatchSelecting() const { return BatchDepth > 0; }

private:
	void NoteChange();

	TArray<TWeakObjectPtr<UObject>> SelectedObjects;
	int32 BatchDepth = 0;
	bool bChangedDuringBatch = false;
};

// Walks the live objects of a selection in order.
class FSelectionIterator
{
public:
	explicit FSelectionIterator(USelection& InSelection) : Selection(InSelection) { Skip(); }

	explicit operator bool() const { return Index < Selection.Num(); }
	UObject* operator*() const { return Selection.GetSelectedObject(Index); }
	UObject* operator->() const { return Selection.GetSelectedObject(Index); }
	FSelectionIterator& operator++()
	{
		++Index;
		Skip();
		return *this;
	}
	void Reset()
	{
		Index = 0;
		Skip();
	}
	int32 GetIndex() const { return Index; }

private:
	void Skip()
	{
		while (Index < Selection.Num() && !Selection.GetSelectedObject(Index))
		{
			++Index;
		}
	}

	USelection& Selection;
	int32 Index = 0;
};

template <typename T>
int32 USelection::GetSelectedObjects(TArray<T*>& OutSelectedObjects) const
{
	OutSelectedObjects.Reset();
	for (int32 Index = 0; Index < Num(); ++Index)
	{
		if (T* Object = Cast<T>(GetSelectedObject(Index)))
		{
			OutSelectedObjects.Add(Object);
		}
	}
	return OutSelectedObjects.Num();
}

template <typename T>
int32 USelection::CountSelections() const
{
	TArray<T*> Objects;
	return GetSelectedObjects(Objects);
}

template <typename T>
T* USelection::GetTop() const
{
	TArray<T*> Objects;
	return GetSelectedObjects(Objects) > 0 ? Objects[0] : nullptr;
}

template <typename T>
T* USelection::GetBottom() const
{
	TArray<T*> Objects;
	return GetSelectedObjects(Objects) > 0 ? Objects.Last() : nullptr;
}
