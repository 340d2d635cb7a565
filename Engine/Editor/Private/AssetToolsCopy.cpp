/*
 * Rewrites a package under a new name and moves its references from old packages to their copies.
 * RewritePackage reads the bytes into a description, passes the texts in it through
 * RenameReferences, and writes a new package from the result. VerifyRewrittenPackage reads that
 * output back and looks for old names with the same matching rules. Failures return false with a
 * message in OutError.
 */
#include "AssetToolsCopy.h"

namespace UE::StandIn::AssetTools
{
	namespace
	{
		// Everything above 127 counts as part of a name, so non-English asset names are not cut in
		// the middle.
		bool IsNameChar(TCHAR C)
		{
			return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-' || C > 127;
		}

		FString ShortName(const FString& PackageName)
		{
			int32 Slash = INDEX_NONE;
			PackageName.FindLastChar(TEXT('/'), Slash);
			// Without a slash the index is -1, and Mid(0) returns the whole text.
			return PackageName.Mid(Slash + 1);
		}

		// Where Old stands as a whole package name in Text at Position: the character after it ends a name.
		bool MatchesAt(const FString& Text, int32 Position, const FString& Old)
		{
			if (Position + Old.Len() > Text.Len())
			{
				return false;
			}
			for (int32 Index = 0; Index < Old.Len(); ++Index)
			{
				if (FChar::ToLower(Text[Position + Index]) != FChar::ToLower(Old[Index]))
				{
					return false;
				}
			}
			const int32 End = Position + Old.Len();
			// With Old as /Game/A, the texts "/Game/A" and "/Game/A.A" match, but "/Game/A_2" and
			// "/Game/A/B" do not, because there the name or the folder path goes on.
			return End == Text.Len() || (!IsNameChar(Text[End]) && Text[End] != '/');
		}

		// After "/Old/Pkg." the object name may repeat the short name ("Pkg" or a Blueprint's "Pkg_C").
		int32 RenameObjectPart(const FString& Text, int32 End, const FString& OldShort, const FString& NewShort, FString& Out)
		{
			// Returning End means nothing was consumed, and the caller copies the rest unchanged.
			// That also covers a move to another folder under the same short name.
			if (End >= Text.Len() || (Text[End] != '.' && Text[End] != ':') || OldShort.Equals(NewShort))
			{
				return End;
			}
			const FString Rest = Text.Mid(End + 1);
			if (!Rest.StartsWith(OldShort, ESearchCase::CaseSensitive))
			{
				return End;
			}
			const int32 AfterName = End + 1 + OldShort.Len();
			// For Pkg, "Pkg_C" is accepted as the class of a Blueprint, while "Pkg_Candy" is
			// another name and stays as it is.
			const bool bClassSuffix = Text.Mid(AfterName, 2).Equals(TEXT("_C")) && (AfterName + 2 == Text.Len() || !IsNameChar(Text[AfterName + 2]));
			if (AfterName != Text.Len() && IsNameChar(Text[AfterName]) && !bClassSuffix)
			{
				return End;
			}
			Out.AppendChar(Text[End]);
			Out += NewShort;
			// Only the separator and the new name were written, so the caller goes on to copy a
			// "_C" itself: "/Game/Old.Old_C" becomes "/Game/New.New_C".
			return AfterName;
		}
	}

	// Goes through the text once and never looks again at what it has written. With A renamed to B
	// and B to C, a reference to A therefore ends as B and not as C.
	FString RenameReferences(const FString& Text, const FPackageRenames& Renames)
	{
		FString Out;
		int32 Position = 0;
		while (Position < Text.Len())
		{
			// A slash inside a longer path starts no name, so "/Game/A" is not found within
			// "/Root/Game/A". A quote before it is fine, as in "Class'/Game/A.A'".
			const bool bAtNameStart = Text[Position] == '/' && (Position == 0 || !IsNameChar(Text[Position - 1]));
			const TPair<FString, FString>* Match = nullptr;
			if (bAtNameStart)
			{
				for (const TPair<FString, FString>& Rename : Renames)
				{
					// The longest matching old name wins, whatever order the renames are in.
					if (MatchesAt(Text, Position, Rename.Key) && (!Match || Rename.Key.Len() > Match->Key.Len()))
					{
						Match = &Rename;
					}
				}
			}
			if (!Match)
			{
				Out.AppendChar(Text[Position++]);
				continue;
			}
			Out += Match->Value;
			Position = RenameObjectPart(Text, Position + Match->Key.Len(), ShortName(Match->Key), ShortName(Match->Value), Out);
		}
		return Out;
	}

