#pragma once

#include "OxtarraTestEnvironment.h"

#include "HAL/PlatformProcess.h"
#include "IImageWrapperModule.h"
#include "Misc/Crc.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

// Small builders shared by the bundle tests: archives made byte by byte (so that damaged and foreign
// forms can be written on purpose), pictures that count as real thumbnails, and outside tools.
namespace BundleTest
{
	// Text for test messages: gtest streams UTF-8.
	inline std::string U8(const FString& Text)
	{
		return UE::StandIn::FStringToUtf8(Text);
	}

	struct FMember
	{
		std::string Name;
		std::string Data;
		uint16 Method = 0;
		// When set, the CRC field holds this instead of the data's checksum.
		bool bWrongCrc = false;
	};

	inline void Put16(TArray<uint8>& Out, uint32 Value)
	{
		Out.Add((uint8)(Value & 0xFF));
		Out.Add((uint8)((Value >> 8) & 0xFF));
	}

	inline void Put32(TArray<uint8>& Out, uint32 Value)
	{
		Put16(Out, Value & 0xFFFF);
		Put16(Out, Value >> 16);
	}

	inline void PutText(TArray<uint8>& Out, const std::string& Text)
	{
		Out.Append(reinterpret_cast<const uint8*>(Text.data()), (int32)Text.size());
	}

	// A plain archive as the application note describes it; EndCount overrides the record count.
	inline TArray<uint8> BuildZip(const TArray<FMember>& Members, const std::string& Comment = std::string(), int32 EndCount = -1)
	{
		TArray<uint8> Out;
		TArray<uint8> Directory;
		for (const FMember& Member : Members)
		{
			const uint32 Offset = (uint32)Out.Num();
			uint32 Crc = FCrc::MemCrc32(Member.Data.data(), (int32)Member.Data.size(), 0);
			Crc = Member.bWrongCrc ? Crc ^ 0xFFFFu : Crc;
			Put32(Out, 0x04034b50);
			Put16(Out, 20);
			Put16(Out, 0);
			Put16(Out, Member.Method);
			Put32(Out, 0);
			Put32(Out, Crc);
			Put32(Out, (uint32)Member.Data.size());
			Put32(Out, (uint32)Member.Data.size());
			Put16(Out, (uint32)Member.Name.size());
			Put16(Out, 0);
			PutText(Out, Member.Name);
			PutText(Out, Member.Data);

			Put32(Directory, 0x02014b50);
			Put16(Directory, 20);
			Put16(Directory, 20);
			Put16(Directory, 0);
			Put16(Directory, Member.Method);
			Put32(Directory, 0);
			Put32(Directory, Crc);
			Put32(Directory, (uint32)Member.Data.size());
			Put32(Directory, (uint32)Member.Data.size());
			Put16(Directory, (uint32)Member.Name.size());
			Put32(Directory, 0);
			Put32(Directory, 0);
			Put32(Directory, 0);
			Put32(Directory, Offset);
			PutText(Directory, Member.Name);
		}
		const uint32 DirectoryOffset = (uint32)Out.Num();
		Out.Append(Directory);
		const uint32 Count = EndCount >= 0 ? (uint32)EndCount : (uint32)Members.Num();
		Put32(Out, 0x06054b50);
		Put16(Out, 0);
		Put16(Out, 0);
		Put16(Out, Count);
		Put16(Out, Count);
		Put32(Out, (uint32)Directory.Num());
		Put32(Out, DirectoryOffset);
		Put16(Out, (uint32)Comment.size());
		PutText(Out, Comment);
		return Out;
	}

	inline void SaveBytes(const TArray<uint8>& Bytes, const FString& Path)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Path));
	}

	inline TArray<uint8> LoadBytes(const FString& Path)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *Path);
		return Bytes;
	}

	// A noisy picture: it compresses badly, so a small edge already gives well over 4,096 bytes.
	inline TArray<uint8> MakeNoisePng(int32 Edge, uint32 Seed = 7)
	{
		TArray<uint8> Raw;
		Raw.SetNumUninitialized(Edge * Edge * 4);
		uint32 State = Seed;
		for (int32 Index = 0; Index < Raw.Num(); ++Index)
		{
			State = State * 1664525u + 1013904223u;
			Raw[Index] = (Index % 4 == 3) ? 255 : (uint8)(State >> 24);
		}
		TSharedPtr<IImageWrapper> Wrapper = UE::StandIn::GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		Wrapper->SetRaw(Raw.GetData(), Raw.Num(), Edge, Edge, ERGBFormat::BGRA, 8);
		return Wrapper->GetCompressed();
	}

	// Pads a PNG to exactly TargetBytes with a private ancillary chunk before IEND, which decoders skip.
	inline TArray<uint8> PadPngTo(const TArray<uint8>& Png, int32 TargetBytes)
	{
		const int32 Padding = TargetBytes - Png.Num();
		check(Padding >= 12);
		TArray<uint8> Chunk;
		const uint32 DataLength = (uint32)(Padding - 12);
		Chunk.Add((uint8)(DataLength >> 24));
		Chunk.Add((uint8)(DataLength >> 16));
		Chunk.Add((uint8)(DataLength >> 8));
		Chunk.Add((uint8)DataLength);
		PutText(Chunk, "prVt");
		for (uint32 Index = 0; Index < DataLength; ++Index)
		{
			Chunk.Add((uint8)'x');
		}
		const uint32 Crc = FCrc::MemCrc32(Chunk.GetData() + 4, (int32)(4 + DataLength), 0);
		Chunk.Add((uint8)(Crc >> 24));
		Chunk.Add((uint8)(Crc >> 16));
		Chunk.Add((uint8)(Crc >> 8));
		Chunk.Add((uint8)Crc);
		TArray<uint8> Out;
		Out.Append(Png.GetData(), Png.Num() - 12);
		Out.Append(Chunk);
		Out.Append(Png.GetData() + Png.Num() - 12, 12);
		return Out;
	}

	// Full path of an outside tool found on PATH, or empty.
	inline FString FindTool(const char* Name)
	{
		const char* Path = std::getenv("PATH");
		std::string Rest = Path ? Path : "";
		while (!Rest.empty())
		{
			const size_t Colon = Rest.find(':');
			const std::string Dir = Rest.substr(0, Colon);
			Rest = Colon == std::string::npos ? std::string() : Rest.substr(Colon + 1);
			const std::string Candidate = Dir + "/" + Name;
			if (!Dir.empty() && access(Candidate.c_str(), X_OK) == 0)
			{
				return UE::StandIn::Utf8ToFString(Candidate);
			}
		}
		return FString();
	}

	inline int32 RunTool(const FString& Tool, const FString& Params, FString& OutText, const FString& WorkingDir = FString())
	{
		int32 ReturnCode = -1;
		FString StdOut;
		FString StdErr;
		if (!FPlatformProcess::ExecProcess(*Tool, *Params, &ReturnCode, &StdOut, &StdErr, WorkingDir.IsEmpty() ? nullptr : *WorkingDir))
		{
			OutText = TEXT("could not start ") + Tool;
			return -1;
		}
		OutText = StdOut + StdErr;
		return ReturnCode;
	}
}
