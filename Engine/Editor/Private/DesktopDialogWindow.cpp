/*
 * Asks for file or folder paths in a modal Slate window and hands back what the user accepted.
 * AskInDesktopDialogWindow builds the window around an SDesktopDialogContent, blocks in
 * AddModalWindow, then reads the verdict and the paths from the content, which its own shared
 * reference keeps alive after the window is gone. Inside the widget, selecting, opening or typing
 * steers the path box, and OK turns its text, or the selected rows when several files are allowed,
 * into full paths that must pass a disk check before the window closes. List rows are plain
 * strings: ".." and a trailing "/" are what tell folders from files.
 */
#include "DesktopDialogWindow.h"

#include "IDesktopPlatform.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"
#include "Misc/Paths.h"
#include "StandIn/SlateWindowedHost.h"
#include "Styling/AppStyle.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STableRow.h"

namespace UE::StandIn::Editor
{
	namespace
	{
		using UE::StandIn::Testing::EDesktopDialogKind;

		// Real folders are listed with a trailing "/", so this bare text can only be the row that
		// leads to the parent.
		const TCHAR* const ParentFolderItem = TEXT("..");

		// "Zip files (*.zip)|*.zip|All files (*.*)|*.*" -> {"*.zip", "*.*"}; no filter shows every file.
		TArray<FString> ParseDialogFilePatterns(const FString& FileTypes)
		{
			TArray<FString> Parts;
			FileTypes.ParseIntoArray(Parts, TEXT("|"), false);
			TArray<FString> Patterns;
			// Labels and patterns alternate, so patterns sit at the odd indexes. Empty parts are
			// kept by the split above, since dropping an empty label would shift that pairing.
			// "Images|*.png;*.jpg" gives part 1 "*.png;*.jpg" and so two patterns.
			for (int32 Index = 1; Index < Parts.Num(); Index += 2)
			{
				TArray<FString> Alternatives;
				Parts[Index].ParseIntoArray(Alternatives, TEXT(";"), true);
				for (const FString& Pattern : Alternatives)
				{
					Patterns.Add(Pattern.TrimStartAndEnd());
				}
			}
			// A filter without any "|" has no odd part and ends up here too.
			if (Patterns.Num() == 0)
			{
				Patterns.Add(TEXT("*"));
			}
			return Patterns;
		}

		// The folder above, "/" for a folder at the top.
		FString DialogParentFolder(const FString& Folder)
		{
			// GetPath cuts at the last "/": "/data/maps" gives "/data", while "/data" gives an
			// empty string, the case the fallback covers.
			const FString Parent = FPaths::GetPath(Folder);
			return Parent.IsEmpty() ? FString(TEXT("/")) : Parent;
		}

		// Brings a path into the one form the widget compares and joins: absolute, forward
		// slashes, no trailing "/". "/maps/" becomes "/maps", while the length test keeps "/"
		// itself. With the slash left on, GetPath would return the same folder instead of its
		// parent.
		FString DialogFullPath(const FString& Path)
		{
			FString Full = FPaths::ConvertRelativePathToFull(Path.Replace(TEXT("\\"), TEXT("/")));
			while (Full.Len() > 1 && Full.EndsWith(TEXT("/")))
			{
				Full.LeftChopInline(1);
			}
			return Full;
		}

		// The content of a dialog window: one folder shown at a time, the answer kept until the window closes.
		class SDesktopDialogContent : public SCompoundWidget
		{
		public:
			SLATE_BEGIN_ARGS(SDesktopDialogContent) {}
			SLATE_END_ARGS()

			void Construct(const FArguments& InArgs, const FDesktopDialogRequest& InRequest, const TSharedRef<SWindow>& InWindow)
			{
				(void)InArgs;
				// The order below matters: ShowFolder filters with Patterns and fills Items before
				// the list exists, BuildLayout then creates PathBox, and only after that can
				// SetPathText write to it.
				Request = InRequest;
				Window = InWindow;
				Patterns = ParseDialogFilePatterns(Request.FileTypes);
				const FString Start = DialogFullPath(Request.DefaultPath.IsEmpty() ? FString(FPlatformProcess::UserDir()) : Request.DefaultPath);
				// A default path that is not an existing folder, such as the path of a file, falls
				// back to the user's folder.
				ShowFolder(IFileManager::Get().DirectoryExists(*Start) ? Start : DialogFullPath(FPlatformProcess::UserDir()));
				ChildSlot[BuildLayout()];
				SetPathText(IsFolderDialog() ? CurrentFolder : FPaths::Combine(CurrentFolder, Request.DefaultFile));
			}

