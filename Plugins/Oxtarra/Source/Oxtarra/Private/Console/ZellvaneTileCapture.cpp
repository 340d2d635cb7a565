/*
 * Renders widgets off screen into image files on a console command. A handler only parses its
 * arguments and adds a one-shot ticker, which later calls the matching renderer. The renderer
 * refreshes the library, builds a widget, has the thumbnails decoded and passes the widget to
 * CaptureWidgetToFile, which draws it, reads the pixels back and writes the file. Failures travel
 * back as an ECaptureResult, which the renderers turn into log lines.
 */
#include "ZellvaneTileCapture.h"

#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"
#include "ZellvaneActivePanelRestore.h"
#include "ZellvaneCommands.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnailCache.h"

#include "Containers/Ticker.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "ImageUtils.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RHI.h"
#include "Slate/WidgetRenderer.h"
#include "TextureResource.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"

namespace
{
	using namespace ZellvaneTileCapture;

	// A missing or empty argument gives the default, but text that is no number gives 0, as Atof
	// does: "abc" as a size yields 0 and not 128.
	float ArgAsFloat(const TArray<FString>& Args, int32 Index, float Default)
	{
		return Args.IsValidIndex(Index) && !Args[Index].IsEmpty() ? FCString::Atof(*Args[Index]) : Default;
	}

	// The first match in the manager's order wins, so a fragment shared by several names picks
	// just one entry; null means no match.
	FZellvaneEntryPtr FirstEntryNamed(const FString& Fragment)
	{
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (Entry.IsValid() && Entry->DisplayName.Contains(Fragment, ESearchCase::IgnoreCase))
			{
				return Entry;
			}
		}
		return nullptr;
	}

	TSharedRef<SWidget> MakeCaptureTile(const FZellvaneEntryPtr& Entry, float ThumbnailSize)
	{
		return SNew(SZellvaneTile).Entry(Entry).Manager(&FZellvaneManager::Get()).ThumbnailSize(ThumbnailSize).IsSelected(false);
	}

	// An encoder result without bytes counts as a failed write, so no empty file is produced. The
	// folder and its missing parents are created in either case.
	bool WriteCaptureFile(const TArray<FColor>& Pixels, int32 Width, int32 Height, const FString& FullPath)
	{
		TArray<uint8> Bytes;
		FImageUtils::ThumbnailCompressImageArray(Width, Height, Pixels, Bytes);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(FullPath), true);
		return Bytes.Num() > 0 && FFileHelper::SaveArrayToFile(Bytes, *FullPath);
	}
}

void ZellvaneTileCapture::LoadThumbnailsNow(const TArray<FZellvaneEntryPtr>& Entries, int32 MaxCount)
{
	const FString Root = FZellvaneManager::Get().GetLibraryRoot();
	// The limit counts positions, not loaded pictures: with MaxCount 3 and an invalid second
	// entry, two thumbnails are loaded.
	for (int32 Index = 0; Index < FMath::Min(Entries.Num(), MaxCount); ++Index)
	{
		if (Entries[Index].IsValid())
		{
			FZellvaneThumbnailCache::Get().LoadNow(*Entries[Index], Root);
		}
	}
}

FString ZellvaneTileCapture::ResolveOutputPath(const FString& Path)
{
	// The project folder can itself be given as a relative path, so the conversion has to come
	// after the join.
	return FPaths::ConvertRelativePathToFull(FPaths::IsRelative(Path) ? FPaths::Combine(FPaths::ProjectDir(), Path) : Path);
}

ZellvaneTileCapture::ECaptureResult ZellvaneTileCapture::CaptureWidgetToFile(const TSharedRef<SWidget>& Widget, int32 Width, int32 Height, const FString& FullPath)
{
	// Renderer and target are both asked for gamma correction; if the two disagreed, the colours
	// in the file would shift. The second argument clears the target before drawing.
	FWidgetRenderer Renderer(true, true);
	const FVector2D DrawSize((double)Width, (double)Height);
	UTextureRenderTarget2D* Target = FWidgetRenderer::CreateTargetFor(DrawSize, TF_Bilinear, true);
	if (!Target)
	{
		return ECaptureResult::NoRenderTarget;
	}
	Renderer.DrawWidget(Target, Widget, 1.0f, DrawSize, 1.0f, false);
	// The draw is only queued for the render thread, so wait for it before reading the target.
	FlushRenderingCommands();
	TArray<FColor> Pixels;
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	// The encoder is given Width and Height apart from the array, so the count must fit them: a
	// 136 x 204 tile needs 27744 pixels.
	if (!Resource || !Resource->ReadPixels(Pixels, FReadSurfaceDataFlags()) || Pixels.Num() != Width * Height)
	{
		return ECaptureResult::ReadBackFailed;
	}
	// Rows are read back top first, which is already the order of an image file.
	for (FColor& Pixel : Pixels)
	{
		// Where the widget is translucent or paints nothing, the alpha read back can be below 255
		// and a viewer would blend the picture with its own background.
		Pixel.A = 255;
	}
	return WriteCaptureFile(Pixels, Width, Height, FullPath) ? ECaptureResult::Written : ECaptureResult::WriteFailed;
}

