/*
 * Draws triangle geometry into small images on the CPU, and also scales ready-made pictures into
 * the same image type. The geometry entry points lead to RenderGeometryParts, which bounds all
 * parts, places the camera, projects and rasterises each triangle into a frame larger than the
 * image, and averages the samples down with coverage as alpha. A depth per sample decides
 * visibility. ComputeThumbnailFraming uses the same bounds and camera steps, so a view built from
 * it looks from the same place as the drawn thumbnail. Functions that fill an image leave it empty
 * when they return false.
 */
#include "ThumbnailRendering/ThumbnailRasterizer.h"

#include <limits>
#include <vector>

namespace UE::StandIn::Thumbnails
{
	namespace
	{
		// The field of view and the margin the camera keeps around the bounding sphere.
		constexpr float HalfFovRadians = 15.0f * UE_PI / 180.0f;
		// Moves the camera 4% farther out than an exact fit, so the outline does not touch the
		// image border.
		constexpr float FitMargin = 1.04f;

		// Right, Up and Forward are perpendicular unit vectors. Focal and the centre are measured
		// in samples of the enlarged frame: an offset of one unit at depth 1 covers Focal samples.
		struct FCamera
		{
			FVector3f Eye;
			FVector3f Right;
			FVector3f Up;
			FVector3f Forward;
			float Focal = 1.0f;
			float CenterX = 0.0f;
			float CenterY = 0.0f;
		};

		// Both points are in the geometry's own space, the same as the positions passed to Shade.
		struct FLights
		{
			FVector3f KeyPosition;
			FVector3f Eye;
		};

		// One sample of the supersampled frame: the lit colour (linear) and its depth; Depth stays infinite
		// where nothing was drawn.
		struct FSample
		{
			float R = 0.0f;
			float G = 0.0f;
			float B = 0.0f;
			float Depth = std::numeric_limits<float>::infinity();
		};

		// Samples are stored row by row. Width and Height count samples, not image pixels.
		struct FFrame
		{
			int32 Width = 0;
			int32 Height = 0;
			std::vector<FSample> Samples;
		};

		// Screen position with Y growing downwards. The inverse depth is kept because it, unlike
		// depth, varies linearly across a triangle on screen.
		struct FProjected
		{
			float X = 0.0f;
			float Y = 0.0f;
			float InvZ = 0.0f;
		};

		// The caller guarantees that First and the two entries after it exist; only the vertex
		// numbers are checked.
		bool IsTriangleValid(const FThumbnailGeometry& Geometry, int32 First)
		{
			const int32 NumVertices = Geometry.Positions.Num();
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const int32 Index = Geometry.Indices[First + Corner];
				if (Index < 0 || Index >= NumVertices)
				{
					return false;
				}
			}
			return true;
		}

		// The bounding sphere of the vertices that triangles use, around the centre of their box.
		bool ComputeBounds(const FThumbnailGeometry& Geometry, FVector3f& OutCenter, float& OutRadius)
		{
			// Starts as an inside-out box, so the first vertex sets both limits.
			FVector3f Min(std::numeric_limits<float>::max());
			FVector3f Max(-std::numeric_limits<float>::max());
			bool bAny = false;
			// This condition drops an incomplete triple at the end: 7 indices give triangles at 0
			// and 3, and the last index is ignored.
			for (int32 First = 0; First + 2 < Geometry.Indices.Num(); First += 3)
			{
				if (!IsTriangleValid(Geometry, First))
				{
					continue;
				}
				for (int32 Corner = 0; Corner < 3; ++Corner)
				{
					const FVector3f& P = Geometry.Positions[Geometry.Indices[First + Corner]];
					Min = FVector3f(FMath::Min(Min.X, P.X), FMath::Min(Min.Y, P.Y), FMath::Min(Min.Z, P.Z));
					Max = FVector3f(FMath::Max(Max.X, P.X), FMath::Max(Max.Y, P.Y), FMath::Max(Max.Z, P.Z));
					bAny = true;
				}
			}
			if (!bAny)
			{
				return false;
			}
			// The farthest vertex from the box centre: tighter than the box's half diagonal for round shapes.
			OutCenter = (Min + Max) * 0.5f;
			// For a unit sphere the box's half diagonal is 1.73 while the farthest vertex is only
			// 1 away, so the camera can stand much closer.
			OutRadius = 0.0f;
			for (const int32 Index : Geometry.Indices)
			{
				if (Geometry.Positions.IsValidIndex(Index))
				{
					OutRadius = FMath::Max(OutRadius, (Geometry.Positions[Index] - OutCenter).Size());
				}
			}
			// Geometry shrunk to a point is refused, since the camera distance is a multiple of
			// the radius and would be zero.
			return OutRadius > UE_SMALL_NUMBER;
		}

