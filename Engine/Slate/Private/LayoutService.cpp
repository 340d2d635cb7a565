/*
 * Turns editor tab layouts into JSON text and back, and keeps them in a config file with one line
 * per layout: name, equals sign, JSON. Saving walks the tree of areas, splitters and stacks
 * recursively and puts the result among the file's other lines. Loading finds that line, rebuilds
 * the tree and checks its values on the way; one bad node rejects the whole saved layout, and the
 * caller's default is returned instead. The writing and reading halves repeat the same field names
 * and type strings, so a change to one needs the same change in the other.
 */
#include "Framework/Docking/LayoutService.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

DEFINE_LOG_CATEGORY_STATIC(LogLayoutService, Log, All);

namespace
{
	const TCHAR* const LayoutSection = TEXT("[EditorLayouts]");

	FString OrientationName(EOrientation Orientation)
	{
		return Orientation == Orient_Vertical ? TEXT("Orient_Vertical") : TEXT("Orient_Horizontal");
	}

	// Indexed by the numeric value of EWindowPlacement when writing and cast back from the index
	// when reading, so the order here must follow the enum.
	const TCHAR* const PlacementNames[] = {TEXT("Placement_NoWindow"), TEXT("Placement_Automatic"), TEXT("Placement_Specified")};

	// The window an area stands in: where it is and how big, when the layout says.
	void WindowPlacementToJson(const FTabManager::FArea& Area, FJsonObject& Json)
	{
		Json.SetStringField(TEXT("WindowPlacement"), PlacementNames[FMath::Min((int32)Area.WindowPlacement, 2)]);
		if (Area.WindowPlacement == FTabManager::FArea::Placement_Specified)
		{
			Json.SetNumberField(TEXT("WindowPosition_X"), Area.UnscaledWindowPosition.X);
			Json.SetNumberField(TEXT("WindowPosition_Y"), Area.UnscaledWindowPosition.Y);
			Json.SetBoolField(TEXT("bIsMaximized"), Area.bIsMaximized);
		}
		if (Area.WindowPlacement != FTabManager::FArea::Placement_NoWindow)
		{
			Json.SetNumberField(TEXT("WindowSize_X"), Area.UnscaledWindowSize.X);
			Json.SetNumberField(TEXT("WindowSize_Y"), Area.UnscaledWindowSize.Y);
		}
	}

	// An area without the fields (as older layouts have it) has no window; a window of an absurd size or place is
	// not a layout.
	bool WindowPlacementFromJson(const FJsonObject& Json, FTabManager::FArea& Area)
	{
		FString Placement;
		if (!Json.TryGetStringField(TEXT("WindowPlacement"), Placement))
		{
			return true;
		}
		const int32 Index = Placement == PlacementNames[2] ? 2 : Placement == PlacementNames[1] ? 1 : Placement == PlacementNames[0] ? 0 : INDEX_NONE;
		if (Index == INDEX_NONE)
		{
			return false;
		}
		Area.WindowPlacement = (FTabManager::FArea::EWindowPlacement)Index;
		// True when the field is present and lies from Low up to, but not including, 100000. Sizes
		// start at 0 but positions at -100000, since a window on a monitor left of or above the
		// main one has negative coordinates.
		const auto Coordinate = [&Json](const TCHAR* Field, double& Out, double Low) { return Json.TryGetNumberField(Field, Out) && Out >= Low && Out < 1.0e5; };
		double X = 0.0, Y = 0.0, Width = 0.0, Height = 0.0;
		if (Index != 0 && (!Coordinate(TEXT("WindowSize_X"), Width, 0.0) || !Coordinate(TEXT("WindowSize_Y"), Height, 0.0)))
		{
			return false;
		}
		Area.UnscaledWindowSize = FVector2D(Width, Height);
		if (Index == 2)
		{
			bool bMaximized = false;
			if (!Coordinate(TEXT("WindowPosition_X"), X, -1.0e5) || !Coordinate(TEXT("WindowPosition_Y"), Y, -1.0e5))
			{
				return false;
			}
			Area.UnscaledWindowPosition = FVector2D(X, Y);
			// Unlike the coordinates, this field may be missing; the window then counts as not
			// maximized.
			Area.bIsMaximized = Json.TryGetBoolField(TEXT("bIsMaximized"), bMaximized) && bMaximized;
		}
		return true;
	}

