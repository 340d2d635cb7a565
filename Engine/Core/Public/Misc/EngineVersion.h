#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

// How far a version's text or comparison goes.
enum class EVersionComponent
{
	Major,
	Minor,
	Patch,
	Changelist,
	Branch,
};

enum class EVersionComparison
{
	Neither,
	First,
	Second,
};

// Major.Minor.Patch with the changelist and branch it was built from. The top bit of the changelist
// marks a licensee build.
class FEngineVersionBase
{
public:
	FEngineVersionBase() = default;
	FEngineVersionBase(uint16 InMajor, uint16 InMinor, uint16 InPatch = 0, uint32 InChangelist = 0)
		: Major(InMajor), Minor(InMinor), Patch(InPatch), Changelist(InChangelist)
	{
	}

	uint16 GetMajor() const { return Major; }
	uint16 GetMinor() const { return Minor; }
	uint16 GetPatch() const { return Patch; }
	uint32 GetChangelist() const { return Changelist & 0x7fffffffu; }
	bool IsLicenseeVersion() const { return (Changelist & 0x80000000u) != 0; }
	bool IsEmpty() const { return Major == 0 && Minor == 0 && Patch == 0; }
	bool HasChangelist() const { return GetChangelist() != 0; }
	// A build made by the engine's own build farm carries a changelist.
	bool IsPromotedBuild() const { return GetChangelist() != 0; }
	uint32 GetEncodedChangelist() const { return Changelist; }
	static uint32 EncodeLicenseeChangelist(uint32 Changelist) { return Changelist | 0x80000000u; }

	// Which of the two is newer, and the first component where they differ. Changelists count only when
	// both have one and both are, or both are not, licensee builds.
	static EVersionComparison GetNewest(const FEngineVersionBase& First, const FEngineVersionBase& Second,
		EVersionComponent* OutComponent);

protected:
	uint16 Major = 0;
	uint16 Minor = 0;
	uint16 Patch = 0;
	uint32 Changelist = 0;
};

class FEngineVersion : public FEngineVersionBase
{
public:
	FEngineVersion() = default;
	FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
		: FEngineVersionBase(InMajor, InMinor, InPatch, InChangelist), Branch(InBranch)
	{
	}

	// The running engine: 5.3.2, changelist 29314046, branch "++UE5+Release-5.3" (a test can override it).
	static const FEngineVersion& Current();
	// The oldest version whose packages this engine can load.
	static const FEngineVersion& CompatibleWith();

	void Set(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch);
	void Empty() { Set(0, 0, 0, 0, FString()); }
	const FString& GetBranch() const { return Branch; }
	FString GetBranchDescriptor() const { return Branch.Replace(TEXT("+"), TEXT("/"), ESearchCase::CaseSensitive); }
	bool ExactMatch(const FEngineVersion& Other) const { return *this == Other; }
	// Same major, minor and patch, and the same changelist when both have one.
	bool IsCompatibleWith(const FEngineVersionBase& Other) const;

	// "Major.Minor.Patch-Changelist+Branch", cut after the given component.
	FString ToString(EVersionComponent LastComponent = EVersionComponent::Branch) const;
	// Reads "Major.Minor.Patch[-Changelist[+Branch]]".
	static bool Parse(const FString& Text, FEngineVersion& OutVersion);

	bool operator==(const FEngineVersion& Other) const
	{
		return Major == Other.Major && Minor == Other.Minor && Patch == Other.Patch && Changelist == Other.Changelist
			&& Branch == Other.Branch;
	}
	bool operator!=(const FEngineVersion& Other) const { return !(*this == Other); }

private:
	FString Branch;
};

inline FString LexToString(const FEngineVersion& Version) { return Version.ToString(); }
