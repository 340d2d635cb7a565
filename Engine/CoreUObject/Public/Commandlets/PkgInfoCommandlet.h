#pragma once

#include "CoreMinimal.h"

// "OxtarraEditor-Cmd <project> -run=PkgInfo -json <file or folder>..." prints one JSON object per line for each
// package file found (folders are searched for .uasset and .umap files), with the facts of its header or an
// "error" text. It is how a person inspects real content without the engine. "-tags" adds the registry tags.
// Returns 0 when every file found was read, 1 when some were refused or none were found.
namespace UE::StandIn
{
	int32 RunPkgInfo(const FString& Params, const TFunction<void(const FString& Line)>& WriteLine);

	// The long package name of a file under a content folder: "/<Plugin>/..." beside a .uplugin, "/Game/..."
	// beside a .uproject; empty when the file lies in no such folder.
	FString PackageNameFromContentPath(const FString& Filename);
}