		// Looks at the bounds from the front, to the side and above, the way the editor frames a mesh preview.
		FCamera MakeCamera(const FVector3f& Center, float Radius, int32 Width, int32 Height)
		{
			const FVector3f FromCenter = FVector3f(-0.72f, 0.52f, 0.46f).GetSafeNormal();
			// The sine, not the tangent, is what fits a sphere: the edge rays touch it in front of
			// its centre. At 15 degrees this gives 3.86 radii, and 4.02 with the margin.
			const float Distance = Radius / FMath::Sin(HalfFovRadians) * FitMargin;
			FCamera Camera;
			Camera.Eye = Center + FromCenter * Distance;
			Camera.Forward = -FromCenter;
			// FromCenter is fixed and not vertical, so this cross product cannot vanish.
			Camera.Right = (FVector3f(0.0f, 0.0f, 1.0f) ^ Camera.Forward).GetSafeNormal();
			Camera.Up = Camera.Forward ^ Camera.Right;
			// The shorter side spans the full field of view, so the sphere fits both ways. A 768 x
			// 384 frame gives 192 / tan(15 degrees), about 717.
			Camera.Focal = 0.5f * (float)FMath::Min(Width, Height) / FMath::Tan(HalfFovRadians);
			Camera.CenterX = 0.5f * (float)Width;
			Camera.CenterY = 0.5f * (float)Height;
			return Camera;
		}

		FProjected Project(const FCamera& Camera, const FVector3f& Position)
		{
			const FVector3f Relative = Position - Camera.Eye;
			// Keeps the division below finite for a point at or behind the eye. Framed vertices
			// lie well in front, as the camera stands about four radii away.
			const float Z = FMath::Max(Relative | Camera.Forward, UE_SMALL_NUMBER);
			FProjected Out;
			Out.InvZ = 1.0f / Z;
			Out.X = Camera.CenterX + (Relative | Camera.Right) * Out.InvZ * Camera.Focal;
			// Subtracted because rows count downwards while Up points upwards.
			Out.Y = Camera.CenterY - (Relative | Camera.Up) * Out.InvZ * Camera.Focal;
			return Out;
		}

		// Area-weighted vertex normals: shared vertices shade smoothly, split ones keep their hard edges.
		TArray<FVector3f> ComputeVertexNormals(const FThumbnailGeometry& Geometry)
		{
			TArray<FVector3f> Normals;
			// A vertex that no valid triangle uses keeps a zero normal.
			Normals.Init(FVector3f(0.0f), Geometry.Positions.Num());
			for (int32 First = 0; First + 2 < Geometry.Indices.Num(); First += 3)
			{
				if (!IsTriangleValid(Geometry, First))
				{
					continue;
				}
				const int32 I0 = Geometry.Indices[First], I1 = Geometry.Indices[First + 1], I2 = Geometry.Indices[First + 2];
				const FVector3f& P0 = Geometry.Positions[I0];
				// The cross product's length is twice the triangle's area. Leaving it unnormalised
				// is what weights the sum, so a large face pulls the normal more than a sliver
				// does.
				const FVector3f Face = (Geometry.Positions[I1] - P0) ^ (Geometry.Positions[I2] - P0);
				Normals[I0] += Face;
				Normals[I1] += Face;
				Normals[I2] += Face;
			}
			for (FVector3f& Normal : Normals)
			{
				Normal = Normal.GetSafeNormal();
			}
			return Normals;
		}

