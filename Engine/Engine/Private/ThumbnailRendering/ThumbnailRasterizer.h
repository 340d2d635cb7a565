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
	// Draws the geometry in BaseColor (linear) with a perspective camera fitted to its bounds. False (and an empty
	// image) when the size is not positive or nothing drawable is left (no triangle, or all degenerate).
	bool RenderGeometry(const FThumbnailGeometry& Geometry, const FLinearColor& BaseColor, int32 Width, int32 Height,
		FThumbnailImage& OutImage);
	// One mesh of a scene of several, in its own colour.
	struct FThumbnailPart
	{
		FThumbnailGeometry Geometry;
		FLinearColor BaseColor = FLinearColor(0.55f, 0.55f, 0.55f, 1.0f);
	};
	// Draws the parts as one subject, each in its colour, with the camera fitted to their common bounds. False as
	// RenderGeometry is.
	bool RenderGeometryParts(const TArray<FThumbnailPart>& Parts, int32 Width, int32 Height, FThumbnailImage& OutImage);
	// A UV sphere of the given tessellation, as the material preview shape.
	FThumbnailGeometry MakeSphere(int32 Segments, int32 Rings);
	// Draws a lit sphere of BaseColor, as the engine previews a material.
	bool RenderMaterialSphere(const FLinearColor& BaseColor, int32 Width, int32 Height, FThumbnailImage& OutImage);
	// Scales a BGRA picture into Width x Height with bilinear filtering, keeping its aspect ratio and centring it on
	// a transparent background. False for an empty or short source.
	bool ScalePicture(const uint8* SourceBGRA, int32 SourceWidth, int32 SourceHeight, int32 Width, int32 Height,
		FThumbnailImage& OutImage);
}
