#include "SZellvaneBrowser.h"

#include "ZellvaneSettings.h"

FString SZellvaneBrowser::GetDefaultCategoryName()
{
	const FString& Configured = FZellvaneSettings::Get().DefaultCategory;
	return Configured.IsEmpty() ? FString(TEXT("未分类")) : Configured;
}
