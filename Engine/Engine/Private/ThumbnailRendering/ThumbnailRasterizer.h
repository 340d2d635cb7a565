#pragma once

#include "CoreMinimal.h"

// The CPU stand-in for the engine's thumbnail scenes: a small rasteriser that draws plain geometry lit by a fixed
// key light and ambient into a transparent image, and a bilinear scaler for pictures. Thumbnails are small, so
// clarity matters more than speed here; edges are smoothed by supersampling.
namespace UE::StandIn::Thumbnails
{
	struct FThumbnailGeometry
	{
		TArray<FVector3f> Positions;
		// Three indices per triangle; triangles that name a missing vertex are skipped.
		TArray<int32> Indices;
	};

	struct FThumbnailImage
	{
		int32 Width = 0;
		int32 Height = 0;
		// Row by row from the top, B G R A per pixel (FColor's layout), colours in sRGB, alpha straight.
		TArray<FColor> Pixels;
	};

	// Where the thumbnail camera stands for the geometry: the eye, the unit view direction and the field of view (the
	// same across both axes of a square picture). False when no triangle is drawable. Preview scenes frame their
	// views with it, so that they line up with the thumbnail of the same geometry.
	bool ComputeThumbnailFraming(const FThumbnailGeometry& Geometry, FVector3f& OutEye, FVector3f& OutForward, float& OutFovDegrees);
	// The surface colour (linear) at a point of the geometry, before lighting.
	using FSurfaceColorFunction = TFunction<FLinearColor(const FVector3f& Position)>;

	// A BGRA picture (8-bit, sRGB, rows from the top) that a surface samples; it must outlive the render.
	struct FThumbnailTexture
	{
		const uint8* PixelsBGRA = nullptr;
		int32 Width = 0;
		int32 Height = 0;
	};

	// Draws the geometry in BaseColor (linear) with a perspective camera fitted to its bounds. False (and an empty
	// image) when the size is not positive or nothing drawable is left (no triangle, or all degenerate).
	bool RenderGeometry(const FThumbnailGeometry& Geometry, const FLinearColor& BaseColor, int32 Width, int32 Height,
		FThumbnailImage& OutImage);
	// The same with a colour that varies over the surface.
	bool RenderGeometry(const FThumbnailGeometry& Geometry, const FSurfaceColorFunction& SurfaceColor, int32 Width, int32 Height,
		FThumbnailImage& OutImage);
	// One mesh of a scene of several, in its own colour (SurfaceColor, where set, in place of BaseColor).
	struct FThumbnailPart
	{
		FThumbnailGeometry Geometry;
		FLinearColor BaseColor = FLinearColor(0.55f, 0.55f, 0.55f, 1.0f);
		FSurfaceColorFunction SurfaceColor;
	};
	// Draws the parts as one subject, each in its colour, with the camera fitted to their common bounds. False as
	// RenderGeometry is.
	bool RenderGeometryParts(const TArray<FThumbnailPart>& Parts, int32 Width, int32 Height, FThumbnailImage& OutImage);
	// A UV sphere of the given tessellation, as the material preview shape.
	FThumbnailGeometry MakeSphere(int32 Segments, int32 Rings);
	// Draws a lit sphere of BaseColor, as the engine previews a material.
	bool RenderMaterialSphere(const FLinearColor& BaseColor, int32 Width, int32 Height, FThumbnailImage& OutImage);
	// A lit sphere wrapped in a texture (twice around, once from pole to pole, so square texels stay near square at
	// the equator), each texel multiplied by Tint (linear).
	bool RenderTexturedMaterialSphere(const FThumbnailTexture& Texture, const FLinearColor& Tint, int32 Width, int32 Height,
		FThumbnailImage& OutImage);
	// Scales a BGRA picture into Width x Height with bilinear filtering, keeping its aspect ratio and centring it on
	// a transparent background. False for an empty or short source.
	bool ScalePicture(const uint8* SourceBGRA, int32 SourceWidth, int32 SourceHeight, int32 Width, int32 Height,
		FThumbnailImage& OutImage);
	// The same over a grey checkerboard, as the editor shows textures: what the picture leaves transparent (its
	// alpha, and the margins of a picture that is not square) shows the checks. The image is opaque.
	bool ScalePictureOnChecker(const uint8* SourceBGRA, int32 SourceWidth, int32 SourceHeight, int32 Width, int32 Height,
		FThumbnailImage& OutImage);
}
