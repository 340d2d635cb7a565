#pragma once

#include "Serialization/Archive.h"

// Base of the archives over memory: a byte offset that Seek and Tell move.
class FMemoryArchive : public FArchive
{
public:
	void Seek(int64 InPos) override { Offset = InPos; }
	int64 Tell() override { return Offset; }
	FString GetArchiveName() const override { return TEXT("FMemoryArchive"); }

protected:
	FMemoryArchive() = default;

	int64 Offset = 0;
};
