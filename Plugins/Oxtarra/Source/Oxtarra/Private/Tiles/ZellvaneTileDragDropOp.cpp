#include "ZellvaneTileDragDropOp.h"

TSharedRef<FZellvaneTileDragDropOp> FZellvaneTileDragDropOp::New(TArray<FAssetData> InAssetData)
{
	TSharedRef<FZellvaneTileDragDropOp> Operation = MakeShared<FZellvaneTileDragDropOp>();
	Operation->Init(MoveTemp(InAssetData), TArray<FString>(), nullptr);
	Operation->Construct();
	return Operation;
}
