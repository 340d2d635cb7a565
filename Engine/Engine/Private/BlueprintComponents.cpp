/*
 * Keeps a Blueprint's components as a tree of nodes, turns that tree into flat export fields and
 * back, and builds components on actors from it. Saving numbers the nodes depth first. Loading
 * takes two steps: LoadStandInData cuts the fields into PendingNodes, and PostLoad makes the
 * script and its nodes from them and hands the script to the generated class. ExecuteConstruction
 * later finds the scripts through the actor's class chain and runs their nodes. Saved parent links
 * are variable names, so these must be unique within a script.
 */
#include "Components/SceneComponent.h"
#include "Engine/Blueprint.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "GameFramework/Actor.h"
#include "StandInAssetHelpers.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_STANDIN_CLASS(USimpleConstructionScript, "/Script/Engine.SimpleConstructionScript")
IMPLEMENT_STANDIN_CLASS(USCS_Node, "/Script/Engine.SCS_Node")

namespace
{
	namespace BlueprintKeys = UE::StandIn::AssetDataKeys;

	// Stores one field under another name through the setter for its type, so the type is kept.
	// Saving and loading use it to add and strip name prefixes.
	void CopyExportField(FStandInExportData& To, const FString& Name, const FStandInExportField& Field)
	{
		switch (Field.Type)
		{
		case EStandInFieldType::Int: To.SetInt(Name, Field.IntValue); break;
		case EStandInFieldType::Float: To.SetFloat(Name, Field.FloatValue); break;
		// A Bool is held in IntValue like an Int; any non-zero value becomes true.
		case EStandInFieldType::Bool: To.SetBool(Name, Field.IntValue != 0); break;
		case EStandInFieldType::String: To.SetString(Name, Field.StringValue); break;
		case EStandInFieldType::Ints: To.SetInts(Name, Field.Ints); break;
		case EStandInFieldType::Floats: To.SetFloats(Name, Field.Floats); break;
		case EStandInFieldType::Bytes: To.SetBytes(Name, Field.Bytes); break;
		}
	}

	// The node's own fields ("Variable", "Class", "Parent", "Template.<Field>") out of the Blueprint's "Node<N>." ones.
	FStandInExportData NodeDataOf(const FStandInExportData& In, int32 Index)
	{
		// An empty field name gives the bare prefix, such as Node1. for index 1. The closing dot
		// keeps Node10.Class out of node 1.
		const FString Prefix = BlueprintKeys::NodeField(Index, TEXT(""));
		FStandInExportData Node;
		for (const FStandInExportField& Field : In.GetFields())
		{
			if (Field.Name.StartsWith(Prefix, ESearchCase::CaseSensitive))
			{
				CopyExportField(Node, Field.Name.RightChop(Prefix.Len()), Field);
			}
		}
		return Node;
	}

	void SaveNode(FStandInExportData& Out, int32 Index, const USCS_Node& Node, const FString& ParentName)
	{
		// The template's class wins over ComponentClass, the same choice ExecuteNodeOnActor makes.
		UClass* Class = Node.ComponentTemplate ? Node.ComponentTemplate->GetClass() : Node.ComponentClass;
		Out.SetString(BlueprintKeys::NodeField(Index, BlueprintKeys::NodeVariable), Node.GetVariableName().ToString());
		Out.SetString(BlueprintKeys::NodeField(Index, BlueprintKeys::NodeClass), Class ? Class->GetPathName() : FString());
		Out.SetString(BlueprintKeys::NodeField(Index, BlueprintKeys::NodeParent), ParentName);
		if (!Node.ComponentTemplate)
		{
			return;
		}
		// The template writes its plain field names into data of its own first; the loop then adds
		// the node and template prefixes, so nodes with equal field names do not collide in Out.
		FStandInExportData Template;
		Node.ComponentTemplate->SaveStandInData(Template);
		for (const FStandInExportField& Field : Template.GetFields())
		{
			CopyExportField(Out, BlueprintKeys::NodeField(Index, *(FString(BlueprintKeys::NodeTemplatePrefix) + Field.Name)), Field);
		}
	}

