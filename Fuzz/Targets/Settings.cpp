#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ZellvaneSettings.h"

#include "Misc/Paths.h"

// "settings.json" as a hand edit or another version left it: loading always ends with an active library.
OXTARRA_FUZZ_TARGET(Settings)
{
	OxtarraFuzz::GetSandbox();
	static const FZellvaneSettings Pristine = FZellvaneSettings::Get();
	FZellvaneSettings& Settings = FZellvaneSettings::Get();
	Settings = Pristine;
	if (!OxtarraFuzz::WriteInput(FZellvaneSettings::GetSettingsFilePath(), Data, Size))
	{
		return 0;
	}
	Settings.Load();
	OxtarraFuzz::Check(!Settings.GetLibraryRoot().IsEmpty(), "no library root after loading settings");
	OxtarraFuzz::Check(Settings.FindActiveLibrary() != nullptr, "no active library after loading settings", Settings.ActiveLibrary);
	return 0;
}
