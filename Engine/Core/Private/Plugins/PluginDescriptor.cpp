/*
 * Fills a plugin descriptor from its JSON text. Load reads the file and hands the text to Read,
 * which parses it, resets the object, checks the file version and then copies the fields and
 * modules across. Enum texts go through name tables that fall back to a default instead of
 * failing.
 */
#include "Interfaces/IPluginManager.h"
#include "DescriptorJson.h"

#include <fstream>
#include <sstream>

namespace
{
	struct FNamedValue
	{
		const char* Name;
		int32 Value;
	};

	// Compares without regard to case and returns the first match. An empty text, which is what a
	// missing key gives, matches no entry and so ends in Default, as does an unknown name.
	int32 ParseEnum(const std::string& Text, std::initializer_list<FNamedValue> Values, int32 Default)
	{
		for (const FNamedValue& Entry : Values)
		{
			if (strcasecmp(Text.c_str(), Entry.Name) == 0)
			{
				return Entry.Value;
			}
		}
		return Default;
	}

	EHostType::Type ParseHostType(const std::string& Text)
	{
		using namespace EHostType;
		return (EHostType::Type)ParseEnum(Text, {{"Runtime", Runtime}, {"RuntimeNoCommandlet", RuntimeNoCommandlet}, {"RuntimeAndProgram", RuntimeAndProgram},
			{"CookedOnly", CookedOnly}, {"UncookedOnly", UncookedOnly}, {"Developer", Developer}, {"DeveloperTool", DeveloperTool}, {"Editor", Editor},
			{"EditorNoCommandlet", EditorNoCommandlet}, {"EditorAndProgram", EditorAndProgram}, {"Program", Program}, {"ServerOnly", ServerOnly},
			{"ClientOnly", ClientOnly}, {"ClientOnlyNoCommandlet", ClientOnlyNoCommandlet}}, Runtime);
	}

	ELoadingPhase::Type ParseLoadingPhase(const std::string& Text)
	{
		using namespace ELoadingPhase;
		return (ELoadingPhase::Type)ParseEnum(Text, {{"EarliestPossible", EarliestPossible}, {"PostConfigInit", PostConfigInit},
			{"PostSplashScreen", PostSplashScreen}, {"PreEarlyLoadingScreen", PreEarlyLoadingScreen}, {"PreLoadingScreen", PreLoadingScreen},
			{"PreDefault", PreDefault}, {"Default", Default}, {"PostDefault", PostDefault}, {"PostEngineInit", PostEngineInit}, {"None", None}}, Default);
	}
}

bool FPluginDescriptor::Load(const FString& FileName, FString& OutFailReason)
{
	FString Text;
	if (!UE::StandIn::Private::ReadTextFile(FileName, Text))
	{
		OutFailReason = FString::Printf(TEXT("Failed to open descriptor file '%s'"), *FileName);
		return false;
	}
	return Read(Text, OutFailReason);
}

// Text that does not parse leaves the object as it was, since the reset comes after parsing; a
// later failure leaves it changed.
bool FPluginDescriptor::Read(const FString& Text, FString& OutFailReason)
{
	using namespace UE::StandIn::Private;
	FDescriptorJson Json;
	if (!Json.Parse(Text, OutFailReason))
	{
		return false;
	}
	*this = FPluginDescriptor();
	// Falls back to the second key when the first is absent. With neither, the value is 0 and the
	// range check rejects the file.
	FileVersion = (int32)Json.GetInt("FileVersion", Json.GetInt("PluginFileVersion", 0));
	if (FileVersion < 1 || FileVersion > 3)
	{
		OutFailReason = FString::Printf(TEXT("Unsupported plugin descriptor file version %d"), FileVersion);
		return false;
	}
	Version = (int32)Json.GetInt("Version", 1);
	VersionName = Json.GetString("VersionName");
	FriendlyName = Json.GetString("FriendlyName");
	Description = Json.GetString("Description");
	Category = Json.GetString("Category");
	CreatedBy = Json.GetString("CreatedBy");
	CreatedByURL = Json.GetString("CreatedByURL");
	DocsURL = Json.GetString("DocsURL");
	SupportURL = Json.GetString("SupportURL");
	EngineVersion = Json.GetString("EngineVersion");
	bCanContainContent = Json.GetBool("CanContainContent", false);
	// Kept apart from the value so that a missing key can be told from an explicit false: without
	// a project reference, the plugin manager enables a project plugin in the first case and not
	// in the second.
	bHasEnabledByDefault = Json.Has("EnabledByDefault");
	bEnabledByDefault = Json.GetBool("EnabledByDefault", false);
	bIsBetaVersion = Json.GetBool("IsBetaVersion", false);
	bIsExperimentalVersion = Json.GetBool("IsExperimentalVersion", false);
	bInstalled = Json.GetBool("Installed", false);
	for (const FDescriptorJson::FObjectFields& Entry : Json.GetObjectArray("Modules"))
	{
		FModuleDescriptor Module;
		Module.Name = FName(*UE::StandIn::Utf8ToFString(Entry.GetString("Name")));
		Module.Type = ParseHostType(Entry.GetString("Type"));
		Module.LoadingPhase = ParseLoadingPhase(Entry.GetString("LoadingPhase"));
		// An absent or empty name turns into the None name, which is rejected here before the
		// module is added.
		if (Module.Name.IsNone())
		{
			OutFailReason = TEXT("Plugin descriptor has a module without a name");
			return false;
		}
		Modules.Add(Module);
	}
	return true;
}