	// Parents before children, so that a load finds each parent already made.
	void SaveNodeTree(FStandInExportData& Out, const USCS_Node& Node, const FString& ParentName, int32& InOutCount)
	{
		// The counter is shared by reference through the whole walk, so indices have no gaps: a
		// root with two leaf children gets 0, 1 and 2, and the next root gets 3.
		SaveNode(Out, InOutCount++, Node, ParentName);
		for (const USCS_Node* Child : Node.GetChildNodes())
		{
			SaveNodeTree(Out, *Child, Node.GetVariableName().ToString(), InOutCount);
		}
	}

	void AddLoadedNode(USimpleConstructionScript& Script, const FStandInExportData& Node, const UObject& Owner)
	{
		FString Variable, ClassPath, Parent;
		Node.GetString(BlueprintKeys::NodeVariable, Variable);
		Node.GetString(BlueprintKeys::NodeClass, ClassPath);
		Node.GetString(BlueprintKeys::NodeParent, Parent);
		UClass* Class = UE::StandIn::FindClassByPath(ClassPath);
		// A node left out here is not in the script, so its children find no parent below and
		// become roots.
		if (!Class || !Class->IsChildOf(UActorComponent::StaticClass()))
		{
			UE_LOG(LogStandInAssets, Warning, TEXT("%s: the component %s of class %s is left out"), *Owner.GetPathName(), *Variable, *ClassPath);
			return;
		}
		USCS_Node* Created = Script.CreateNode(Class, FName(*Variable));
		if (!Created)
		{
			// Reached when the name is already taken, which CreateNode has logged.
			return;
		}
		if (Created->ComponentTemplate)
		{
			FStandInExportData Template;
			const FString Prefix = BlueprintKeys::NodeTemplatePrefix;
			for (const FStandInExportField& Field : Node.GetFields())
			{
				if (Field.Name.StartsWith(Prefix, ESearchCase::CaseSensitive))
				{
					CopyExportField(Template, Field.Name.RightChop(Prefix.Len()), Field);
				}
			}
			Created->ComponentTemplate->LoadStandInData(Template);
		}
		// Works because nodes arrive in saved order, so a parent that could be made is already in
		// the script.
		USCS_Node* ParentNode = Parent.IsEmpty() ? nullptr : Script.FindSCSNode(FName(*Parent));
		UE_CLOG(!Parent.IsEmpty() && !ParentNode, LogStandInAssets, Warning, TEXT("%s: the parent %s of component %s is missing; it becomes a root"),
			*Owner.GetPathName(), *Parent, *Variable);
		if (ParentNode)
		{
			ParentNode->AddChildNode(Created);
		}
		else
		{
			Script.AddNode(Created);
		}
	}
}

// Construction scripts.

USCS_Node* USimpleConstructionScript::CreateNode(UClass* NewComponentClass, FName NewComponentVariableName)
{
	// A null class or one that is no component class gives no node.
	if (!NewComponentClass || !NewComponentClass->IsChildOf(UActorComponent::StaticClass()))
	{
		return nullptr;
	}
	if (NewComponentVariableName.IsNone())
	{
		NewComponentVariableName = MakeUniqueObjectName(GetOuter(), NewComponentClass, FName(*NewComponentClass->GetName()));
	}
	// Lookups and saved parent links go by name, so a second node of the same name is refused.
	if (FindSCSNode(NewComponentVariableName))
	{
		UE_LOG(LogStandInAssets, Warning, TEXT("%s already has a component named %s"), *GetPathName(), *NewComponentVariableName.ToString());
		return nullptr;
	}
	USCS_Node* Node = NewObject<USCS_Node>(this);
	// Templates live beside the script, named as the editor names them.
	const FName TemplateName(*(NewComponentVariableName.ToString() + TEXT("_GEN_VARIABLE")));
	Node->ComponentClass = NewComponentClass;
	Node->ComponentTemplate = NewObject<UActorComponent>(GetOuter(), NewComponentClass, TemplateName, RF_ArchetypeObject | RF_Public);
	Node->SetVariableName(NewComponentVariableName);
	// The node is in no list yet: the caller passes it to AddNode or AddChildNode, and FindSCSNode
	// does not find it before that.
	return Node;
}