void ZellvaneTileCapture::RenderTileToPng(const FString& NameFragment, const FString& OutputPath, float ThumbnailSize)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Entry = FirstEntryNamed(NameFragment);
	if (!Entry.IsValid())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("no entry matches \"%s\""), *NameFragment);
		return;
	}
	LoadThumbnailsNow({Entry}, 1);
	const TSharedRef<SWidget> Tile = MakeCaptureTile(Entry, ThumbnailSize);
	if (!FSlateApplication::IsInitialized())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("Slate is not initialized - cannot capture the tile"));
		return;
	}
	// A thumbnail size of 128 gives 136 x 204 pixels. The 8 and 76 are also the cell margins in
	// MakeCaptureTileView, so change them together to keep both captures alike.
	const int32 Width = (int32)(ThumbnailSize + 8.0f), Height = (int32)(ThumbnailSize + 76.0f);
	const FString FullPath = ResolveOutputPath(OutputPath);
	switch (CaptureWidgetToFile(Tile, Width, Height, FullPath))
	{
	case ECaptureResult::NoRenderTarget:
		UE_LOG(LogOxtarra, Warning, TEXT("failed to create a render target for the tile"));
		return;
	case ECaptureResult::ReadBackFailed:
		UE_LOG(LogOxtarra, Warning, TEXT("failed to read back the rendered tile"));
		return;
	case ECaptureResult::WriteFailed:
		UE_LOG(LogOxtarra, Warning, TEXT("failed to write %s"), *FullPath);
		return;
	case ECaptureResult::Written:
		UE_LOG(LogOxtarra, Display, TEXT("tile \"%s\" rendered to %s (%dx%d, thumb %.0f)"), *Entry->DisplayName, *FullPath, Width, Height, ThumbnailSize);
		return;
	}
}

namespace
{
	// The list view keeps just a pointer to the source array and does not own it. The generator
	// lambda therefore captures the shared reference, which keeps the array alive as long as the
	// view.
	TSharedRef<SWidget> MakeCaptureTileView(const TSharedRef<TArray<FZellvaneEntryPtr>>& Items, float ThumbnailSize)
	{
		return SNew(STileView<FZellvaneEntryPtr>)
			.ListItemsSource(&Items.Get())
			.ItemWidth(ThumbnailSize + 8.0f)
			.ItemHeight(ThumbnailSize + 76.0f)
			.OnGenerateTile_Lambda([Items, ThumbnailSize](FZellvaneEntryPtr Entry, const TSharedRef<STableViewBase>& Owner) -> TSharedRef<ITableRow>
			{
				// The padding lies inside the cell: of a 136 wide cell, 3 on each side leave at
				// most 130 for the tile.
				return SNew(STableRow<FZellvaneEntryPtr>, Owner).Style(&FZellvaneStyle::GetTileRowStyle()).Padding(3.0f)[MakeCaptureTile(Entry, ThumbnailSize)];
			});
	}

	// Logs what failed; true once the file is written.
	bool ReportCapture(ECaptureResult Result, const TCHAR* ReadBackWarning, const FString& FullPath)
	{
		switch (Result)
		{
		case ECaptureResult::NoRenderTarget:
			UE_LOG(LogOxtarra, Warning, TEXT("failed to create a render target for %s"), *FullPath);
			return false;
		case ECaptureResult::ReadBackFailed:
			UE_LOG(LogOxtarra, Warning, TEXT("%s"), ReadBackWarning);
			return false;
		case ECaptureResult::WriteFailed:
			UE_LOG(LogOxtarra, Warning, TEXT("failed to write %s"), *FullPath);
			return false;
		// Stands for Written. A new failure value would land here and count as success, so it
		// needs a case of its own.
		default:
			return true;
		}
	}
}