		// A key light above and to the left of the camera, a sky-and-ground ambient and a soft highlight. The key
		// light is a point, so even a flat face carries a gradient, as a lit preview does.
		FLinearColor Shade(const FLinearColor& Base, FVector3f Normal, const FVector3f& Position, const FLights& Lights)
		{
			const FVector3f ToEye = (Lights.Eye - Position).GetSafeNormal();
			// Turns the normal towards the viewer, so faces of either winding are lit on the side
			// that is seen.
			if ((Normal | ToEye) < 0.0f)
			{
				Normal = -Normal;
			}
			const FVector3f ToLight = (Lights.KeyPosition - Position).GetSafeNormal();
			const float Diffuse = FMath::Max(Normal | ToLight, 0.0f);
			// Ranges from 0.16 for a normal pointing straight down, through 0.23 sideways, to 0.30
			// straight up.
			const float Ambient = 0.16f + 0.14f * (0.5f + 0.5f * Normal.Z);
			const FVector3f Half = (ToLight + ToEye).GetSafeNormal();
			const float Specular = 0.22f * FMath::Pow(FMath::Max(Normal | Half, 0.0f), 28.0f);
			const float Lit = Ambient + 0.9f * Diffuse;
			// The highlight is added equally to all channels and not tinted by the base colour.
			// Results can exceed 1; Resolve clamps them after averaging.
			return FLinearColor(Base.R * Lit + Specular, Base.G * Lit + Specular, Base.B * Lit + Specular, 1.0f);
		}

		// The same position in each of the three arrays describes the same corner.
		struct FTriangleInput
		{
			FProjected Screen[3];
			FVector3f Positions[3];
			FVector3f Normals[3];
		};

