// What a drop on a category row does to the library. The moves themselves are not built yet; until they are, a
// drop says so in the log and changes nothing, rather than seeming to succeed.
#include "SZellvaneBrowser.h"
#include "ZellvaneLog.h"

void SZellvaneBrowser::OnCategoryDroppedOnCategory(const FString& DraggedPath, const FString& TargetPath)
{
	UE_LOG(LogOxtarra, Warning, TEXT("Moving category \"%s\" onto \"%s\" is not available yet; nothing was moved."), *DraggedPath, *TargetPath);
}
