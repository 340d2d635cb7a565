/*
 * Draws world-space triangle meshes into a thumbnail on the CPU, using a depth buffer and a linear
 * colour buffer of the same size. RenderScene draws the meshes first: each triangle is lit once,
 * moved to camera space, cut at the near plane for perspective cameras, projected and filled. The
 * ground and sky pass, or the flat background fill, comes second, because it reads the mesh depths
 * to decide which pixels it may write. Depth is measured along the view direction throughout, and
 * infinity marks a pixel nothing has covered. Colours are clamped and converted to sRGB bytes only
 * at the end.
 */
#include "ThumbnailRendering/SceneRasterizer.h"

#include <limits>
#include <vector>

namespace UE::StandIn::Thumbnails
{
	namespace
	{
		// Geometry closer than this to a perspective camera is cut away rather than projected through the eye.
		constexpr float NearPlane = 1.0f;
		// Ground shadows are only looked for under this many meshes, so a crowded level stays quick to draw.
		constexpr int32 MaxShadowCasters = 64;

		// Unit vector pointing from the scene towards the sun, so its dot product with a normal
		// gives the sunlight directly.
		const FVector3f SunDirection = FVector3f(-0.42f, -0.28f, 0.86f).GetSafeNormal();
		const FLinearColor SkyTop(0.09f, 0.10f, 0.12f, 1.0f);
		const FLinearColor SkyHorizon(0.22f, 0.23f, 0.25f, 1.0f);
		const FLinearColor GroundColor(0.115f, 0.115f, 0.12f, 1.0f);
		const FLinearColor MinorLineColor(0.19f, 0.19f, 0.20f, 1.0f);
		const FLinearColor MajorLineColor(0.30f, 0.30f, 0.31f, 1.0f);
		const FLinearColor AxisXColor(0.50f, 0.12f, 0.10f, 1.0f);
		const FLinearColor AxisYColor(0.14f, 0.42f, 0.10f, 1.0f);

		// Both buffers are stored row by row, so pixel (X, Y) sits at Y * Width + X.
		struct FFrame
		{
			int32 Width = 0;
			int32 Height = 0;
			std::vector<float> Depth;
			std::vector<FLinearColor> Color;
		};

		// A vertex in camera space: X right, Y up, Z along the view.
		struct FCameraVertex
		{
			FVector3f P;
		};

		struct FScreenVertex
		{
			float X = 0.0f;
			float Y = 0.0f;
			// 1 / depth for a perspective camera (linear across the screen), the depth itself otherwise.
			float DepthTerm = 0.0f;
		};

		FVector3f ToCamera(const FSceneCamera& Camera, const FVector3f& World)
		{
			const FVector3f Rel = World - Camera.Eye;
			// The dot products give true distances only if the three camera axes are unit length
			// and at right angles to each other.
			return FVector3f(Rel | Camera.Right, Rel | Camera.Up, Rel | Camera.Forward);
		}

		FScreenVertex Project(const FSceneCamera& Camera, const FVector3f& C)
		{
			// The perspective case divides by depth, so C.Z must be positive; ClipNear ensures
			// that. With PixelScale 200, a point at X 10 and depth 100 gets scale 2 and lands 20
			// pixels right of centre.
			const float Scale = Camera.bPerspective ? Camera.PixelScale / C.Z : Camera.PixelScale;
			FScreenVertex Out;
			Out.X = 0.5f * (float)Camera.Width + C.X * Scale;
			// Subtracted because camera Y points up while image rows count downwards.
			Out.Y = 0.5f * (float)Camera.Height - C.Y * Scale;
			Out.DepthTerm = Camera.bPerspective ? 1.0f / C.Z : C.Z;
			return Out;
		}