			bool IsAccepted() const { return bAccepted; }
			// The dialog's default widget: a person types or confirms the path at once, Enter there presses OK.
			TSharedRef<SWidget> GetPathText() const { return PathBox->GetEditableText().ToSharedRef(); }
			// Check IsAccepted first: after a refused OK this still holds the refused paths until
			// the next OK or Cancel.
			const TArray<FString>& GetPaths() const { return Paths; }

		private:
			bool IsFolderDialog() const { return Request.Kind == EDesktopDialogKind::OpenDirectory; }

			TSharedRef<SWidget> BuildLayout()
			{
				// Only an open-file dialog honours the Multiple flag. CollectAnswer makes the same
				// test, and the two must agree, or selected rows would be ignored or read where
				// only one is allowed.
				const bool bMultiple = Request.Kind == EDesktopDialogKind::OpenFile && (Request.Flags & EFileDialogFlags::Multiple) != 0;
				return SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Panel")).Padding(0.0f)
				[
					SNew(SVerticalBox)
					+ SVerticalBox::Slot().AutoHeight().Padding(8.0f, 8.0f, 8.0f, 4.0f)
					[
						SAssignNew(PathBox, SEditableTextBox)
							.Tag(TEXT("DesktopDialog.PathBox"))
							.OnTextCommitted(this, &SDesktopDialogContent::OnPathCommitted)
					]
					+ SVerticalBox::Slot().FillHeight(1.0f).Padding(8.0f, 0.0f)
					[
						SAssignNew(List, SListView<TSharedPtr<FString>>)
							.Tag(TEXT("DesktopDialog.FolderList"))
							.ListItemsSource(&Items)
							.SelectionMode(bMultiple ? ESelectionMode::Multi : ESelectionMode::Single)
							.OnGenerateRow(this, &SDesktopDialogContent::GenerateRow)
							.OnSelectionChanged(this, &SDesktopDialogContent::OnItemSelected)
							.OnMouseButtonDoubleClick(this, &SDesktopDialogContent::OnItemOpened)
					]
					+ SVerticalBox::Slot().AutoHeight().Padding(8.0f, 4.0f)
					[
						SAssignNew(Problem, STextBlock).Tag(TEXT("DesktopDialog.Problem")).ColorAndOpacity(FLinearColor(1.0f, 0.45f, 0.35f))
					]
					+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right).Padding(8.0f)
					[
						SNew(SHorizontalBox)
						+ SHorizontalBox::Slot().AutoWidth().Padding(4.0f, 0.0f)
						[
							SNew(SButton).Text(FText::FromString(TEXT("OK"))).Tag(TEXT("DesktopDialog.OK")).OnClicked(this, &SDesktopDialogContent::OnOk)
						]
						+ SHorizontalBox::Slot().AutoWidth().Padding(4.0f, 0.0f)
						[
							SNew(SButton).Text(FText::FromString(TEXT("Cancel"))).Tag(TEXT("DesktopDialog.Cancel")).OnClicked(this, &SDesktopDialogContent::OnCancel)
						]
					]
				];
			}

			TSharedRef<ITableRow> GenerateRow(TSharedPtr<FString> Item, const TSharedRef<STableViewBase>& Owner)
			{
				return SNew(STableRow<TSharedPtr<FString>>, Owner)[SNew(STextBlock).Text(FText::FromString(Item.IsValid() ? *Item : FString()))];
			}

			// Folders first, each with a trailing "/", then the files the filter lets through; ".." while there is a parent.
			void ShowFolder(const FString& Folder)
			{
				// Expects the form DialogFullPath returns, because the root is recognised by
				// comparing with exactly "/".
				CurrentFolder = Folder;
				Items.Reset();
				if (CurrentFolder != TEXT("/"))
				{
					Items.Add(MakeShared<FString>(ParentFolderItem));
				}
				TArray<FString> Names;
				// The two flags ask for directories only. FindFiles returns bare names, which is
				// why ItemPath has to join the folder again.
				IFileManager::Get().FindFiles(Names, *FPaths::Combine(CurrentFolder, TEXT("*")), false, true);
				Names.Sort();
				for (const FString& Name : Names)
				{
					Items.Add(MakeShared<FString>(Name + TEXT("/")));
				}
				if (!IsFolderDialog())
				{
					AddMatchingFiles();
				}
				// The first call comes from Construct, before the list is built; the list then
				// starts with the Items filled here.
				if (List.IsValid())
				{
					// Selected names belong to the folder just left, and ItemPath would join them
					// to the new one.
					List->ClearSelection();
					List->RequestListRefresh();
				}
			}