		// Turns screen-space weights into perspective-correct ones. Halfway on screen between
		// corners at depths 1 and 3, the terms are 0.5 and 0.167, their sum gives depth 1.5, and
		// the final weights are 0.75 and 0.25.
		void ShadeSample(FFrame& Frame, int32 X, int32 Y, const float Weights[3], const FTriangleInput& Triangle,
			const FSurfaceColorFunction& SurfaceColor, const FLights& Lights)
		{
			float Perspective[3];
			float Sum = 0.0f;
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				Perspective[Corner] = Weights[Corner] * Triangle.Screen[Corner].InvZ;
				Sum += Perspective[Corner];
			}
			if (Sum <= 0.0f)
			{
				return;
			}
			const float Depth = 1.0f / Sum;
			FSample& Sample = Frame.Samples[(size_t)Y * Frame.Width + X];
			// Tested before shading, so hidden samples skip the costly colour function. At equal
			// depth the surface drawn first stays.
			if (Depth >= Sample.Depth)
			{
				return;
			}
			FVector3f Position(0.0f), Normal(0.0f);
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const float W = Perspective[Corner] * Depth;
				Position += Triangle.Positions[Corner] * W;
				Normal += Triangle.Normals[Corner] * W;
			}
			// Blending unit normals shortens them, so the result is normalised again before
			// lighting.
			const FLinearColor Lit = Shade(SurfaceColor(Position), Normal.GetSafeNormal(), Position, Lights);
			Sample = FSample{Lit.R, Lit.G, Lit.B, Depth};
		}

		// Edge functions over the triangle's screen box; either winding is drawn, since imported meshes do not
		// agree on one.
		void RasterizeTriangle(FFrame& Frame, const FTriangleInput& Triangle, const FSurfaceColorFunction& SurfaceColor, const FLights& Lights)
		{
			const FProjected& A = Triangle.Screen[0];
			const FProjected& B = Triangle.Screen[1];
			const FProjected& C = Triangle.Screen[2];
			const float Area = (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
			// Skips triangles seen edge-on or collapsed to a line, which would otherwise divide by
			// zero below.
			if (FMath::Abs(Area) < 1e-8f)
			{
				return;
			}
			// The box is clipped to the frame. A triangle wholly outside gets a minimum above its
			// maximum, and the loops do not run.
			const int32 MinX = FMath::Max(0, FMath::FloorToInt32(FMath::Min3(A.X, B.X, C.X)));
			const int32 MaxX = FMath::Min(Frame.Width - 1, FMath::FloorToInt32(FMath::Max3(A.X, B.X, C.X)));
			const int32 MinY = FMath::Max(0, FMath::FloorToInt32(FMath::Min3(A.Y, B.Y, C.Y)));
			const int32 MaxY = FMath::Min(Frame.Height - 1, FMath::FloorToInt32(FMath::Max3(A.Y, B.Y, C.Y)));
			// The area keeps its sign. With reversed winding both the area and the edge values are
			// negative, so inside weights still come out positive.
			const float InvArea = 1.0f / Area;
			for (int32 Y = MinY; Y <= MaxY; ++Y)
			{
				// Samples are taken at cell centres, half a unit in from the corner.
				const float PY = (float)Y + 0.5f;
				for (int32 X = MinX; X <= MaxX; ++X)
				{
					const float PX = (float)X + 0.5f;
					// Each weight is the share of the area opposite its corner, and the three add
					// up to 1. For corners (0,0), (4,0) and (0,4), the sample at (0.5, 0.5) gets
					// 0.75, 0.125 and 0.125.
					const float Weights[3] = {
						((B.X - PX) * (C.Y - PY) - (B.Y - PY) * (C.X - PX)) * InvArea,
						((C.X - PX) * (A.Y - PY) - (C.Y - PY) * (A.X - PX)) * InvArea,
						((A.X - PX) * (B.Y - PY) - (A.Y - PY) * (B.X - PX)) * InvArea};
					// Zero counts as inside, so a sample exactly on a shared edge is not left as a
					// gap; the depth test settles which triangle keeps it.
					if (Weights[0] >= 0.0f && Weights[1] >= 0.0f && Weights[2] >= 0.0f)
					{
						ShadeSample(Frame, X, Y, Weights, Triangle, SurfaceColor, Lights);
					}
				}
			}
		}

		// Larger thumbnails already have many pixels per edge, so they need fewer samples per pixel.
		int32 ChooseSupersampling(int32 Width, int32 Height)
		{
			// A 256-pixel image takes 9 samples per pixel from a 768-wide frame, and a 512-pixel
			// one takes 4 from a 1024-wide frame.
			return FMath::Max(Width, Height) <= 384 ? 3 : 2;
		}

		// Averages each block of samples: coverage becomes alpha, and the colour is the mean of the covered samples
		// so that edges do not darken against the transparent background.
		void Resolve(const FFrame& Frame, int32 Factor, int32 Width, int32 Height, FThumbnailImage& OutImage)
		{
			OutImage.Width = Width;
			OutImage.Height = Height;
			// Pixels without a covered sample are not written again and stay fully transparent.
			OutImage.Pixels.Init(FColor(0, 0, 0, 0), Width * Height);
			const int32 SamplesPerPixel = Factor * Factor;
			for (int32 Y = 0; Y < Height; ++Y)
			{
				for (int32 X = 0; X < Width; ++X)
				{
					FLinearColor Sum(0.0f, 0.0f, 0.0f, 0.0f);
					int32 Covered = 0;
					for (int32 SY = 0; SY < Factor; ++SY)
					{
						for (int32 SX = 0; SX < Factor; ++SX)
						{
							const FSample& Sample = Frame.Samples[(size_t)(Y * Factor + SY) * Frame.Width + X * Factor + SX];
							if (Sample.Depth < std::numeric_limits<float>::infinity())
							{
								Sum += FLinearColor(Sample.R, Sample.G, Sample.B, 0.0f);
								++Covered;
							}
						}
					}
					if (Covered > 0)
					{
						// The mean is taken in linear light and only then encoded as sRGB. The
						// summed alpha is zero, so opacity is set here and replaced by coverage on
						// the next line.
						FColor Pixel = (Sum / (float)Covered).GetClamped().CopyWithNewOpacity(1.0f).ToFColorSRGB();
						// With 4 of 9 samples covered the alpha is 113.
						Pixel.A = (uint8)FMath::RoundToInt32(255.0f * (float)Covered / (float)SamplesPerPixel);
						OutImage.Pixels[Y * Width + X] = Pixel;
					}
				}
			}
		}
	}

	// The outputs are written only on success.
	bool ComputeThumbnailFraming(const FThumbnailGeometry& Geometry, FVector3f& OutEye, FVector3f& OutForward, float& OutFovDegrees)
	{
		FVector3f Center;
		float Radius = 0.0f;
		if (!ComputeBounds(Geometry, Center, Radius))
		{
			return false;
		}
		// The 1 x 1 size affects only the focal length and centre, which are not used here; eye
		// and direction depend on the bounds alone.
		const FCamera Camera = MakeCamera(Center, Radius, 1, 1);
		OutEye = Camera.Eye;
		OutForward = Camera.Forward;
		// The full angle, twice the half angle, in degrees: 30.
		OutFovDegrees = 2.0f * HalfFovRadians * 180.0f / UE_PI;
		return true;
	}

	bool RenderGeometry(const FThumbnailGeometry& Geometry, const FLinearColor& BaseColor, int32 Width, int32 Height,
		FThumbnailImage& OutImage)
	{
		// A null colour function makes the part use its flat base colour.
		return RenderGeometryParts({FThumbnailPart{Geometry, BaseColor, nullptr}}, Width, Height, OutImage);
	}

	bool RenderGeometry(const FThumbnailGeometry& Geometry, const FSurfaceColorFunction& SurfaceColor, int32 Width, int32 Height,
		FThumbnailImage& OutImage)
	{
		FThumbnailPart Part;
		Part.Geometry = Geometry;
		Part.SurfaceColor = SurfaceColor;
		return RenderGeometryParts({MoveTemp(Part)}, Width, Height, OutImage);
	}

	bool RenderGeometryParts(const TArray<FThumbnailPart>& Parts, int32 Width, int32 Height, FThumbnailImage& OutImage)
	{
		OutImage = FThumbnailImage();
		// The camera frames all parts together: their bounds are those of one geometry holding every vertex.
		FThumbnailGeometry Whole;
		for (const FThumbnailPart& Part : Parts)
		{
			const int32 Base = Whole.Positions.Num();
			Whole.Positions.Append(Part.Geometry.Positions);
			for (const int32 Index : Part.Geometry.Indices)
			{
				// An index missing from its own part becomes -1. Adding Base to it could name
				// another part's vertex: index 5 in a first part of 4 vertices would hit the
				// second part's vertex 1.
				Whole.Indices.Add(Part.Geometry.Positions.IsValidIndex(Index) ? Base + Index : -1);
			}
		}
		FVector3f Center;
		float Radius = 0.0f;
		if (Width <= 0 || Height <= 0 || !ComputeBounds(Whole, Center, Radius))
		{
			return false;
		}
		const int32 Factor = ChooseSupersampling(Width, Height);
		FFrame Frame;
		Frame.Width = Width * Factor;
		Frame.Height = Height * Factor;
		// New samples start at infinite depth, so the frame needs no separate clearing. The
		// product is computed as size_t to keep large frames from overflowing an int32.
		Frame.Samples.resize((size_t)Frame.Width * Frame.Height);
		// Takes the enlarged frame's size, so projected positions are already in samples.
		const FCamera Camera = MakeCamera(Center, Radius, Frame.Width, Frame.Height);
		FLights Lights;
		Lights.Eye = Camera.Eye;
		// Offsets scale with the radius, about 5.8 radii from the centre, so a small mesh and a
		// large one are lit alike.
		Lights.KeyPosition = Center + (Camera.Up * 1.3f - Camera.Right * 1.1f - Camera.Forward * 1.6f) * (Radius * 2.5f);
		for (const FThumbnailPart& Part : Parts)
		{
			const FThumbnailGeometry& Geometry = Part.Geometry;
			const FLinearColor BaseColor = Part.BaseColor;
			// The fallback captures the colour by value and ignores the position.
			const FSurfaceColorFunction SurfaceColor = Part.SurfaceColor ? Part.SurfaceColor : FSurfaceColorFunction([BaseColor](const FVector3f&) { return BaseColor; });
			// Normals are computed per part, so touching parts do not smooth into each other.
			const TArray<FVector3f> Normals = ComputeVertexNormals(Geometry);
			for (int32 First = 0; First + 2 < Geometry.Indices.Num(); First += 3)
			{
				if (!IsTriangleValid(Geometry, First))
				{
					continue;
				}
				FTriangleInput Triangle;
				for (int32 Corner = 0; Corner < 3; ++Corner)
				{
					const int32 Index = Geometry.Indices[First + Corner];
					Triangle.Positions[Corner] = Geometry.Positions[Index];
					Triangle.Normals[Corner] = Normals[Index];
					Triangle.Screen[Corner] = Project(Camera, Triangle.Positions[Corner]);
				}
				RasterizeTriangle(Frame, Triangle, SurfaceColor, Lights);
			}
		}
		Resolve(Frame, Factor, Width, Height, OutImage);
		return true;
	}

	// Vertex 0 is the north pole, then come the rings from top to bottom, and the south pole is
	// last: 2 + (Rings - 1) * Segments vertices in total.
	FThumbnailGeometry MakeSphere(int32 Segments, int32 Rings)
	{
		// Fewer than three segments or two rings could not enclose a volume, so smaller requests
		// are raised.
		Segments = FMath::Max(Segments, 3);
		Rings = FMath::Max(Rings, 2);
		FThumbnailGeometry Sphere;
		Sphere.Positions.Add(FVector3f(0.0f, 0.0f, 1.0f));
		for (int32 Ring = 1; Ring < Rings; ++Ring)
		{
			const float Polar = UE_PI * (float)Ring / (float)Rings;
			for (int32 Segment = 0; Segment < Segments; ++Segment)
			{
				const float Azimuth = 2.0f * UE_PI * (float)Segment / (float)Segments;
				Sphere.Positions.Add(FVector3f(FMath::Sin(Polar) * FMath::Cos(Azimuth), FMath::Sin(Polar) * FMath::Sin(Azimuth), FMath::Cos(Polar)));
			}
		}
		const int32 South = Sphere.Positions.Add(FVector3f(0.0f, 0.0f, -1.0f));
		// The modulo joins the last segment to the first without duplicate vertices: with 32
		// segments, segment 32 of ring 1 is vertex 1 again, and ring 2 starts at 33.
		auto RingVertex = [Segments](int32 Ring, int32 Segment) { return 1 + (Ring - 1) * Segments + Segment % Segments; };
		for (int32 Segment = 0; Segment < Segments; ++Segment)
		{
			Sphere.Indices.Append({0, RingVertex(1, Segment), RingVertex(1, Segment + 1)});
			Sphere.Indices.Append({South, RingVertex(Rings - 1, Segment + 1), RingVertex(Rings - 1, Segment)});
			// Fills the bands between rings with two triangles per cell. With only two rings there
			// is no band, and the pole caps meet directly.
			for (int32 Ring = 1; Ring + 1 < Rings; ++Ring)
			{
				const int32 A = RingVertex(Ring, Segment), B = RingVertex(Ring, Segment + 1);
				const int32 C = RingVertex(Ring + 1, Segment), D = RingVertex(Ring + 1, Segment + 1);
				Sphere.Indices.Append({A, C, D, A, D, B});
			}
		}
		return Sphere;
	}

	bool RenderMaterialSphere(const FLinearColor& BaseColor, int32 Width, int32 Height, FThumbnailImage& OutImage)
	{
		// Built on the first call and reused; the camera adapts to the image size, so one mesh
		// serves them all.
		static const FThumbnailGeometry Sphere = MakeSphere(64, 32);
		return RenderGeometry(Sphere, BaseColor, Width, Height, OutImage);
	}

	namespace
	{
		// The texel at (X, Y), the column wrapping around (the sphere's seam) and the row clamped (its poles).
		FLinearColor WrappedTexel(const FThumbnailTexture& Texture, int32 X, int32 Y)
		{
			// The second modulo handles negative columns, as % keeps the sign: in a 256-wide
			// texture, -1 becomes 255.
			X = ((X % Texture.Width) + Texture.Width) % Texture.Width;
			Y = FMath::Clamp(Y, 0, Texture.Height - 1);
			// Expects four bytes per texel and rows without padding. The stored alpha is not used.
			const uint8* Texel = Texture.PixelsBGRA + ((size_t)Y * Texture.Width + X) * 4;
			return FLinearColor::FromSRGBColor(FColor(Texel[2], Texel[1], Texel[0], 255));
		}

		// Bilinear, in linear colour, at texture coordinates in texels.
		FLinearColor SampleWrapped(const FThumbnailTexture& Texture, float U, float V)
		{
			// Rounds down for negative values too: U = -0.5 gives column -1 and a fraction of 0.5,
			// an even blend of the last and first columns.
			const int32 X0 = FMath::FloorToInt32(U), Y0 = FMath::FloorToInt32(V);
			const float FX = U - (float)X0, FY = V - (float)Y0;
			const FLinearColor Top = WrappedTexel(Texture, X0, Y0) * (1.0f - FX) + WrappedTexel(Texture, X0 + 1, Y0) * FX;
			const FLinearColor Bottom = WrappedTexel(Texture, X0, Y0 + 1) * (1.0f - FX) + WrappedTexel(Texture, X0 + 1, Y0 + 1) * FX;
			return Top * (1.0f - FY) + Bottom * FY;
		}
	}

	bool RenderTexturedMaterialSphere(const FThumbnailTexture& Texture, const FLinearColor& Tint, int32 Width, int32 Height,
		FThumbnailImage& OutImage)
	{
		if (!Texture.PixelsBGRA || Texture.Width <= 0 || Texture.Height <= 0)
		{
			OutImage = FThumbnailImage();
			return false;
		}
		static const FThumbnailGeometry Sphere = MakeSphere(64, 32);
		// Coordinates come from the direction of each shaded point, not from vertices: the seam and the poles need no
		// split vertices, and texels land where the sphere really is.
		const FSurfaceColorFunction SurfaceColor = [&Texture, Tint](const FVector3f& Position)
		{
			// The sphere is centred on the origin, so a position's direction is its place on the
			// surface. Normalising also lifts points on the flat faces out to the true sphere.
			const FVector3f Direction = Position.GetSafeNormal();
			// Maps the angle from -pi..pi to 0..1.
			const float Around = FMath::Atan2(Direction.Y, Direction.X) / (2.0f * UE_PI) + 0.5f;
			// Runs from 0 at the north pole to 1 at the south. The clamp keeps rounding from
			// pushing Z past 1, where Acos has no result.
			const float Down = FMath::Acos(FMath::Clamp(Direction.Z, -1.0f, 1.0f)) / UE_PI;
			// The texture repeats twice around the sphere. Half a texel is subtracted because
			// texel centres lie at halves: with width 256, Around = 0.5 gives 255.5, midway
			// between columns 255 and 0.
			const FLinearColor Texel = SampleWrapped(Texture, Around * 2.0f * (float)Texture.Width - 0.5f, Down * (float)Texture.Height - 0.5f);
			return FLinearColor(Texel.R * Tint.R, Texel.G * Tint.G, Texel.B * Tint.B, 1.0f);
		};
		return RenderGeometry(Sphere, SurfaceColor, Width, Height, OutImage);
	}

	namespace
	{
		// One channel sampled bilinearly, with colours weighted by alpha so that transparent texels lend no
		// colour to their neighbours.
		FColor SampleBilinear(const uint8* Source, int32 SourceWidth, int32 SourceHeight, float U, float V)
		{
			// Coordinates outside the picture are held at its border texels, with no wrapping.
			const float SX = FMath::Clamp(U, 0.0f, (float)(SourceWidth - 1));
			const float SY = FMath::Clamp(V, 0.0f, (float)(SourceHeight - 1));
			const int32 X0 = FMath::FloorToInt32(SX), Y0 = FMath::FloorToInt32(SY);
			const int32 X1 = FMath::Min(X0 + 1, SourceWidth - 1), Y1 = FMath::Min(Y0 + 1, SourceHeight - 1);
			const float FX = SX - (float)X0, FY = SY - (float)Y0;
			const int32 Xs[4] = {X0, X1, X0, X1};
			const int32 Ys[4] = {Y0, Y0, Y1, Y1};
			const float Ws[4] = {(1 - FX) * (1 - FY), FX * (1 - FY), (1 - FX) * FY, FX * FY};
			float Channels[3] = {0, 0, 0};
			float Alpha = 0.0f;
			for (int32 Tap = 0; Tap < 4; ++Tap)
			{
				const uint8* Texel = Source + ((size_t)Ys[Tap] * SourceWidth + Xs[Tap]) * 4;
				// Halfway between an opaque red texel and a transparent green one, only red has
				// weight: the colour stays pure red and just the alpha halves.
				const float Weight = Ws[Tap] * (float)Texel[3];
				for (int32 Channel = 0; Channel < 3; ++Channel)
				{
					Channels[Channel] += Weight * (float)Texel[Channel];
				}
				Alpha += Weight;
			}
			// Four fully transparent texels leave nothing to divide by.
			if (Alpha <= 0.0f)
			{
				return FColor(0, 0, 0, 0);
			}
			FColor Out;
			Out.B = (uint8)FMath::Clamp(FMath::RoundToInt32(Channels[0] / Alpha), 0, 255);
			Out.G = (uint8)FMath::Clamp(FMath::RoundToInt32(Channels[1] / Alpha), 0, 255);
			Out.R = (uint8)FMath::Clamp(FMath::RoundToInt32(Channels[2] / Alpha), 0, 255);
			Out.A = (uint8)FMath::Clamp(FMath::RoundToInt32(Alpha), 0, 255);
			return Out;
		}
	}

	namespace
	{
		// Where a picture of the source's aspect ratio lands, centred, in a Width x Height image.
		void FitPicture(int32 SourceWidth, int32 SourceHeight, int32 Width, int32 Height, int32& OutDrawWidth, int32& OutDrawHeight, int32& OutLeft,
			int32& OutTop)
		{
			// The smaller ratio lets both sides fit. A 512 x 256 picture in a 128 x 128 image
			// scales by 0.25 to 128 x 64, with 32 empty rows above and below.
			const float Scale = FMath::Min((float)Width / (float)SourceWidth, (float)Height / (float)SourceHeight);
			// At least one pixel remains: 1000 x 1 scaled to a width of 100 would round to a
			// height of 0.
			OutDrawWidth = FMath::Clamp(FMath::RoundToInt32((float)SourceWidth * Scale), 1, Width);
			OutDrawHeight = FMath::Clamp(FMath::RoundToInt32((float)SourceHeight * Scale), 1, Height);
			OutLeft = (Width - OutDrawWidth) / 2;
			OutTop = (Height - OutDrawHeight) / 2;
		}

		// Eight checks across the thumbnail, as the editor's texture thumbnails draw them.
		FColor CheckerColor(int32 X, int32 Y, int32 Width)
		{
			// The check size comes from the width for both axes, so checks stay square: 32 pixels
			// at width 256, and 1 pixel below width 16.
			const int32 Check = FMath::Max(Width / 8, 1);
			return ((X / Check) + (Y / Check)) % 2 == 0 ? FColor(204, 204, 204, 255) : FColor(128, 128, 128, 255);
		}
	}

	bool ScalePicture(const uint8* SourceBGRA, int32 SourceWidth, int32 SourceHeight, int32 Width, int32 Height,
		FThumbnailImage& OutImage)
	{
		OutImage = FThumbnailImage();
		if (!SourceBGRA || SourceWidth <= 0 || SourceHeight <= 0 || Width <= 0 || Height <= 0)
		{
			return false;
		}
		int32 DrawWidth = 0, DrawHeight = 0, Left = 0, Top = 0;
		FitPicture(SourceWidth, SourceHeight, Width, Height, DrawWidth, DrawHeight, Left, Top);
		OutImage.Width = Width;
		OutImage.Height = Height;
		// The bars beside or above a fitted picture keep this transparent fill, which lets
		// ScalePictureOnChecker show its pattern there.
		OutImage.Pixels.Init(FColor(0, 0, 0, 0), Width * Height);
		const float StepX = (float)SourceWidth / (float)DrawWidth, StepY = (float)SourceHeight / (float)DrawHeight;
		for (int32 Y = 0; Y < DrawHeight; ++Y)
		{
			for (int32 X = 0; X < DrawWidth; ++X)
			{
				// Maps pixel centres to texel centres. At equal size U is simply X; halving a
				// width of 4 gives U = 0.5 for the first pixel, between texels 0 and 1.
				const float U = ((float)X + 0.5f) * StepX - 0.5f;
				const float V = ((float)Y + 0.5f) * StepY - 0.5f;
				OutImage.Pixels[(Top + Y) * Width + Left + X] = SampleBilinear(SourceBGRA, SourceWidth, SourceHeight, U, V);
			}
		}
		return true;
	}

	bool ScalePictureOnChecker(const uint8* SourceBGRA, int32 SourceWidth, int32 SourceHeight, int32 Width, int32 Height,
		FThumbnailImage& OutImage)
	{
		if (!ScalePicture(SourceBGRA, SourceWidth, SourceHeight, Width, Height, OutImage))
		{
			return false;
		}
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				FColor& Pixel = OutImage.Pixels[Y * Width + X];
				const FColor Check = CheckerColor(X, Y, Width);
				// Read before the pixel is overwritten, as the blend for all three channels needs
				// the original alpha.
				const int32 Alpha = Pixel.A;
				// Adding 127 rounds the division to nearest: 255 over 128 at alpha 128 gives 192.
				const auto Blend = [Alpha](uint8 Over, uint8 Under) { return (uint8)((Over * Alpha + Under * (255 - Alpha) + 127) / 255); };
				Pixel = FColor(Blend(Pixel.R, Check.R), Blend(Pixel.G, Check.G), Blend(Pixel.B, Check.B), 255);
			}
		}
		return true;
	}
}