void USimpleConstructionScript::AddNode(USCS_Node* Node)
{
	if (!Node || RootNodes.Contains(Node))
	{
		return;
	}
	RootNodes.Add(Node);
	// Children may have been hung below Node before it joined the script, so the whole subtree is
	// entered, level by level: a root with children A and B, where A has child C, gives root, A,
	// B, C.
	TArray<USCS_Node*> Pending = {Node};
	while (!Pending.IsEmpty())
	{
		USCS_Node* Next = Pending[0];
		Pending.RemoveAt(0);
		AllNodes.AddUnique(Next);
		Pending.Append(Next->GetChildNodes());
	}
}

USCS_Node* USimpleConstructionScript::FindSCSNode(FName InName) const
{
	for (USCS_Node* Node : AllNodes)
	{
		// FName comparison ignores case, so Lamp and lamp are the same component.
		if (Node->GetVariableName() == InName)
		{
			return Node;
		}
	}
	return nullptr;
}

UBlueprint* USimpleConstructionScript::GetBlueprint() const
{
	return Cast<UBlueprint>(GetOuter());
}

void USimpleConstructionScript::ExecuteScriptOnActor(AActor* Actor, const FTransform& RootTransform)
{
	for (USCS_Node* Node : RootNodes)
	{
		// With no parent given, the node attaches to the actor's root component, or becomes it if
		// the actor has none.
		Node->ExecuteNodeOnActor(Actor, nullptr, &RootTransform);
	}
}

void USCS_Node::AddChildNode(USCS_Node* InNode, bool bAddToAllNodes)
{
	if (!InNode || InNode == this || ChildNodes.Contains(InNode))
	{
		return;
	}
	ChildNodes.Add(InNode);
	USimpleConstructionScript* Script = bAddToAllNodes ? Cast<USimpleConstructionScript>(GetOuter()) : nullptr;
	// While this node is outside the script, its child stays out of AllNodes too; AddNode enters
	// both when their root is added.
	if (Script && Script->AllNodes.Contains(this))
	{
		Script->AllNodes.AddUnique(InNode);
	}
}

UActorComponent* USCS_Node::ExecuteNodeOnActor(AActor* Actor, USceneComponent* ParentComponent, const FTransform* RootTransform)
{
	UClass* Class = ComponentTemplate ? ComponentTemplate->GetClass() : ComponentClass;
	if (!Actor || !Class)
	{
		return nullptr;
	}
	// The component is named after the node's variable and is transient only if the actor is.
	UActorComponent* Component = NewObject<UActorComponent>(Actor, Class, InternalVariableName, Actor->GetFlags() & RF_Transient);
	if (!Component)
	{
		return nullptr;
	}
	// The stand-in has no property copy: the template's saved settings are what the component starts with.
	if (ComponentTemplate)
	{
		FStandInExportData Settings;
		ComponentTemplate->SaveStandInData(Settings);
		Component->LoadStandInData(Settings);
	}
	USceneComponent* Scene = Cast<USceneComponent>(Component);
	// A given parent comes first, then the actor's root. RootTransform applies only in the branch
	// below, where the component becomes the root itself.
	if (Scene && (ParentComponent || Actor->GetRootComponent()))
	{
		Scene->SetupAttachment(ParentComponent ? ParentComponent : Actor->GetRootComponent());
	}
	else if (Scene)
	{
		Actor->SetRootComponent(Scene);
		Scene->SetWorldTransform(RootTransform ? *RootTransform : FTransform());
	}
	for (USCS_Node* Child : ChildNodes)
	{
		// Nothing can attach to a component without a transform, so its children go to the nearest
		// scene component above it.
		Child->ExecuteNodeOnActor(Actor, Scene ? Scene : ParentComponent, RootTransform);
	}
	return Component;
}