	// Uses the same start and end rules as RenameReferences, so it reports just what that method
	// would have replaced.
	bool ReferencesAnyOld(const FString& Text, const FPackageRenames& Renames)
	{
		for (int32 Position = 0; Position < Text.Len(); ++Position)
		{
			if (Text[Position] != '/' || (Position > 0 && IsNameChar(Text[Position - 1])))
			{
				continue;
			}
			for (const TPair<FString, FString>& Rename : Renames)
			{
				if (MatchesAt(Text, Position, Rename.Key))
				{
					return true;
				}
			}
		}
		return false;
	}

	namespace
	{
		void RenameExportData(FStandInExportData& Data, const FPackageRenames& Renames)
		{
			// Loops over a copy, because SetString changes the data whose fields are being
			// visited.
			for (const FStandInExportField& Field : TArray<FStandInExportField>(Data.GetFields()))
			{
				if (Field.Type == EStandInFieldType::String)
				{
					Data.SetString(Field.Name, RenameReferences(Field.StringValue, Renames));
				}
			}
		}

		FString ObjectNameOf(const FString& ObjectPath)
		{
			int32 Dot = INDEX_NONE;
			ObjectPath.FindLastChar(TEXT('.'), Dot);
			return ObjectPath.Mid(Dot + 1);
		}

		const FPackageFileRegistryObject* FindRegistryObject(const FPackageFileInfo& Info, const FString& ObjectName)
		{
			for (const FPackageFileRegistryObject& Object : Info.RegistryObjects)
			{
				// The path may be the bare object name or end with it. The added dot keeps "Hat"
				// from matching "Pkg.RedHat".
				if (Object.ObjectPath == ObjectName || Object.ObjectPath.EndsWith(TEXT(".") + ObjectName, ESearchCase::CaseSensitive))
				{
					return &Object;
				}
			}
			return nullptr;
		}

		const FPackageFileThumbnail* FindThumbnail(const FPackageFileInfo& Info, const FString& ObjectName)
		{
			for (const FPackageFileThumbnail& Thumbnail : Info.Thumbnails)
			{
				// Other formats are passed over, since the bytes go into a PNG field as they are.
				if (Thumbnail.ObjectPath == ObjectName && Thumbnail.Format == EPackageThumbnailFormat::PNG)
				{
					return &Thumbnail;
				}
			}
			return nullptr;
		}

		bool AddAssets(const FPackageFileInfo& Info, const FPackageRenames& Renames, FStandInPackageDesc& Desc, FString& OutError)
		{
			for (const FPackageFileExport& Export : Info.Exports)
			{
				// Objects inside other objects are skipped; just the top-level ones become assets.
				if (Export.OuterIndex != 0)
				{
					continue;
				}
				// An asset without readable data fails the whole rewrite, as a copy lacking its
				// contents would be worse than none.
				if (!Export.bHasStandInData)
				{
					OutError = FString::Printf(TEXT("the export data of %s could not be read"), *Export.ObjectName);
					return false;
				}
				FStandInPackageAsset& Asset = Desc.Assets.AddDefaulted_GetRef();
				// The name is renamed as part of a full path, so it changes only where it repeats
				// the package's short name. Copying /Game/Chair to /Game/Stool turns Chair into
				// Stool but leaves an object named Leg alone.
				const FString OldPath = Info.PackageName + TEXT(".") + Export.ObjectName;
				const FString NewPath = RenameReferences(OldPath, Renames);
				Asset.Name = ObjectNameOf(NewPath);
				Asset.ClassPath = RenameReferences(Export.ClassPath, Renames);
				Asset.ExportData = Export.StandInData;
				RenameExportData(Asset.ExportData, Renames);
				if (const FPackageFileRegistryObject* Registry = FindRegistryObject(Info, Export.ObjectName))
				{
					for (const TPair<FString, FString>& Tag : Registry->Tags)
					{
						Asset.Tags.Add(TPair<FString, FString>(Tag.Key, RenameReferences(Tag.Value, Renames)));
					}
				}
				if (const FPackageFileThumbnail* Thumbnail = FindThumbnail(Info, Export.ObjectName))
				{
					Asset.ThumbnailPNG = Thumbnail->Bytes;
				}
			}
			return true;
		}