		// Cuts the polygon at the near plane (Sutherland-Hodgman); at most one more corner than it had.
		int32 ClipNear(const FVector3f In[3], FVector3f Out[4], float Near)
		{
			int32 Count = 0;
			for (int32 I = 0; I < 3; ++I)
			{
				const FVector3f& A = In[I];
				const FVector3f& B = In[(I + 1) % 3];
				const bool bAIn = A.Z >= Near, bBIn = B.Z >= Near;
				if (bAIn)
				{
					Out[Count++] = A;
				}
				if (bAIn != bBIn)
				{
					// The two ends lie on different sides of the plane, so the divisor is not
					// zero. From Z 0 to Z 4 with Near 1, T is 0.25 and the new corner lies at Z 1.
					const float T = (Near - A.Z) / (B.Z - A.Z);
					Out[Count++] = A + (B - A) * T;
				}
			}
			return Count;
		}

		float DepthAt(const FSceneCamera& Camera, const FScreenVertex V[3], const float W[3])
		{
			// Blending reciprocals gives the correct perspective depth: halfway on screen between
			// depths 1 and 3 the term is 0.667, so the depth is 1.5, not 2. A term of zero or less
			// becomes infinity and fails the depth test.
			const float Term = W[0] * V[0].DepthTerm + W[1] * V[1].DepthTerm + W[2] * V[2].DepthTerm;
			return Camera.bPerspective ? (Term > 0.0f ? 1.0f / Term : std::numeric_limits<float>::infinity()) : Term;
		}

		void RasterizeTriangle(FFrame& Frame, const FSceneCamera& Camera, const FScreenVertex V[3], const FLinearColor& Lit)
		{
			// Twice the signed area; the sign depends on the winding. Dividing the weights by it
			// makes them positive inside for either winding, so back faces are drawn too.
			const float Area = (V[1].X - V[0].X) * (V[2].Y - V[0].Y) - (V[1].Y - V[0].Y) * (V[2].X - V[0].X);
			// Triangles seen edge-on or collapsed to a line would divide by almost zero below.
			if (FMath::Abs(Area) < 1e-8f)
			{
				return;
			}
			// The bounding box is clamped to the image. A triangle wholly outside leaves a minimum
			// above its maximum, and the loops do not run.
			const int32 MinX = FMath::Max(0, FMath::FloorToInt32(FMath::Min3(V[0].X, V[1].X, V[2].X)));
			const int32 MaxX = FMath::Min(Frame.Width - 1, FMath::FloorToInt32(FMath::Max3(V[0].X, V[1].X, V[2].X)));
			const int32 MinY = FMath::Max(0, FMath::FloorToInt32(FMath::Min3(V[0].Y, V[1].Y, V[2].Y)));
			const int32 MaxY = FMath::Min(Frame.Height - 1, FMath::FloorToInt32(FMath::Max3(V[0].Y, V[1].Y, V[2].Y)));
			const float InvArea = 1.0f / Area;
			for (int32 Y = MinY; Y <= MaxY; ++Y)
			{
				const float PY = (float)Y + 0.5f;
				for (int32 X = MinX; X <= MaxX; ++X)
				{
					const float PX = (float)X + 0.5f;
					// Barycentric weights at the pixel centre, each taken from the sub-triangle
					// opposite its vertex. They add up to 1, and a negative one means the centre
					// is outside.
					const float W[3] = {((V[1].X - PX) * (V[2].Y - PY) - (V[1].Y - PY) * (V[2].X - PX)) * InvArea,
						((V[2].X - PX) * (V[0].Y - PY) - (V[2].Y - PY) * (V[0].X - PX)) * InvArea,
						((V[0].X - PX) * (V[1].Y - PY) - (V[0].Y - PY) * (V[1].X - PX)) * InvArea};
					if (W[0] < 0.0f || W[1] < 0.0f || W[2] < 0.0f)
					{
						continue;
					}
					const float Depth = DepthAt(Camera, V, W);
					const size_t Index = (size_t)Y * Frame.Width + X;
					// The strict comparison lets the first triangle drawn keep the pixel when
					// depths are equal.
					if (Depth < Frame.Depth[Index])
					{
						Frame.Depth[Index] = Depth;
						Frame.Color[Index] = Lit;
					}
				}
			}
		}

