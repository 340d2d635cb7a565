#include "ZellvaneThumbnails.h"

#include "ZellvaneLog.h"

#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Math/Color.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "Serialization/Archive.h"

namespace
{
	const uint8 PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
	const uint8 PngEndMarker[8] = {0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

	TSharedPtr<IImageWrapper> MakePngWrapper()
	{
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		return Module.CreateImageWrapper(EImageFormat::PNG);
	}

	bool EncodeBgra(const TArray<uint8>& Raw, int32 Width, int32 Height, TArray<uint8>& OutPng)
	{
		const TSharedPtr<IImageWrapper> Wrapper = MakePngWrapper();
		if (!Wrapper.IsValid() || !Wrapper->SetRaw(Raw.GetData(), Raw.Num(), Width, Height, ERGBFormat::BGRA, 8))
		{
			return false;
		}
		OutPng = Wrapper->GetCompressed();
		return OutPng.Num() > 0;
	}

	uint32 ReadBigEndian32(const uint8* Bytes)
	{
		return ((uint32)Bytes[0] << 24) | ((uint32)Bytes[1] << 16) | ((uint32)Bytes[2] << 8) | (uint32)Bytes[3];
	}

	struct FBlankSamples
	{
		int32 Count = 0;
		int32 Transparent = 0;
		int32 Opaque = 0;
		int32 Min = 255;
		int32 Max = 0;
		int64 Sum = 0;
		int32 Buckets[8] = {};
		// Blue, green and red on their own: two colours of one brightness (red and white) differ only in these.
		int32 ChannelMin[3] = {255, 255, 255};
		int32 ChannelMax[3] = {0, 0, 0};

		// How far the picture's colours spread, on the channel that spreads most.
		int32 ChannelRange() const
		{
			return FMath::Max3(ChannelMax[0] - ChannelMin[0], ChannelMax[1] - ChannelMin[1], ChannelMax[2] - ChannelMin[2]);
		}
	};

	FBlankSamples SampleGrid(const uint8* Bgra, int32 Width, int32 Height, int32 Stride)
	{
		FBlankSamples S;
		const int32 Step = FMath::Max(1, Width / 64);
		for (int32 Y = 0; Y < Height; Y += Step)
		{
			const uint8* Row = Bgra + (SIZE_T)Y * Stride;
			for (int32 X = 0; X < Width; X += Step)
			{
				const uint8* P = Row + (SIZE_T)X * 4;
				const int32 V = FMath::Max3((int32)P[0], (int32)P[1], (int32)P[2]);
				S.Min = FMath::Min(S.Min, V);
				S.Max = FMath::Max(S.Max, V);
				S.Sum += V;
				++S.Count;
				++S.Buckets[V >> 5];
				for (int32 Channel = 0; Channel < 3; ++Channel)
				{
					S.ChannelMin[Channel] = FMath::Min(S.ChannelMin[Channel], (int32)P[Channel]);
					S.ChannelMax[Channel] = FMath::Max(S.ChannelMax[Channel], (int32)P[Channel]);
				}
				S.Transparent += P[3] < 8 ? 1 : 0;
				S.Opaque += P[3] > 200 ? 1 : 0;
			}
		}
		return S;
	}

	// At most two tone bands holding nearly every sample: a backdrop without a subject.
	bool HasAtMostTwoToneBands(const FBlankSamples& S)
	{
		int32 NonEmpty = 0, Largest = 0, Second = 0;
		for (const int32 Count : S.Buckets)
		{
			NonEmpty += Count > 0 ? 1 : 0;
			if (Count > Largest)
			{
				Second = Largest;
				Largest = Count;
			}
			else if (Count > Second)
			{
				Second = Count;
			}
		}
		return S.Count > 0 && NonEmpty <= 2 && Largest > 3 * S.Count / 10 && Largest + Second > 9 * S.Count / 10;
	}

	// Textures are drawn over a checkerboard of two tones (square cells from the top-left corner) that shows through
	// their alpha and around a picture that is not square. Such a picture has two tone bands as well, and the checker
	// must not make it pass for a backdrop without a subject; only that checker on its own is blank.
	constexpr int32 CheckerMinStep = 6;

	struct FCheckerVotes
	{
		int32 Boundaries = 0;
		int32 Steps = 0;
		// Steps that go up into the cells of odd parity.
		int32 Rising = 0;
	};

	int32 ToneSum(const uint8* Bgra, int32 Stride, int32 X, int32 Y)
	{
		const uint8* P = Bgra + (SIZE_T)Y * Stride + (SIZE_T)X * 4;
		return (int32)P[0] + P[1] + P[2];
	}

	// The steps across the cell boundaries of one axis (between columns when bAcrossColumns, else between rows), at
	// about 64 places along each boundary. A checker of this cell size steps at nearly every one of them, always the
	// same way from even to odd cells.
	FCheckerVotes VoteCellBoundaries(const uint8* Bgra, int32 Width, int32 Height, int32 Stride, int32 Cell, bool bAcrossColumns)
	{
		FCheckerVotes Votes;
		const int32 Across = bAcrossColumns ? Width : Height;
		const int32 Along = bAcrossColumns ? Height : Width;
		const int32 Step = FMath::Max(1, Along / 64);
		for (int32 Boundary = 1; Boundary * Cell < Across; ++Boundary)
		{
			const int32 At = Boundary * Cell;
			for (int32 Other = 0; Other < Along; Other += Step)
			{
				const int32 Before = bAcrossColumns ? ToneSum(Bgra, Stride, At - 1, Other) : ToneSum(Bgra, Stride, Other, At - 1);
				const int32 After = bAcrossColumns ? ToneSum(Bgra, Stride, At, Other) : ToneSum(Bgra, Stride, Other, At);
				const bool bIntoOdd = ((Boundary + Other / Cell) & 1) != 0;
				++Votes.Boundaries;
				if (FMath::Abs(After - Before) >= CheckerMinStep)
				{
					++Votes.Steps;
					Votes.Rising += ((After > Before) == bIntoOdd) ? 1 : 0;
				}
			}
		}
		return Votes;
	}

	bool IsCheckerOfCell(const uint8* Bgra, int32 Width, int32 Height, int32 Stride, int32 Cell)
	{
		const auto MostlySteps = [](const FCheckerVotes& Votes) { return Votes.Boundaries >= 8 && Votes.Steps * 10 >= Votes.Boundaries * 6; };
		const FCheckerVotes Columns = VoteCellBoundaries(Bgra, Width, Height, Stride, Cell, true);
		if (!MostlySteps(Columns))
		{
			return false;
		}
		const FCheckerVotes Rows = VoteCellBoundaries(Bgra, Width, Height, Stride, Cell, false);
		if (!MostlySteps(Rows))
		{
			return false;
		}
		const int32 Steps = Columns.Steps + Rows.Steps;
		const int32 Rising = Columns.Rising + Rows.Rising;
		return Rising * 10 >= Steps * 9 || (Steps - Rising) * 10 >= Steps * 9;
	}

	// The cell size of the checkerboard the picture is drawn over; 0 when it shows none.
	int32 FindCheckerCell(const uint8* Bgra, int32 Width, int32 Height, int32 Stride)
	{
		for (int32 Cell = 2; Cell <= FMath::Min(Width, Height) / 2; ++Cell)
		{
			if (IsCheckerOfCell(Bgra, Width, Height, Stride, Cell))
			{
				return Cell;
			}
		}
		return 0;
	}

	// Whether the cells of each parity hold one flat tone: the checker and nothing over it.
	bool IsPlainChecker(const uint8* Bgra, int32 Width, int32 Height, int32 Stride, int32 Cell)
	{
		int32 Min[2] = {255, 255}, Max[2] = {0, 0};
		const int32 Step = FMath::Max(1, Width / 64);
		for (int32 Y = 0; Y < Height; Y += Step)
		{
			for (int32 X = 0; X < Width; X += Step)
			{
				const uint8* P = Bgra + (SIZE_T)Y * Stride + (SIZE_T)X * 4;
				const int32 V = FMath::Max3((int32)P[0], (int32)P[1], (int32)P[2]);
				const int32 Parity = (X / Cell + Y / Cell) & 1;
				Min[Parity] = FMath::Min(Min[Parity], V);
				Max[Parity] = FMath::Max(Max[Parity], V);
			}
		}
		return Max[0] - Min[0] <= 6 && Max[1] - Min[1] <= 6;
	}

	// The backdrop the engine draws under a texture's picture: eight cells across the thumbnail, light grey in the
	// top-left cell and those of its parity, darker grey in the others.
	constexpr int32 BackdropCellsAcross = 8;
	constexpr uint8 BackdropLightGrey = 204;
	constexpr uint8 BackdropDarkGrey = 128;
	constexpr int32 BackdropToneTolerance = 3;

	// Whether a plain checker of this cell size is that backdrop: its cells and its two greys. A texture that is itself
	// a checker of other tones or cells (a UV test texture) is a picture.
	bool IsBackdropChecker(const uint8* Bgra, int32 Width, int32 Height, int32 Stride, int32 Cell)
	{
		if (Cell != FMath::Max(Width / BackdropCellsAcross, 1))
		{
			return false;
		}
		const int32 Step = FMath::Max(1, Width / 64);
		for (int32 Y = 0; Y < Height; Y += Step)
		{
			for (int32 X = 0; X < Width; X += Step)
			{
				const uint8* P = Bgra + (SIZE_T)Y * Stride + (SIZE_T)X * 4;
				const int32 Grey = ((X / Cell + Y / Cell) & 1) == 0 ? BackdropLightGrey : BackdropDarkGrey;
				for (int32 Channel = 0; Channel < 3; ++Channel)
				{
					if (FMath::Abs((int32)P[Channel] - Grey) > BackdropToneTolerance)
					{
						return false;
					}
				}
			}
		}
		return true;
	}

	// The alpha of the placeholder's square.
	constexpr uint8 PlaceholderAlpha = 235;

	// The placeholder in the hue: a C x C picture, transparent but for a rounded square with a rim.
	void DrawPlaceholderPixels(uint8 Hue, int32 C, TArray<uint8>& Raw);

	// A real cut-out: at least 1/20 of the pixels transparent and 1/200 opaque.
	bool IsCutOutPixels(const uint8* Bgra, int32 Width, int32 Height)
	{
		const int64 Pixels = (int64)Width * Height;
		if (!Bgra || Pixels < 1)
		{
			return false;
		}
		int64 Transparent = 0, Opaque = 0;
		for (int64 Index = 3; Index < 4 * Pixels; Index += 4)
		{
			const uint8 Alpha = Bgra[Index];
			Transparent += Alpha < 8 ? 1 : 0;
			Opaque += Alpha > 200 ? 1 : 0;
		}
		return Transparent >= Pixels / 20 && Opaque >= Pixels / 200;
	}

	// From the square's edge (r) down to 1 at the inner end of a corner zone; 0 between the corner zones.
	int32 CornerDistance(int32 X, int32 F, int32 G, int32 R)
	{
		if (X < F - G + R)
		{
			return F - G + R - X;
		}
		return X >= F + G - R ? X - (F + G - R) + 1 : 0;
	}
}

namespace ZellvaneThumbnails
{
	bool DecodePngBgra(const TArray<uint8>& Png, TArray<uint8>& OutBgra, int32& OutWidth, int32& OutHeight)
	{
		OutBgra.Reset();
		OutWidth = OutHeight = 0;
		const TSharedPtr<IImageWrapper> Wrapper = Png.Num() > 0 ? MakePngWrapper() : nullptr;
		// SetCompressed reads only the header, so the size is known before any pixel buffer exists.
		if (!Wrapper.IsValid() || !Wrapper->SetCompressed(Png.GetData(), Png.Num()))
		{
			return false;
		}
		if (Wrapper->GetWidth() <= 0 || Wrapper->GetHeight() <= 0 || Wrapper->GetWidth() > MaxPngSide || Wrapper->GetHeight() > MaxPngSide)
		{
			UE_LOG(LogOxtarra, Verbose, TEXT("[thumb] a PNG of %lldx%lld is refused: thumbnails are at most %d pixels a side"), (long long)Wrapper->GetWidth(),
				(long long)Wrapper->GetHeight(), MaxPngSide);
			return false;
		}
		if (!Wrapper->GetRaw(ERGBFormat::BGRA, 8, OutBgra))
		{
			OutBgra.Reset();
			return false;
		}
		OutWidth = (int32)Wrapper->GetWidth();
		OutHeight = (int32)Wrapper->GetHeight();
		return OutBgra.Num() >= OutWidth * OutHeight * 4;
	}