bool AActor::ExecuteConstruction(const FTransform& Transform)
{
	// Parents' scripts first: a child class's components may hang below them.
	TArray<USimpleConstructionScript*> Scripts;
	for (UClass* Class = GetClass(); Class; Class = Class->GetSuperClass())
	{
		const UBlueprintGeneratedClass* Generated = Cast<UBlueprintGeneratedClass>(Class);
		if (Generated && Generated->SimpleConstructionScript)
		{
			// The walk runs from the actor's class upwards, and inserting at the front turns it
			// round: for C derived from B derived from A, the scripts run as A, B, C. Classes
			// without a script add nothing.
			Scripts.Insert(Generated->SimpleConstructionScript, 0);
		}
	}
	for (USimpleConstructionScript* Script : Scripts)
	{
		Script->ExecuteScriptOnActor(this, Transform);
	}
	return true;
}

// Blueprints.

void UBlueprint::SaveStandInData(FStandInExportData& Out) const
{
	if (ParentClass)
	{
		Out.SetString(BlueprintKeys::ParentClass, ParentClass->GetPathName());
	}
	if (!SimpleConstructionScript)
	{
		return;
	}
	int32 Count = 0;
	for (const USCS_Node* Root : SimpleConstructionScript->GetRootNodes())
	{
		SaveNodeTree(Out, *Root, FString(), Count);
	}
	// Written last because the total is known only after the walk; the load reads this many nodes
	// back.
	Out.SetInt(BlueprintKeys::ComponentNodes, Count);
}

void UBlueprint::LoadStandInData(const FStandInExportData& In)
{
	FString Path;
	if (In.GetString(BlueprintKeys::ParentClass, Path))
	{
		ParentClass = UE::StandIn::FindOrAddClassByPath(Path);
	}
	// Blueprints saved before components were kept have no nodes: they load without components.
	int64 Count = 0;
	In.GetInt(BlueprintKeys::ComponentNodes, Count);
	// Drops nodes of an earlier load, so a repeated one does not add to them.
	PendingNodes.Reset();
	// Clamped while still 64 bits wide, before the cast: -5 reads no nodes and 20000 reads 10000.
	for (int32 Index = 0; Index < (int32)FMath::Clamp<int64>(Count, 0, 10000); ++Index)
	{
		PendingNodes.Add(NodeDataOf(In, Index));
	}
}

void UBlueprint::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	if (!SimpleConstructionScript)
	{
		return;
	}
	// The templates belong to the Blueprint, so the objects they use are reported as its own
	// references.
	for (const USCS_Node* Node : SimpleConstructionScript->GetAllNodes())
	{
		if (Node->ComponentTemplate)
		{
			Node->ComponentTemplate->GetStandInReferences(OutObjects);
		}
	}
}

void UBlueprint::PostLoad()
{
	Super::PostLoad();
	if (!PendingNodes.IsEmpty())
	{
		SimpleConstructionScript = NewObject<USimpleConstructionScript>(this, FName(TEXT("SimpleConstructionScript")));
		for (const FStandInExportData& Node : PendingNodes)
		{
			AddLoadedNode(*SimpleConstructionScript, Node, *this);
		}
		// Emptied so that another PostLoad does not build the nodes twice.
		PendingNodes.Reset();
	}
	UObject* Package = GetOuter();
	// The class is looked for in the Blueprint's own package under its name plus _C, so
	// BP_LampPost looks for BP_LampPost_C.
	UBlueprintGeneratedClass* Generated =
		Package ? Cast<UBlueprintGeneratedClass>(StaticFindObjectFast(UBlueprintGeneratedClass::StaticClass(), Package, FName(*(GetName() + TEXT("_C"))))) : nullptr;
	if (Generated && ParentClass && UE::StandIn::InitGeneratedClass(Generated, ParentClass))
	{
		Generated->ClassGeneratedBy = this;
		// The class shares the Blueprint's script instead of copying it, and ExecuteConstruction
		// reads it from here. This has to follow the node loading above, which creates the script.
		Generated->SimpleConstructionScript = SimpleConstructionScript;
		GeneratedClass = Generated;
	}
}
