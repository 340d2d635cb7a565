#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

// The module manager knows "ImageWrapper" whatever the link order, and hands out the one instance.
TEST(ImageWrapperModule, LoadsThroughTheModuleManager)
{
	IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	EXPECT_EQ(&Module, &UE::StandIn::GetImageWrapperModule());
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(TEXT("ImageWrapper"))));
	EXPECT_NE(Module.CreateImageWrapper(EImageFormat::PNG), nullptr);
}