	bool LoadPngFileBytes(const FString& Path, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		const int64 Size = IFileManager::Get().FileSize(*Path);
		if (Size < 0 || Size > MaxPngFileBytes)
		{
			if (Size > MaxPngFileBytes)
			{
				UE_LOG(LogOxtarra, Verbose, TEXT("[thumb] %s is not read: %lld bytes is more than a thumbnail PNG may hold"), *Path, (long long)Size);
			}
			return false;
		}
		return FFileHelper::LoadFileToArray(OutPng, *Path) && OutPng.Num() <= MaxPngFileBytes;
	}

	uint32 NameColourHash(const FString& Name)
	{
		uint32 Hash = 0;
		for (int32 Index = 0; Index < Name.Len(); ++Index)
		{
			TCHAR Ch = Name[Index];
			if (Ch >= TEXT('a') && Ch <= TEXT('z'))
			{
				Ch = (TCHAR)(Ch - TEXT('a') + TEXT('A'));
			}
			Hash = (Hash >> 8) ^ FCrc::CRCTable_DEPRECATED[(Hash ^ (uint32)Ch) & 0xFF];
			Hash = (Hash >> 8) ^ FCrc::CRCTable_DEPRECATED[(Hash ^ ((uint32)Ch >> 8)) & 0xFF];
		}
		return Hash;
	}