		// The imports as the writer takes them: objects of other packages with their classes; classes of /Script/
		// packages are entered by the writer itself from the assets' classes.
		void AddDependencies(const FPackageFileInfo& Info, const FPackageRenames& Renames, FStandInPackageDesc& Desc)
		{
			TSet<FString> PackagesWithObjects;
			for (const FPackageFileImport& Import : Info.Imports)
			{
				// Negative indices point into the imports, counted from -1: an outer of -3 is slot
				// 2. The check below requires that slot to be a package, that is, to have no outer
				// itself.
				const int32 OuterSlot = -Import.OuterIndex - 1;
				if (Import.OuterIndex >= 0 || !Info.Imports.IsValidIndex(OuterSlot) || Info.Imports[OuterSlot].OuterIndex != 0)
				{
					continue;
				}
				const FString& PackageName = Info.Imports[OuterSlot].ObjectName;
				if (PackageName.StartsWith(TEXT("/Script/")))
				{
					continue;
				}
				// Remembered so that the second loop does not enter the same package again without
				// an object.
				PackagesWithObjects.Add(PackageName);
				Desc.Dependencies.Add({RenameReferences(PackageName + TEXT(".") + Import.ObjectName, Renames),
					RenameReferences(Import.ClassPackage + TEXT(".") + Import.ClassName, Renames)});
			}
			for (const FString& PackageName : Info.GetHardPackageDependencies())
			{
				if (!PackageName.StartsWith(TEXT("/Script/")) && !PackagesWithObjects.Contains(PackageName))
				{
					// A package known just by name is kept with an empty class, so the dependency
					// is not lost.
					Desc.Dependencies.Add({RenameReferences(PackageName, Renames), FString()});
				}
			}
		}
	}

	// The package takes NewPackageName as given, but its assets are named through Renames. Renames
	// therefore has to include this package's own old and new names, or the main asset keeps its
	// old one.
	bool RewritePackage(const TArray<uint8>& Bytes, const FString& NewPackageName, const FPackageRenames& Renames, TArray<uint8>& OutBytes,
		FString& OutError)
	{
		FPackageFileInfo Info;
		if (!ReadPackageFileInfo(Bytes, Info, OutError))
		{
			return false;
		}
		if (!Info.IsStandInPackage())
		{
			OutError = FString::Printf(TEXT("it was saved by an editor (%s): its export data may hold references that cannot be rewritten here"),
				*Info.GetSavedBy());
			return false;
		}
		FStandInPackageDesc Desc;
		Desc.PackageName = NewPackageName;
		// Runs before the dependencies, so a package with unreadable exports is refused before
		// anything is written to OutBytes.
		if (!AddAssets(Info, Renames, Desc, OutError))
		{
			return false;
		}
		AddDependencies(Info, Renames, Desc);
		for (const FString& Soft : Info.SoftPackageReferences)
		{
			Desc.SoftPackageReferences.Add(RenameReferences(Soft, Renames));
		}
		return WriteStandInPackage(Desc, OutBytes, OutError);
	}

	// Original is the package information from before the rewrite, needed to know which
	// dependencies should have moved.
	bool VerifyRewrittenPackage(const TArray<uint8>& Bytes, const FPackageFileInfo& Original, const FString& NewPackageName,
		const FPackageRenames& Renames, FString& OutError)
	{
		FPackageFileInfo Info;
		if (!ReadPackageFileInfo(Bytes, Info, OutError))
		{
			OutError = TEXT("the rewritten package does not read back: ") + OutError;
			return false;
		}
		if (!Info.PackageName.Equals(NewPackageName))
		{
			OutError = FString::Printf(TEXT("the rewritten package is named %s"), *Info.PackageName);
			return false;
		}
		// Gathers the name table, the soft references and the registry tag values, so one loop can
		// search them all for old names.
		TArray<FString> Texts = Info.Names;
		Texts.Append(Info.SoftPackageReferences);
		for (const FPackageFileRegistryObject& Object : Info.RegistryObjects)
		{
			for (const TPair<FString, FString>& Tag : Object.Tags)
			{
				Texts.Add(Tag.Value);
			}
		}
		for (const FString& Text : Texts)
		{
			if (ReferencesAnyOld(Text, Renames))
			{
				OutError = FString::Printf(TEXT("a reference to an original is left: %s"), *Text);
				return false;
			}
		}
		const TArray<FString> NewDependencies = Info.GetHardPackageDependencies();
		// Finding no old name is not enough, since a dependency could have vanished altogether.
		// Each one that has a rename must appear under its new name; the others are not checked.
		for (const FString& Dependency : Original.GetHardPackageDependencies())
		{
			const FString* Renamed = Renames.Find(Dependency);
			if (Renamed && !NewDependencies.Contains(*Renamed))
			{
				OutError = FString::Printf(TEXT("the dependency on %s did not move to %s"), *Dependency, **Renamed);
				return false;
			}
		}
		return true;
	}
}