		// Flat lighting of a face: the sun, a sky fill from above and a little light from the camera, so faces
		// that turn away from the sun still read.
		FLinearColor ShadeFace(const FLinearColor& Base, FVector3f Normal, const FVector3f& ToEye)
		{
			// Turns the normal towards the viewer, so a face is lit the same whichever way it is
			// wound.
			if ((Normal | ToEye) < 0.0f)
			{
				Normal = -Normal;
			}
			const float Sun = FMath::Max(Normal | SunDirection, 0.0f);
			// Runs from 0.10 for a face pointing down to 0.34 for one pointing up. Seen from
			// straight above, an upward face totals about 0.34 + 0.18 + 0.73 = 1.25; values over 1
			// are clamped when the image is written.
			const float Sky = 0.22f + 0.12f * Normal.Z;
			const float Front = 0.18f * FMath::Max(Normal | ToEye, 0.0f);
			const float Lit = Sky + Front + 0.85f * Sun;
			return FLinearColor(Base.R * Lit, Base.G * Lit, Base.B * Lit, 1.0f);
		}

		void DrawMesh(FFrame& Frame, const FSceneCamera& Camera, const FSceneMeshInstance& Mesh)
		{
			if (!Mesh.Indices)
			{
				return;
			}
			const TArray<uint32>& Indices = *Mesh.Indices;
			const uint32 NumVertices = (uint32)Mesh.WorldPositions.Num();
			for (int32 First = 0; First + 2 < Indices.Num(); First += 3)
			{
				// One bad index drops its whole triangle, and the loop condition ignores one or
				// two leftover indices.
				if (Indices[First] >= NumVertices || Indices[First + 1] >= NumVertices || Indices[First + 2] >= NumVertices)
				{
					continue;
				}
				const FVector3f& P0 = Mesh.WorldPositions[Indices[First]];
				const FVector3f& P1 = Mesh.WorldPositions[Indices[First + 1]];
				const FVector3f& P2 = Mesh.WorldPositions[Indices[First + 2]];
				// Lighting uses the uncut world-space triangle, so the pieces left after clipping
				// share one colour.
				const FVector3f Normal = ((P1 - P0) ^ (P2 - P0)).GetSafeNormal();
				const FVector3f Centre = (P0 + P1 + P2) / 3.0f;
				// Orthographic view rays are parallel, so the direction to the eye is the same for
				// every face.
				const FVector3f ToEye = Camera.bPerspective ? (Camera.Eye - Centre).GetSafeNormal() : -Camera.Forward;
				const FLinearColor Lit = ShadeFace(Mesh.BaseColor, Normal, ToEye);
				const FVector3f InCamera[3] = {ToCamera(Camera, P0), ToCamera(Camera, P1), ToCamera(Camera, P2)};
				FVector3f Clipped[4];
				// Orthographic projection does not divide by depth and skips the cut.
				const int32 Count = Camera.bPerspective ? ClipNear(InCamera, Clipped, NearPlane) : 3;
				if (!Camera.bPerspective)
				{
					Clipped[0] = InCamera[0];
					Clipped[1] = InCamera[1];
					Clipped[2] = InCamera[2];
				}
				// Splits the clipped polygon into a fan around corner 0: 4 corners give (0, 1, 2)
				// and (0, 2, 3), while fewer than 3 give nothing.
				for (int32 Fan = 1; Fan + 1 < Count; ++Fan)
				{
					const FScreenVertex Screen[3] = {Project(Camera, Clipped[0]), Project(Camera, Clipped[Fan]), Project(Camera, Clipped[Fan + 1])};
					RasterizeTriangle(Frame, Camera, Screen, Lit);
				}
			}
		}