	// Writes a node and, by recursion, the subtree below it. Stacks are the leaves and return
	// early. What remains is taken to be a splitter; an area passes as one too, with its window
	// fields added and a different Type.
	TSharedRef<FJsonObject> NodeToJson(const TSharedRef<FTabManager::FLayoutNode>& Node)
	{
		TSharedRef<FJsonObject> Json = MakeShared<FJsonObject>();
		Json->SetNumberField(TEXT("SizeCoefficient"), Node->GetSizeCoefficient());
		if (const TSharedPtr<FTabManager::FStack> Stack = Node->AsStack())
		{
			Json->SetStringField(TEXT("Type"), TEXT("Stack"));
			Json->SetBoolField(TEXT("HideTabWell"), Stack->bHideTabWell);
			Json->SetStringField(TEXT("ForegroundTab"), Stack->ForegroundTabId.TabType.ToString());
			Json->SetStringField(TEXT("ExtensionId"), Stack->ExtensionId.ToString());
			TArray<TSharedPtr<FJsonValue>> Tabs;
			for (const FTabManager::FTab& Tab : Stack->Tabs)
			{
				TSharedRef<FJsonObject> TabJson = MakeShared<FJsonObject>();
				TabJson->SetStringField(TEXT("TabId"), Tab.TabId.TabType.ToString());
				// Two states survive a save: a tab in any state other than OpenedTab comes back as
				// closed.
				TabJson->SetStringField(TEXT("TabState"), Tab.TabState == ETabState::OpenedTab ? TEXT("OpenedTab") : TEXT("ClosedTab"));
				Tabs.Add(MakeShared<FJsonValueObject>(TabJson));
			}
			Json->SetArrayField(TEXT("Tabs"), Tabs);
			return Json;
		}
		const TSharedPtr<FTabManager::FSplitter> Splitter = Node->AsSplitter();
		if (const TSharedPtr<FTabManager::FArea> Area = Node->AsArea())
		{
			WindowPlacementToJson(*Area, *Json);
		}
		Json->SetStringField(TEXT("Type"), Node->AsArea().IsValid() ? TEXT("Area") : TEXT("Splitter"));
		Json->SetStringField(TEXT("Orientation"), OrientationName(Splitter->GetOrientation()));
		TArray<TSharedPtr<FJsonValue>> Children;
		for (const TSharedRef<FTabManager::FLayoutNode>& Child : Splitter->ChildNodes)
		{
			Children.Add(MakeShared<FJsonValueObject>(NodeToJson(Child)));
		}
		Json->SetArrayField(TEXT("Nodes"), Children);
		return Json;
	}

	// Null for anything that is not a node of a layout, at any depth.
	TSharedPtr<FTabManager::FLayoutNode> NodeFromJson(const TSharedPtr<FJsonObject>& Json, int32 Depth)
	{
		FString Type;
		double Size = 1.0;
		// Depth is 0 for a top-level node and grows by one per level, so the recursion ends at
		// level 32 whatever the text holds. The size test is a negated range, so NaN is refused
		// along with zero, negatives and values from 1000000 up.
		if (!Json.IsValid() || Depth > 32 || !Json->TryGetStringField(TEXT("Type"), Type) || !Json->TryGetNumberField(TEXT("SizeCoefficient"), Size) || !(Size > 0.0 && Size < 1.0e6))
		{
			return nullptr;
		}
		if (Type == TEXT("Stack"))
		{
			const TArray<TSharedPtr<FJsonValue>>* Tabs = nullptr;
			if (!Json->TryGetArrayField(TEXT("Tabs"), Tabs))
			{
				return nullptr;
			}
			TSharedRef<FTabManager::FStack> Stack = FTabManager::NewStack()->SetSizeCoefficient((float)Size);
			bool bHide = false;
			FString Text;
			Stack->SetHideTabWell(Json->TryGetBoolField(TEXT("HideTabWell"), bHide) && bHide);
			// None is the text NodeToJson writes for an unset name, so it is skipped like an empty
			// one and the stack keeps its initial value.
			if (Json->TryGetStringField(TEXT("ForegroundTab"), Text) && !Text.IsEmpty() && Text != TEXT("None"))
			{
				Stack->SetForegroundTab(FTabId(FName(*Text)));
			}
			if (Json->TryGetStringField(TEXT("ExtensionId"), Text) && !Text.IsEmpty() && Text != TEXT("None"))
			{
				Stack->SetExtensionId(FName(*Text));
			}
			for (const TSharedPtr<FJsonValue>& Value : *Tabs)
			{
				const TSharedPtr<FJsonObject> TabJson = Value.IsValid() ? Value->AsObject() : nullptr;
				FString TabId, State;
				if (!TabJson.IsValid() || !TabJson->TryGetStringField(TEXT("TabId"), TabId) || TabId.IsEmpty() || !TabJson->TryGetStringField(TEXT("TabState"), State)
					|| (State != TEXT("OpenedTab") && State != TEXT("ClosedTab")))
				{
					return nullptr;
				}
				Stack->AddTab(FName(*TabId), State == TEXT("OpenedTab") ? ETabState::OpenedTab : ETabState::ClosedTab);
			}
			return Stack;
		}
		FString Orientation;
		const TArray<TSharedPtr<FJsonValue>>* Nodes = nullptr;
		if ((Type != TEXT("Splitter") && Type != TEXT("Area")) || !Json->TryGetStringField(TEXT("Orientation"), Orientation)
			|| (Orientation != TEXT("Orient_Vertical") && Orientation != TEXT("Orient_Horizontal")) || !Json->TryGetArrayField(TEXT("Nodes"), Nodes))
		{
			return nullptr;
		}
		// The cast gives both branches one type. Areas all start out from NewPrimaryArea here;
		// which one is the layout's primary area is settled later, in NewFromString.
		TSharedRef<FTabManager::FSplitter> Splitter = Type == TEXT("Area") ? StaticCastSharedRef<FTabManager::FSplitter>(FTabManager::NewPrimaryArea()) : FTabManager::NewSplitter();
		Splitter->SetOrientation(Orientation == TEXT("Orient_Vertical") ? Orient_Vertical : Orient_Horizontal)->SetSizeCoefficient((float)Size);
		if (const TSharedPtr<FTabManager::FArea> Area = Splitter->AsArea(); Area.IsValid() && !WindowPlacementFromJson(*Json, *Area))
		{
			return nullptr;
		}
		for (const TSharedPtr<FJsonValue>& Value : *Nodes)
		{
			const TSharedPtr<FTabManager::FLayoutNode> Child = NodeFromJson(Value.IsValid() ? Value->AsObject() : nullptr, Depth + 1);
			if (!Child.IsValid())
			{
				return nullptr;
			}
			Splitter->Split(Child.ToSharedRef());
		}
		return Splitter;
	}