			void AddMatchingFiles()
			{
				TArray<FString> Names;
				IFileManager::Get().FindFiles(Names, *FPaths::Combine(CurrentFolder, TEXT("*")), true, false);
				Names.Sort();
				for (const FString& Name : Names)
				{
					// "*.*" is taken as every file, since as a wildcard it would demand a dot and
					// hide a name like "README". The search stops at the first match, so a file
					// that fits two patterns is listed once.
					if (Patterns.ContainsByPredicate([&Name](const FString& Pattern) { return Pattern == TEXT("*.*") || Name.MatchesWildcard(Pattern); }))
					{
						Items.Add(MakeShared<FString>(Name));
					}
				}
			}

			FString ItemPath(const FString& Item) const
			{
				// With "/data" shown, the row "maps/" becomes "/data/maps": DialogFullPath drops
				// the marker slash.
				return Item == ParentFolderItem ? DialogParentFolder(CurrentFolder) : DialogFullPath(FPaths::Combine(CurrentFolder, Item));
			}

			void SetPathText(const FString& Path)
			{
				PathBox->SetText(FText::FromString(Path));
			}

			void OnItemSelected(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo)
			{
				(void)SelectInfo;
				// A cleared selection is reported with a null item, which must leave the path box
				// alone.
				if (!Item.IsValid() || *Item == ParentFolderItem)
				{
					return;
				}
				const bool bFolder = Item->EndsWith(TEXT("/"));
				// A row reaches the path box only when its kind fits the dialog. Clicking a folder
				// in a save dialog therefore keeps the file name already typed.
				if (bFolder == IsFolderDialog())
				{
					SetPathText(ItemPath(*Item));
				}
			}

			void OnItemOpened(TSharedPtr<FString> Item)
			{
				if (Item.IsValid() && (*Item == ParentFolderItem || Item->EndsWith(TEXT("/"))))
				{
					// The file name moves along to the opened folder: with "/data/a.txt" in the
					// box, opening "maps/" gives "/data/maps/a.txt". A folder dialog has no name
					// to carry.
					const FString FileName = IsFolderDialog() ? FString() : FPaths::GetCleanFilename(PathBox->GetText().ToString());
					ShowFolder(ItemPath(*Item));
					SetPathText(IsFolderDialog() ? CurrentFolder : FPaths::Combine(CurrentFolder, FileName));
				}
				else if (Item.IsValid())
				{
					OnOk();
				}
			}

			// A typed relative path starts in the folder shown.
			FString TypedPath(const FString& Typed) const
			{
				// With "/data" shown, "maps/a.txt" becomes "/data/maps/a.txt" and "../logs"
				// becomes "/logs".
				return DialogFullPath(FPaths::IsRelative(Typed) ? FPaths::Combine(CurrentFolder, Typed) : Typed);
			}

			void OnPathCommitted(const FText& Text, ETextCommit::Type CommitType)
			{
				// Losing the focus commits the text as well; without this test a click on the list
				// or on Cancel would act like OK.
				if (CommitType != ETextCommit::OnEnter)
				{
					return;
				}
				const FString Path = TypedPath(Text.ToString().TrimStartAndEnd());
				// In a file dialog an entered folder is a place to browse, not an answer.
				if (!IsFolderDialog() && IFileManager::Get().DirectoryExists(*Path))
				{
					ShowFolder(Path);
					return;
				}
				OnOk();
			}

			FReply OnOk()
			{
				FString Why;
				if (CollectAnswer(Why))
				{
					// Set before the window goes, because AskInDesktopDialogWindow reads it as
					// soon as the modal loop ends. A refused answer skips this and leaves the
					// window open with the reason shown.
					bAccepted = true;
					Close();
				}
				else
				{
					Problem->SetText(FText::FromString(Why));
				}
				return FReply::Handled();
			}