		// How much of a grid line of the given spacing covers a ground point, given the world size of a pixel
		// there; lines thinner than a pixel fade out instead of shimmering.
		float LineCoverage(float Coordinate, float Spacing, float Footprint)
		{
			const float Cell = Coordinate / Spacing;
			// Distance in world units to the nearest line. Coordinate 198 with spacing 100 is 2
			// away from the line at 200; with a footprint of 4 the coverage is 0.5.
			const float Distance = FMath::Abs(Cell - FMath::RoundToFloat(Cell)) * Spacing;
			const float Coverage = FMath::Clamp(1.0f - Distance / FMath::Max(Footprint, 1e-4f), 0.0f, 1.0f);
			// Lines start to fade when a pixel spans a tenth of the spacing and vanish at three
			// tenths. Spacing must not be zero.
			const float Fade = FMath::Clamp(1.5f - 5.0f * Footprint / Spacing, 0.0f, 1.0f);
			return Coverage * Fade;
		}

		// A mesh reduced to its footprint rectangle on the ground, the height of its underside,
		// and how far its shadow spreads.
		struct FShadowCaster
		{
			FVector2f Min;
			FVector2f Max;
			float Bottom = 0.0f;
			float Softness = 1.0f;
		};

		TArray<FShadowCaster> CollectShadowCasters(const TArray<FSceneMeshInstance>& Meshes)
		{
			TArray<FShadowCaster> Casters;
			for (const FSceneMeshInstance& Mesh : Meshes)
			{
				// Empty meshes do not use up the limit; once it is reached, later meshes in the
				// list cast no shadow.
				if (Mesh.WorldPositions.Num() == 0 || Casters.Num() >= MaxShadowCasters)
				{
					continue;
				}
				FVector3f Min(std::numeric_limits<float>::max()), Max(-std::numeric_limits<float>::max());
				for (const FVector3f& P : Mesh.WorldPositions)
				{
					Min = FVector3f(FMath::Min(Min.X, P.X), FMath::Min(Min.Y, P.Y), FMath::Min(Min.Z, P.Z));
					Max = FVector3f(FMath::Max(Max.X, P.X), FMath::Max(Max.Y, P.Y), FMath::Max(Max.Z, P.Z));
				}
				// Meshes entirely at or below ground level cast nothing. For one that is partly
				// sunk the underside is taken as 0.
				if (Max.Z > 0.0f)
				{
					const float Size = FMath::Max3(Max.X - Min.X, Max.Y - Min.Y, 1.0f);
					// Softness is 0.35 of the longer side, and that side counts as at least 1, so
					// GroundShadow never divides by zero. A 100 by 200 footprint gives 70.
					Casters.Add(FShadowCaster{FVector2f(Min.X, Min.Y), FVector2f(Max.X, Max.Y), FMath::Max(Min.Z, 0.0f), 0.35f * Size});
				}
			}
			return Casters;
		}

		// A soft contact shadow under each mesh that stands on or just above the ground.
		float GroundShadow(const TArray<FShadowCaster>& Casters, float X, float Y)
		{
			float Shadow = 0.0f;
			for (const FShadowCaster& Caster : Casters)
			{
				// Zero while the point is within the rectangle on this axis, otherwise the gap to
				// the nearer edge.
				const float DX = FMath::Max3(Caster.Min.X - X, 0.0f, X - Caster.Max.X);
				const float DY = FMath::Max3(Caster.Min.Y - Y, 0.0f, Y - Caster.Max.Y);
				const float Reach = Caster.Softness + Caster.Bottom;
				// Height counts as distance, so raised meshes cast fainter shadows. With softness
				// 70, directly beneath a mesh resting on the ground the shadow is 0.55; raised by
				// 30, it is 0.55 * (1 - 30 / 100) = 0.385.
				const float Distance = FMath::Sqrt(DX * DX + DY * DY) + Caster.Bottom;
				// Takes the strongest shadow rather than the sum, so overlapping casters do not
				// turn the ground black.
				Shadow = FMath::Max(Shadow, 0.55f * FMath::Clamp(1.0f - Distance / Reach, 0.0f, 1.0f));
			}
			return Shadow;
		}

