#include "TextureCompiler.h"

#include "Engine/Texture.h"

FTextureCompilingManager& FTextureCompilingManager::Get()
{
	static FTextureCompilingManager Manager;
	return Manager;
}

void FTextureCompilingManager::FinishCompilation(const TArray<UTexture*>& Textures)
{
	for (UTexture* Texture : Textures)
	{
		// Loading finished the build already; nothing can still be running here.
		check(Texture == nullptr || !Texture->IsCompiling());
	}
}
