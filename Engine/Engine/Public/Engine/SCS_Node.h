#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class AActor;
class UActorComponent;
class USceneComponent;

// One component of a construction script: its class, its template (the settings each actor's component starts
// with, such as a static mesh and a relative transform) and the nodes attached below it.
class USCS_Node : public UObject
{
	DECLARE_STANDIN_CLASS(USCS_Node, UObject)

public:
	UClass* ComponentClass = nullptr;
	UActorComponent* ComponentTemplate = nullptr;

	FName GetVariableName() const { return InternalVariableName; }
	void SetVariableName(FName NewName) { InternalVariableName = NewName; }
	const TArray<USCS_Node*>& GetChildNodes() const { return ChildNodes; }
	void AddChildNode(USCS_Node* InNode, bool bAddToAllNodes = true);

	// Makes this node's component on the actor from the template, attached below ParentComponent (or as the root
	// at RootTransform), then the components of its children; returns the component made.
	UActorComponent* ExecuteNodeOnActor(AActor* Actor, USceneComponent* ParentComponent, const FTransform* RootTransform);

private:
	FName InternalVariableName;
	TArray<USCS_Node*> ChildNodes;
};