		FLinearColor Lerp(const FLinearColor& A, const FLinearColor& B, float T)
		{
			return A + (B - A) * T;
		}

		FLinearColor ShadeGround(const FSceneRenderSettings& Settings, const FVector3f& Point, float Footprint, float Shadow)
		{
			// The shadow darkens the ground before the lines are blended in, so grid lines keep
			// their own brightness inside it.
			FLinearColor Color = GroundColor * (1.0f - Shadow);
			if (!Settings.bGroundGrid)
			{
				return Color;
			}
			const float Major = Settings.GridSpacing * (float)FMath::Max(Settings.MajorEvery, 1);
			// Taking the larger of the two directions keeps crossings no brighter than the lines.
			// Major lines then go over minor ones, and the axes over both.
			const float Minor = FMath::Max(LineCoverage(Point.X, Settings.GridSpacing, Footprint), LineCoverage(Point.Y, Settings.GridSpacing, Footprint));
			const float Strong = FMath::Max(LineCoverage(Point.X, Major, Footprint), LineCoverage(Point.Y, Major, Footprint));
			Color = Lerp(Color, MinorLineColor, Minor);
			Color = Lerp(Color, MajorLineColor, Strong);
			// The world axes: the X axis runs where Y = 0, the Y axis where X = 0.
			const float AxisWidth = 1.5f * FMath::Max(Footprint, 1e-4f);
			Color = Lerp(Color, AxisXColor, FMath::Clamp(1.0f - FMath::Abs(Point.Y) / AxisWidth, 0.0f, 1.0f));
			Color = Lerp(Color, AxisYColor, FMath::Clamp(1.0f - FMath::Abs(Point.X) / AxisWidth, 0.0f, 1.0f));
			return Color;
		}

		// The ray under a pixel, with a direction whose component along the view is 1, so that the ray parameter
		// is the depth the meshes were drawn with.
		void PixelRay(const FSceneCamera& Camera, float PX, float PY, FVector3f& OutOrigin, FVector3f& OutDirection)
		{
			// Reverses the mapping in Project, so ground and meshes line up on screen. For
			// perspective the offset is per unit of depth; for orthographic it is a world distance
			// that shifts the ray's origin.
			const float OffsetX = (PX - 0.5f * (float)Camera.Width) / Camera.PixelScale;
			const float OffsetY = (0.5f * (float)Camera.Height - PY) / Camera.PixelScale;
			if (Camera.bPerspective)
			{
				OutOrigin = Camera.Eye;
				OutDirection = Camera.Forward + Camera.Right * OffsetX + Camera.Up * OffsetY;
				return;
			}
			OutOrigin = Camera.Eye + Camera.Right * OffsetX + Camera.Up * OffsetY;
			OutDirection = Camera.Forward;
		}