			FReply OnCancel()
			{
				bAccepted = false;
				Paths.Reset();
				Close();
				return FReply::Handled();
			}

			bool CollectAnswer(FString& OutWhy)
			{
				// Drops what an earlier refused OK collected.
				Paths.Reset();
				const FString Typed = PathBox->GetText().ToString().TrimStartAndEnd();
				if (Request.Kind == EDesktopDialogKind::OpenFile && (Request.Flags & EFileDialogFlags::Multiple) != 0)
				{
					// Selected files win over the path box, which names only one. With a.txt and
					// b.txt selected in "/data", the answer is both full paths; with only folder
					// rows selected, the typed text is used.
					for (const TSharedPtr<FString>& Item : List->GetSelectedItems())
					{
						if (Item.IsValid() && *Item != ParentFolderItem && !Item->EndsWith(TEXT("/")))
						{
							Paths.Add(ItemPath(*Item));
						}
					}
				}
				if (Paths.Num() == 0)
				{
					if (Typed.IsEmpty())
					{
						OutWhy = TEXT("Choose or type a path first.");
						return false;
					}
					Paths.Add(TypedPath(Typed));
				}
				return CheckPaths(OutWhy);
			}

			bool CheckPaths(FString& OutWhy) const
			{
				IFileManager& Files = IFileManager::Get();
				for (const FString& Path : Paths)
				{
					// A folder to open and a file to open must exist. A file to save needs only an
					// existing folder around it and must not be a folder itself. The first path
					// that fails refuses the whole answer.
					const bool bOk = Request.Kind == EDesktopDialogKind::OpenDirectory ? Files.DirectoryExists(*Path)
						: Request.Kind == EDesktopDialogKind::OpenFile ? Files.FileExists(*Path)
						: !Files.DirectoryExists(*Path) && Files.DirectoryExists(*FPaths::GetPath(Path));
					if (!bOk)
					{
						OutWhy = FString::Printf(TEXT("Not a usable %s: %s"), Request.Kind == EDesktopDialogKind::OpenDirectory ? TEXT("folder") : TEXT("file"), *Path);
						return false;
					}
				}
				return true;
			}

			void Close()
			{
				if (const TSharedPtr<SWindow> Pinned = Window.Pin())
				{
					Pinned->RequestDestroyWindow();
				}
			}

			FDesktopDialogRequest Request;
			// Weak, because the window already holds this widget as its content and a strong
			// pointer back would keep both alive.
			TWeakPtr<SWindow> Window;
			TArray<FString> Patterns;
			FString CurrentFolder;
			// The list view reads this array through a pointer, so it must live as long as the
			// list, and a change needs RequestListRefresh to show.
			TArray<TSharedPtr<FString>> Items;
			TSharedPtr<SEditableTextBox> PathBox;
			TSharedPtr<SListView<TSharedPtr<FString>>> List;
			TSharedPtr<STextBlock> Problem;
			TArray<FString> Paths;
			// Stays false unless OK passes CheckPaths, so closing the window any other way counts
			// as a cancel.
			bool bAccepted = false;
		};
	}

	bool CanShowDesktopDialogWindow()
	{
		return FSlateApplication::IsInitialized() && !FApp::IsUnattended()
			&& (UE::StandIn::Slate::IsHostWindowOpen() || UE::StandIn::Testing::AreDesktopDialogWindowsForced());
	}

	// Call only when CanShowDesktopDialogWindow returns true: FSlateApplication::Get needs an
	// initialised application. OutPaths is emptied first, so a cancel leaves no old paths behind.
	bool AskInDesktopDialogWindow(const FDesktopDialogRequest& Request, TArray<FString>& OutPaths)
	{
		OutPaths.Reset();
		TSharedRef<SWindow> Window = SNew(SWindow).Title(FText::FromString(Request.Title)).ClientSize(FVector2D(560.0, 420.0));
		TSharedRef<SDesktopDialogContent> Content = SNew(SDesktopDialogContent, Request, Window);
		Window->SetContent(Content);
		Window->SetWidgetToFocusOnActivate(Content->GetPathText());
		// Closing the window by its title bar or Escape leaves the answer unaccepted: a cancel.
		FSlateApplication::Get().AddModalWindow(Window, nullptr);
		if (!Content->IsAccepted())
		{
			return false;
		}
		OutPaths = Content->GetPaths();
		return OutPaths.Num() > 0;
	}
}