	bool IsBlankPixels(const uint8* Bgra, int32 Width, int32 Height, int32 Stride)
	{
		if (!Bgra || Width <= 0 || Height <= 0 || Stride < 4 * Width)
		{
			return false;
		}
		const FBlankSamples S = SampleGrid(Bgra, Width, Height, Stride);
		if (S.Transparent > S.Count / 50 && S.Opaque > S.Count / 200)
		{
			return false;
		}
		const int32 Range = S.ChannelRange();
		if (S.Max <= 12 || Range <= 6 || (S.Min >= 240 && Range <= 20) || (S.Count > 0 && S.Sum / S.Count >= 240 && Range <= 20))
		{
			return true;
		}
		if (!HasAtMostTwoToneBands(S))
		{
			return false;
		}
		// Two flat tones with no checker in them are a backdrop; a checker is one only when it is the backdrop drawn
		// under textures, with nothing over it.
		const int32 Cell = FindCheckerCell(Bgra, Width, Height, Stride);
		return Cell == 0 || (IsPlainChecker(Bgra, Width, Height, Stride, Cell) && IsBackdropChecker(Bgra, Width, Height, Stride, Cell));
	}

	bool LooksLikeBlankPng(const TArray<uint8>& Png)
	{
		TArray<uint8> Raw;
		int32 Width = 0, Height = 0;
		return DecodePngBgra(Png, Raw, Width, Height) && IsBlankPixels(Raw.GetData(), Width, Height, 4 * Width);
	}

