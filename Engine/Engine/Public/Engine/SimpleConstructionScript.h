#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class AActor;
class UBlueprint;
class USCS_Node;

// The components a Blueprint adds to each actor of its class: a tree of nodes, each holding the template of one
// component. Running it on a new actor makes the components from their templates, roots first.
class USimpleConstructionScript : public UObject
{
	DECLARE_STANDIN_CLASS(USimpleConstructionScript, UObject)

public:
	const TArray<USCS_Node*>& GetRootNodes() const { return RootNodes; }
	// Every node of the tree, parents before their children.
	const TArray<USCS_Node*>& GetAllNodes() const { return AllNodes; }
	// A node of a component of this class, whose template lives beside the script; not yet in the tree.
	USCS_Node* CreateNode(UClass* NewComponentClass, FName NewComponentVariableName = NAME_None);
	// Adds the node (and the children it already has) as a root.
	void AddNode(USCS_Node* Node);
	// The node whose variable has this name; null when none.
	USCS_Node* FindSCSNode(FName InName) const;
	UBlueprint* GetBlueprint() const;

	// Makes the components of every node on the actor. A root that is a scene component becomes the actor's root
	// component, placed at RootTransform, unless the actor has one already, below which it is attached.
	void ExecuteScriptOnActor(AActor* Actor, const FTransform& RootTransform);

private:
	friend class USCS_Node;

	TArray<USCS_Node*> RootNodes;
	TArray<USCS_Node*> AllNodes;
};