	// The file's lines, and the index of the line that holds the named layout (INDEX_NONE when none).
	int32 FindLayoutLine(const TArray<FString>& Lines, const FString& LayoutName)
	{
		// The equals sign belongs to the key, so that a search for Main does not stop at a line
		// starting with Main2=. The first match wins.
		const FString Key = LayoutName + TEXT("=");
		return Lines.IndexOfByPredicate([&Key](const FString& Line) { return Line.StartsWith(Key, ESearchCase::CaseSensitive); });
	}
}

FString FTabManager::FLayout::ToString() const
{
	TSharedRef<FJsonObject> Json = MakeShared<FJsonObject>();
	Json->SetStringField(TEXT("Type"), TEXT("Layout"));
	Json->SetStringField(TEXT("Name"), LayoutName.ToString());
	TArray<TSharedPtr<FJsonValue>> AreaValues;
	int32 PrimaryIndex = INDEX_NONE;
	for (const TSharedRef<FArea>& Area : Areas)
	{
		// AreaValues.Num() is the index this area is about to get on the next line. The comparison
		// is by pointer, so Areas must hold the very object PrimaryArea refers to.
		PrimaryIndex = PrimaryArea.Pin() == Area ? AreaValues.Num() : PrimaryIndex;
		AreaValues.Add(MakeShared<FJsonValueObject>(NodeToJson(Area)));
	}
	Json->SetNumberField(TEXT("PrimaryAreaIndex"), PrimaryIndex);
	Json->SetArrayField(TEXT("Areas"), AreaValues);
	FString Text;
	// Condensed output has no line breaks, and the file format depends on that: the config file is
	// read line by line and a layout has to fit on one.
	FJsonSerializer::Serialize(Json, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text;
}

TSharedPtr<FTabManager::FLayout> FTabManager::FLayout::NewFromString(const FString& LayoutAsText)
{
	TSharedPtr<FJsonObject> Json;
	FString Type, Name;
	const TArray<TSharedPtr<FJsonValue>>* AreaValues = nullptr;
	int32 PrimaryIndex = INDEX_NONE;
	// The order of the tests matters: fields are asked for once Json is known to be valid, and the
	// index is compared once AreaValues is set. An empty array is refused too, as no index is in
	// range.
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(LayoutAsText), Json) || !Json.IsValid() || !Json->TryGetStringField(TEXT("Type"), Type)
		|| Type != TEXT("Layout") || !Json->TryGetStringField(TEXT("Name"), Name) || Name.IsEmpty() || !Json->TryGetArrayField(TEXT("Areas"), AreaValues)
		|| !Json->TryGetNumberField(TEXT("PrimaryAreaIndex"), PrimaryIndex) || PrimaryIndex < 0 || PrimaryIndex >= AreaValues->Num())
	{
		return nullptr;
	}
	TSharedRef<FLayout> Layout = NewLayout(FName(*Name));
	for (int32 Index = 0; Index < AreaValues->Num(); ++Index)
	{
		const TSharedPtr<FJsonValue>& Value = (*AreaValues)[Index];
		const TSharedPtr<FLayoutNode> Node = NodeFromJson(Value.IsValid() ? Value->AsObject() : nullptr, 0);
		// Top-level nodes have to be areas: a stack or splitter parses well but gives null from
		// AsArea, and the layout is refused.
		const TSharedPtr<FArea> Area = Node.IsValid() ? Node->AsArea() : nullptr;
		if (!Area.IsValid())
		{
			return nullptr;
		}
		if (Index != PrimaryIndex)
		{
			Area->WindowPlacement = FArea::Placement_Automatic;
		}
		Layout->Areas.Add(Area.ToSharedRef());
		if (Index == PrimaryIndex)
		{
			Layout->PrimaryArea = Area;
		}
	}
	return Layout;
}