	bool LooksLikeTransparentThumbnailPng(const TArray<uint8>& Png)
	{
		TArray<uint8> Raw;
		int32 Width = 0, Height = 0;
		return DecodePngBgra(Png, Raw, Width, Height) && IsCutOutPixels(Raw.GetData(), Width, Height);
	}

	bool MakeFallbackThumbnailPng(const FString& Name, int32 Size, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		// The size comes from settings.json: it is bounded like the renderer's, so a huge value cannot exhaust memory.
		const int32 C = FMath::Clamp(Size, 64, 1024);
		TArray<uint8> Raw;
		DrawPlaceholderPixels((uint8)(NameColourHash(Name) & 0xFF), C, Raw);
		return EncodeBgra(Raw, C, C, OutPng);
	}

	bool IsPlaceholderPixels(const uint8* Bgra, int32 Width, int32 Height)
	{
		if (!Bgra || Width != Height || Width < 64 || Width > 1024)
		{
			return false;
		}
		// The fill at the centre names the hue; the picture is a placeholder when it is the one drawn in that hue.
		const int32 C = Width;
		const uint8* Centre = Bgra + ((SIZE_T)(C / 2) * C + C / 2) * 4;
		// Its corners are clear and its square has its own alpha: most pictures are told apart here.
		if (Centre[3] != PlaceholderAlpha || Bgra[0] != 0 || Bgra[1] != 0 || Bgra[2] != 0 || Bgra[3] != 0)
		{
			return false;
		}
		TArray<uint8> Drawn;
		for (int32 Hue = 0; Hue < 256; ++Hue)
		{
			const FColor Fill = FLinearColor::MakeFromHSV8((uint8)Hue, 110, 200).ToFColorSRGB();
			if (Fill.B != Centre[0] || Fill.G != Centre[1] || Fill.R != Centre[2])
			{
				continue;
			}
			DrawPlaceholderPixels((uint8)Hue, C, Drawn);
			if (FMemory::Memcmp(Drawn.GetData(), Bgra, (SIZE_T)C * C * 4) == 0)
			{
				return true;
			}
		}
		return false;
	}

