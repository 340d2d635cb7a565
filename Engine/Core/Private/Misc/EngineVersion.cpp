/*
 * Compares, prints and parses engine versions and supplies the one in use. Current returns the
 * built-in version unless FEngineVersionOverride has put another in place. ToString and Parse
 * share the text form major.minor.patch-changelist+branch, in which Parse accepts a missing
 * changelist or branch.
 */
#include "Misc/EngineVersion.h"
#include "Testing/EngineVersionOverride.h"

namespace
{
	const FEngineVersion& BuiltVersion()
	{
		static const FEngineVersion Version(ENGINE_MAJOR_VERSION, ENGINE_MINOR_VERSION, ENGINE_PATCH_VERSION, 29314046u,
			FString(TEXT("++UE5+Release-5.3")));
		return Version;
	}

	// Current() hands out a reference, so the override lives in storage that outlasts every caller.
	FEngineVersion& OverrideStorage()
	{
		static FEngineVersion* Storage = new FEngineVersion();
		return *Storage;
	}

	bool& HasOverride()
	{
		static bool bHasOverride = false;
		return bHasOverride;
	}

	bool ReadNumber(const FString& Text, int32& Pos, uint32& OutValue, uint32 MaxValue)
	{
		const int32 Start = Pos;
		uint64 Value = 0;
		// The loop stops once the value passes the limit, which keeps the 64-bit sum from
		// overflowing. With a limit of 65535, "70000" ends at 70000 and is rejected.
		while (Pos < Text.Len() && FChar::IsDigit(Text[Pos]) && Value <= MaxValue)
		{
			Value = Value * 10 + (uint64)(Text[Pos++] - '0');
		}
		OutValue = (uint32)Value;
		return Pos > Start && Value <= MaxValue;
	}
}

EVersionComparison FEngineVersionBase::GetNewest(const FEngineVersionBase& First, const FEngineVersionBase& Second,
	EVersionComponent* OutComponent)
{
	auto Decide = [OutComponent](EVersionComponent Component, uint32 A, uint32 B)
	{
		if (OutComponent)
		{
			*OutComponent = Component;
		}
		return A > B ? EVersionComparison::First : EVersionComparison::Second;
	};
	if (First.Major != Second.Major)
	{
		return Decide(EVersionComponent::Major, First.Major, Second.Major);
	}
	if (First.Minor != Second.Minor)
	{
		return Decide(EVersionComponent::Minor, First.Minor, Second.Minor);
	}
	if (First.Patch != Second.Patch)
	{
		return Decide(EVersionComponent::Patch, First.Patch, Second.Patch);
	}
	// Changelists decide only when both versions have one and agree on being licensee versions;
	// otherwise versions with equal numbers count as Neither.
	if (First.HasChangelist() && Second.HasChangelist() && First.IsLicenseeVersion() == Second.IsLicenseeVersion()
		&& First.GetChangelist() != Second.GetChangelist())
	{
		return Decide(EVersionComponent::Changelist, First.GetChangelist(), Second.GetChangelist());
	}
	if (OutComponent)
	{
		*OutComponent = EVersionComponent::Major;
	}
	return EVersionComparison::Neither;
}

const FEngineVersion& FEngineVersion::Current()
{
	return HasOverride() ? OverrideStorage() : BuiltVersion();
}

const FEngineVersion& FEngineVersion::CompatibleWith()
{
	static const FEngineVersion Version(ENGINE_MAJOR_VERSION, ENGINE_MINOR_VERSION, 0, 0, FString(TEXT("++UE5+Release-5.3")));
	return Version;
}

void FEngineVersion::Set(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
{
	Major = InMajor;
	Minor = InMinor;
	Patch = InPatch;
	Changelist = InChangelist;
	Branch = InBranch;
}

bool FEngineVersion::IsCompatibleWith(const FEngineVersionBase& Other) const
{
	// The three numbers must match exactly, while a changelist missing on either side matches any
	// other.
	return Major == Other.GetMajor() && Minor == Other.GetMinor() && Patch == Other.GetPatch()
		&& (!HasChangelist() || !Other.HasChangelist() || GetEncodedChangelist() == Other.GetEncodedChangelist());
}

FString FEngineVersion::ToString(EVersionComponent LastComponent) const
{
	FString Result = FString::Printf(TEXT("%u"), (uint32)Major);
	// These tests rely on the enum running from Major through Minor, Patch and Changelist to
	// Branch, so each later component includes the earlier ones.
	if (LastComponent >= EVersionComponent::Minor)
	{
		Result += FString::Printf(TEXT(".%u"), (uint32)Minor);
	}
	if (LastComponent >= EVersionComponent::Patch)
	{
		Result += FString::Printf(TEXT(".%u"), (uint32)Patch);
	}
	if (LastComponent >= EVersionComponent::Changelist)
	{
		Result += FString::Printf(TEXT("-%u"), GetChangelist());
	}
	if (LastComponent >= EVersionComponent::Branch && !Branch.IsEmpty())
	{
		Result += TEXT("+") + Branch;
	}
	return Result;
}

bool FEngineVersion::Parse(const FString& Text, FEngineVersion& OutVersion)
{
	int32 Pos = 0;
	uint32 Parts[3] = {};
	for (int32 I = 0; I < 3; ++I)
	{
		// The second and third numbers need a dot before them, which the test consumes. The limit
		// keeps each part within uint16, so the casts below lose nothing. "5.3" fails for want of
		// a patch.
		if ((I > 0 && (Pos >= Text.Len() || Text[Pos++] != '.')) || !ReadNumber(Text, Pos, Parts[I], 0xffff))
		{
			return false;
		}
	}
	uint32 Changelist = 0;
	if (Pos < Text.Len() && Text[Pos] == '-')
	{
		++Pos;
		if (!ReadNumber(Text, Pos, Changelist, 0xffffffffu))
		{
			return false;
		}
	}
	FString Branch;
	if (Pos < Text.Len())
	{
		if (Text[Pos] != '+')
		{
			return false;
		}
		// Removes just the separating "+", so a branch that itself starts with "++" comes back
		// whole.
		Branch = Text.RightChop(Pos + 1);
	}
	// Reached once the whole text is accepted, so a failed parse leaves OutVersion unchanged.
	OutVersion.Set((uint16)Parts[0], (uint16)Parts[1], (uint16)Parts[2], Changelist, Branch);
	return true;
}

void FEngineVersionOverride::Set(const FEngineVersion& Version)
{
	// Filled before the flag is raised. The storage object is reused, so references obtained under
	// an earlier override now show this version.
	OverrideStorage() = Version;
	HasOverride() = true;
}

void FEngineVersionOverride::Reset()
{
	// The stored version stays in place, so references to it remain valid.
	HasOverride() = false;
}