		void DrawGroundAndSky(FFrame& Frame, const FSceneCamera& Camera, const FSceneRenderSettings& Settings, const TArray<FShadowCaster>& Casters)
		{
			for (int32 Y = 0; Y < Frame.Height; ++Y)
			{
				// The backdrop follows the image row, not the ray: SkyTop at the top, blending
				// towards SkyHorizon at the bottom.
				const float Sky = FMath::Clamp((float)Y / FMath::Max((float)Frame.Height, 1.0f), 0.0f, 1.0f);
				const FLinearColor Background = Lerp(SkyTop, SkyHorizon, Sky);
				for (int32 X = 0; X < Frame.Width; ++X)
				{
					const size_t Index = (size_t)Y * Frame.Width + X;
					FVector3f Origin, Direction;
					PixelRay(Camera, (float)X + 0.5f, (float)Y + 0.5f, Origin, Direction);
					// Distance to the plane Z = 0, or -1 when the ray does not descend or starts
					// below ground. From height 100 with slope -0.5, T is 200.
					const float T = Direction.Z < 0.0f && Origin.Z >= 0.0f ? -Origin.Z / Direction.Z : -1.0f;
					// A mesh at the same depth or nearer hides the ground. Where the ground is
					// nearer it overwrites the mesh, which hides parts sunk below Z = 0.
					if (T < 0.0f || T >= Frame.Depth[Index])
					{
						// Without this check the sky would paint over meshes, since this branch
						// also handles pixels where a mesh hides the ground.
						if (Frame.Depth[Index] == std::numeric_limits<float>::infinity())
						{
							Frame.Color[Index] = Background;
						}
						continue;
					}
					const FVector3f Point = Origin + Direction * T;
					// World size of one pixel, ignoring the slant of the ground. In perspective it
					// grows with depth: T 500 with PixelScale 250 gives 2 units.
					const float Footprint = Camera.bPerspective ? T / Camera.PixelScale : 1.0f / Camera.PixelScale;
					const FLinearColor Ground = ShadeGround(Settings, Point, Footprint, GroundShadow(Casters, Point.X, Point.Y));
					// Far ground fades into the horizon haze.
					const float Haze = Camera.bPerspective ? FMath::Clamp(T / 40000.0f, 0.0f, 1.0f) : 0.0f;
					Frame.Color[Index] = Lerp(Ground, SkyHorizon, Haze);
					Frame.Depth[Index] = T;
				}
			}
		}
	}

	namespace
	{
		// Relies on depth still being infinite where no triangle was drawn, so it must run after
		// the meshes.
		void FillUncovered(FFrame& Frame, const FLinearColor& Background)
		{
			for (size_t Index = 0; Index < Frame.Color.size(); ++Index)
			{
				if (Frame.Depth[Index] == std::numeric_limits<float>::infinity())
				{
					Frame.Color[Index] = Background;
				}
			}
		}
	}

	// Returns false with an empty image when the camera's size or pixel scale is not positive; the
	// output is reset before that check, so no earlier picture survives a failure. An empty mesh
	// list is valid and gives just the background.
	bool RenderScene(const FSceneCamera& Camera, const TArray<FSceneMeshInstance>& Meshes, const FSceneRenderSettings& Settings,
		FThumbnailImage& OutImage)
	{
		OutImage = FThumbnailImage();
		if (Camera.Width <= 0 || Camera.Height <= 0 || Camera.PixelScale <= 0.0f)
		{
			return false;
		}
		FFrame Frame;
		Frame.Width = Camera.Width;
		Frame.Height = Camera.Height;
		// Infinity lets the first triangle at any finite depth pass the test, and later marks the
		// pixels left for the background.
		Frame.Depth.assign((size_t)Frame.Width * Frame.Height, std::numeric_limits<float>::infinity());
		Frame.Color.assign((size_t)Frame.Width * Frame.Height, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
		for (const FSceneMeshInstance& Mesh : Meshes)
		{
			DrawMesh(Frame, Camera, Mesh);
		}
		if (Settings.bGroundAndSky)
		{
			DrawGroundAndSky(Frame, Camera, Settings, CollectShadowCasters(Meshes));
		}
		else
		{
			FillUncovered(Frame, Settings.FlatBackground);
		}
		OutImage.Width = Frame.Width;
		OutImage.Height = Frame.Height;
		// The pixels can start uninitialised because the loop below writes each of them.
		OutImage.Pixels.SetNumUninitialized(Frame.Width * Frame.Height);
		for (size_t Index = 0; Index < Frame.Color.size(); ++Index)
		{
			// Clamping comes first because lighting can exceed 1. Opacity is forced to 1, so a
			// flat background's alpha does not reach the image.
			OutImage.Pixels[(int32)Index] = Frame.Color[Index].GetClamped().CopyWithNewOpacity(1.0f).ToFColorSRGB();
		}
		return true;
	}
}