	EStoredPicture JudgeStoredPicture(const TArray<uint8>& Png, bool* OutTransparent)
	{
		if (OutTransparent)
		{
			*OutTransparent = false;
		}
		TArray<uint8> Raw;
		int32 Width = 0, Height = 0;
		if (Png.Num() < 8 || FMemory::Memcmp(Png.GetData(), PngSignature, 8) != 0 || !DecodePngBgra(Png, Raw, Width, Height))
		{
			return EStoredPicture::Damaged;
		}
		if (OutTransparent)
		{
			*OutTransparent = IsCutOutPixels(Raw.GetData(), Width, Height);
		}
		if (IsPlaceholderPixels(Raw.GetData(), Width, Height))
		{
			return EStoredPicture::Placeholder;
		}
		return IsBlankPixels(Raw.GetData(), Width, Height, 4 * Width) ? EStoredPicture::Backdrop : EStoredPicture::Real;
	}

	EStoredPicture JudgeEntryThumbnail(const FZellvaneEntry& Entry, const TArray<uint8>& Png, bool* OutTransparent)
	{
		const EStoredPicture Judged = JudgeStoredPicture(Png, OutTransparent);
		// Every writer of a real picture clears the flag, so a set flag is the record's word for a placeholder that no
		// later render has replaced (a picture of another making, copied in by hand, has no such word).
		return Entry.bThumbnailIsPlaceholder && Judged == EStoredPicture::Real ? EStoredPicture::Placeholder : Judged;
	}

	const TCHAR* DescribeStoredPicture(EStoredPicture Picture)
	{
		switch (Picture)
		{
		case EStoredPicture::Real:
			return TEXT("a real picture");
		case EStoredPicture::Placeholder:
			return TEXT("the generated placeholder");
		case EStoredPicture::Backdrop:
			return TEXT("a blank backdrop without a subject");
		case EStoredPicture::Damaged:
			break;
		}
		return TEXT("damaged (it does not decode as a PNG)");
	}
}

namespace
{
	void DrawPlaceholderPixels(uint8 Hue, int32 C, TArray<uint8>& Raw)
	{
		Raw.Reset();
		Raw.SetNumZeroed(C * C * 4);
		const FLinearColor Linear = FLinearColor::MakeFromHSV8(Hue, 110, 200);
		const FColor Fill = Linear.ToFColorSRGB();
		const FColor Rim = (Linear * 0.65f).ToFColorSRGB();
		const int32 F = C / 2;
		const int32 G = FMath::Max(6, C / 5);
		const int32 R = FMath::Max(2, G / 3);
		for (int32 Y = F - G; Y < F + G; ++Y)
		{
			for (int32 X = F - G; X < F + G; ++X)
			{
				const int32 U = CornerDistance(X, F, G, R);
				const int32 V = CornerDistance(Y, F, G, R);
				if (U > 0 && V > 0 && U * U + V * V > R * R)
				{
					continue;
				}
				const bool bRim = X <= F - G + 1 || X >= F + G - 2 || Y <= F - G + 1 || Y >= F + G - 2;
				const FColor& Colour = bRim ? Rim : Fill;
				uint8* P = &Raw[(Y * C + X) * 4];
				P[0] = Colour.B;
				P[1] = Colour.G;
				P[2] = Colour.R;
				P[3] = PlaceholderAlpha;
			}
		}
	}
}

namespace ZellvaneThumbnails
{

	bool FindEmbeddedPngInFile(const FString& Path, TArray<uint8>& OutPng)
	{
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path));
		if (!Reader || Reader->TotalSize() <= 32)
		{
			return false;
		}
		const int64 Wanted = FMath::Min<int64>(Reader->TotalSize(), 2097152);
		TArray<uint8> Bytes;
		Bytes.SetNumZeroed((int32)Wanted);
		Reader->Serialize(Bytes.GetData(), Wanted);
		const int64 Read = Reader->IsError() ? FMath::Min<int64>(Reader->Tell(), Wanted) : Wanted;
		Reader->ClearError();
		Bytes.SetNum((int32)FMath::Max<int64>(Read, 0));
		const int32 N = Bytes.Num();
		if (N < 32)
		{
			return false;
		}
		for (int32 I = 0; I <= N - 32; ++I)
		{
			if (FMemory::Memcmp(&Bytes[I], PngSignature, 8) != 0)
			{
				continue;
			}
			const uint32 Width = ReadBigEndian32(&Bytes[I + 16]);
			const uint32 Height = ReadBigEndian32(&Bytes[I + 20]);
			if (Width == 0 || Height == 0 || Width > 512 || Height > 512 || I > N / 4)
			{
				continue;
			}
			for (int32 J = I + 8; J + 8 <= N; ++J)
			{
				if (FMemory::Memcmp(&Bytes[J], PngEndMarker, 8) == 0)
				{
					OutPng.Append(&Bytes[I], J + 8 - I);
					return true;
				}
			}
		}
		return false;
	}
}
