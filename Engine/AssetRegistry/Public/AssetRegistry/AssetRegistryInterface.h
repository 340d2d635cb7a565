/*
 * Defines the flags with which callers say which dependencies they want, in a newer form and an
 * older one. FDependencyQuery wraps the newer flags for the registry's dependency queries.
 */
#pragma once

#include "CoreMinimal.h"

namespace UE::AssetRegistry
{
	enum class EDependencyCategory : uint8
	{
		None = 0x0,
		Package = 0x1,
		Manage = 0x2,
		SearchableName = 0x4,
		All = Package | Manage | SearchableName,
	};

	enum class EDependencyProperty : uint8
	{
		None = 0,
		Hard = 1 << 0,
		Game = 1 << 1,
		Build = 1 << 2,
		Direct = 1 << 3,
	};

	// The engine's query flags: Hard/Soft, Game/EditorOnly, Build/NotBuild, Direct/Indirect.
	enum class EDependencyQuery : uint32
	{
		NoRequirements = 0,
		Hard = 1 << 0,
		Soft = 1 << 1,
		Game = 1 << 2,
		EditorOnly = 1 << 3,
		Build = 1 << 4,
		NotBuild = 1 << 5,
		Direct = 1 << 6,
		Indirect = 1 << 7,
	};

	// A scoped enum has no bitwise operators of its own. Hard | Game, for example, gives 1 | 4 =
	// 5.
	inline constexpr EDependencyQuery operator|(EDependencyQuery A, EDependencyQuery B)
	{
		return (EDependencyQuery)((uint32)A | (uint32)B);
	}

	struct FDependencyQuery
	{
		FDependencyQuery() = default;
		// Not explicit, so a bare flag can be passed where a query is expected.
		FDependencyQuery(EDependencyQuery QueryFlags) : Flags(QueryFlags) {}

		// Hard only: asked for Hard, or Soft excluded.
		bool WantsHardOnly() const { return ((uint32)Flags & (uint32)EDependencyQuery::Hard) != 0; }
		bool WantsSoftOnly() const { return ((uint32)Flags & (uint32)EDependencyQuery::Soft) != 0; }

		EDependencyQuery Flags = EDependencyQuery::NoRequirements;
	};
}

// The engine's older name of the dependency kinds, still accepted.
namespace EAssetRegistryDependencyType
{
	// The bits differ from EDependencyQuery, where Hard is 1 and Soft is 2, so values must be
	// translated and not cast.
	enum Type
	{
		None = 0,
		Soft = 1,
		Hard = 2,
		SearchableName = 4,
		SoftManage = 8,
		HardManage = 16,
		Packages = Soft | Hard,
		All = Soft | Hard | SearchableName | SoftManage | HardManage,
	};
}