// The path is rebuilt on each call into one static string, so the returned reference stays valid
// while its text is written anew by the next call.
const FString& FLayoutSaveRestore::GetAdditionalLayoutConfigIni()
{
	static FString File;
	File = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Config"), TEXT("LinuxEditor"), TEXT("EditorLayout.ini"));
	return File;
}

bool FLayoutSaveRestore::SaveToConfig(const FString& InConfigFileName, const TSharedRef<FTabManager::FLayout>& InLayoutToSave)
{
	TArray<FString> Lines;
	FFileHelper::LoadFileToStringArray(Lines, *InConfigFileName);
	// A missing file leaves Lines without the section line and is handled like a new one. A file
	// that exists but lacks the line also starts over, and what it held is dropped.
	if (!Lines.Contains(FString(LayoutSection)))
	{
		Lines.Reset();
		Lines.Add(LayoutSection);
	}
	const FString LayoutName = InLayoutToSave->GetLayoutName().ToString();
	const FString Line = LayoutName + TEXT("=") + InLayoutToSave->ToString();
	// A layout saved before is replaced where it stands, so the other layouts keep their lines and
	// their order.
	const int32 Existing = FindLayoutLine(Lines, LayoutName);
	if (Existing != INDEX_NONE)
	{
		Lines[Existing] = Line;
	}
	else
	{
		Lines.Add(Line);
	}
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(InConfigFileName), true);
	// Written beside the file and moved over it: a run that dies mid-write leaves the previous layout whole.
	const FString Temporary = InConfigFileName + TEXT(".tmp");
	// The move runs only after a successful write. Its first argument is the destination, and the
	// two flags allow replacing an existing file, even a read-only one.
	if (!FFileHelper::SaveStringToFile(FString::Join(Lines, TEXT("\n")) + TEXT("\n"), *Temporary, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
		|| !IFileManager::Get().Move(*InConfigFileName, *Temporary, true, true))
	{
		UE_LOG(LogLayoutService, Warning, TEXT("Could not save the layout %s to %s"), *LayoutName, *InConfigFileName);
		return false;
	}
	UE_LOG(LogLayoutService, Log, TEXT("Saved the layout %s to %s"), *LayoutName, *InConfigFileName);
	return true;
}

// Callers get a layout in every case, as each failure returns InDefaultLayout. An absent or
// unreadable file does so without a log line, a missing name is logged, and a damaged entry gives
// a warning.
TSharedRef<FTabManager::FLayout> FLayoutSaveRestore::LoadFromConfig(const FString& InConfigFileName, const TSharedRef<FTabManager::FLayout>& InDefaultLayout)
{
	const FString LayoutName = InDefaultLayout->GetLayoutName().ToString();
	TArray<FString> Lines;
	if (!FPaths::FileExists(InConfigFileName) || !FFileHelper::LoadFileToStringArray(Lines, *InConfigFileName))
	{
		return InDefaultLayout;
	}
	const int32 Index = FindLayoutLine(Lines, LayoutName);
	if (Index == INDEX_NONE)
	{
		UE_LOG(LogLayoutService, Display, TEXT("The layout file %s holds no layout %s; the default layout is used"), *InConfigFileName, *LayoutName);
		return InDefaultLayout;
	}
	// Cuts off the name and the equals sign: for a layout called Main, 5 characters go and the
	// JSON remains.
	const TSharedPtr<FTabManager::FLayout> Saved = FTabManager::FLayout::NewFromString(Lines[Index].RightChop(LayoutName.Len() + 1));
	// The name stands both before the equals sign and inside the JSON, and the two have to agree
	// before the entry is used.
	if (!Saved.IsValid() || Saved->GetLayoutName() != InDefaultLayout->GetLayoutName())
	{
		UE_LOG(LogLayoutService, Warning, TEXT("The layout %s in %s is damaged and is ignored; the default layout is used"), *LayoutName, *InConfigFileName);
		return InDefaultLayout;
	}
	return Saved.ToSharedRef();
}