void ZellvaneTileCapture::RenderTileViewToPng(const FString& OutputPath, float ThumbnailSize, int32 ItemCount)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const TSharedRef<TArray<FZellvaneEntryPtr>> Items = MakeShared<TArray<FZellvaneEntryPtr>>();
	for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
	{
		// Invalid entries are passed over without using up the count. An ItemCount of zero or less
		// takes nothing and ends in the warning below.
		if (Items->Num() < ItemCount && Entry.IsValid())
		{
			Items->Add(Entry);
		}
	}
	if (Items->Num() == 0)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("no entries in the library"));
		return;
	}
	LoadThumbnailsNow(*Items, Items->Num());
	// Four items at size 128 give 4 * 136 + 20 = 564 by 224 pixels. The spare 20 is narrower than
	// a further cell at usual sizes, and the width has room for all items in one row.
	const int32 Width = (int32)(Items->Num() * (ThumbnailSize + 8.0f) + 20.0f), Height = (int32)(ThumbnailSize + 96.0f);
	const TSharedRef<SWidget> Box = SNew(SBox).WidthOverride((float)Width).HeightOverride((float)Height)[MakeCaptureTileView(Items, ThumbnailSize)];
	const FString FullPath = ResolveOutputPath(OutputPath);
	if (ReportCapture(CaptureWidgetToFile(Box, Width, Height, FullPath), TEXT("failed to read back the rendered tile view"), FullPath))
	{
		UE_LOG(LogOxtarra, Display, TEXT("tile view (%d items) rendered to %s (%dx%d)"), Items->Num(), *FullPath, Width, Height);
	}
}

void ZellvaneTileCapture::RenderPanelToPng(const FString& OutputPath, float Width, float Height, const FString& SelectFragment)
{
	FZellvaneManager::Get().RefreshLibrary();
	// Has to be a named local declared before the panel: locals are destroyed in reverse order, so
	// it ends after the local reference to the panel is gone.
	const FActivePanelRestore Restore;
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	if (!SelectFragment.IsEmpty())
	{
		Panel->SelectEntryByName(SelectFragment);
	}
	// Follows the selection and reads the panel's own filtered list, so the pictures decoded are
	// those of the entries the panel lists at that point.
	LoadThumbnailsNow(Panel->FilteredEntries, MaxPanelCaptureThumbnails);
	const FString FullPath = ResolveOutputPath(OutputPath);
	if (ReportCapture(CaptureWidgetToFile(Panel, (int32)Width, (int32)Height, FullPath), TEXT("failed to read back the panel"), FullPath))
	{
		UE_LOG(LogOxtarra, Display, TEXT("panel rendered to %s (%dx%d)"), *FullPath, (int32)Width, (int32)Height);
	}
}

void ZellvaneTileCapture::HandleCaptureTile(const TArray<FString>& Words)
{
	// The count and positions below refer to the joined list, not to the raw console words.
	const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
	if (Args.Num() < 2)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.CaptureTile <name fragment> <out.png> [thumbnail size]"));
		return;
	}
	const FString Fragment = Args[0], Path = Args[1];
	const float Size = ArgAsFloat(Args, 2, 128.0f);
	// The values are captured by copy, since Words and Args are gone when the ticker fires three
	// seconds later. Returning false removes the ticker after one run.
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Fragment, Path, Size](float)
	{
		RenderTileToPng(Fragment, Path, Size);
		return false;
	}), 3.0f);
	UE_LOG(LogOxtarra, Display, TEXT("tile capture scheduled (3s) for \"%s\""), *Fragment);
}

void ZellvaneTileCapture::HandleCaptureTileView(const TArray<FString>& Words)
{
	const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
	if (Args.Num() < 1)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.CaptureTileView <out.png> [thumbnail size] [count]"));
		return;
	}
	const FString Path = Args[0];
	const float Size = ArgAsFloat(Args, 1, 128.0f);
	// Text that is no number becomes 0 here, which leads to no capture and just a warning.
	const int32 Count = Args.IsValidIndex(2) && !Args[2].IsEmpty() ? FCString::Atoi(*Args[2]) : 4;
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Path, Size, Count](float)
	{
		RenderTileViewToPng(Path, Size, Count);
		return false;
	}), 3.0f);
	UE_LOG(LogOxtarra, Display, TEXT("tile view capture scheduled (3s)"));
}

void ZellvaneTileCapture::HandleCapturePanel(const TArray<FString>& Words)
{
	const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
	if (Args.Num() < 1)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.CapturePanel <out.png> [width] [height] [select name fragment]"));
		return;
	}
	const FString Path = Args[0];
	const float Width = ArgAsFloat(Args, 1, 1000.0f), Height = ArgAsFloat(Args, 2, 700.0f);
	// The fragment is the fourth argument, so width and height must be passed too; given as empty
	// strings they fall back to 1000 and 700.
	const FString Select = Args.IsValidIndex(3) ? Args[3] : FString();
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Path, Width, Height, Select](float)
	{
		RenderPanelToPng(Path, Width, Height, Select);
		return false;
	}), 4.0f);
	UE_LOG(LogOxtarra, Display, TEXT("panel capture scheduled (4s)"));
}
