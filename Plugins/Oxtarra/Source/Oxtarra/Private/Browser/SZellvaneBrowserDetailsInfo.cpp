// The information column of the details pane, first part: the source heading and filter button (classic), the
// facts about the stored copy, the modified-in-project and engine-version messages, and the import and
// open-folder buttons (classic). Every text is taken once per build from the focused entry.
#include "SZellvaneBrowser.h"

#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

// Assembles the information column from top to bottom and handles its source filter button.
// BuildDetailsInfoColumn creates one vertical box and passes it through four steps, each of which
// appends slots, so the order of the calls is the order on screen. With bNextLayout the facts
// become separate label and value rows through AddDetailsInfoRow; otherwise they are formatted
// into one wrapped block. The texts are fixed values, so a changed entry needs a new column.
#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	const FMargin InfoButtonPadding(8.0f, 3.0f);

	// Wraps at the width of the column, so long messages grow downwards; AddDetailsInfoRow keeps
	// its value on one line and shortens it instead.
	TSharedRef<SWidget> MakeWrappedMessage(const FText& Text, const FSlateColor& Color)
	{
		return SNew(STextBlock).Text(Text).Font(FAppStyle::GetFontStyle("NormalFont")).AutoWrapText(true).ColorAndOpacity(Color);
	}
}

// Dereferences the entry without a test, so callers must pass a valid one.
TSharedRef<SVerticalBox> SZellvaneBrowser::BuildDetailsInfoColumn(const FZellvaneEntryPtr& Entry)
{
	TSharedRef<SVerticalBox> Column = SNew(SVerticalBox).Tag(TEXT("Zellvane.DetailsInfoColumn"));
	AddDetailsSourceAndFactRows(Column, *Entry);
	AddDetailsStatusRows(Column, *Entry);
	// This step and the next append to the same box, so they must follow the facts and status
	// messages to appear below them.
	AddDetailsRegistryRows(Column, *Entry);
	AddDetailsIntegrityRows(Column, *Entry);
	return Column;
}

// Adds the colon itself, so labels are passed without one. The label takes the width it needs and
// the value gets the rest of the row.
void SZellvaneBrowser::AddDetailsInfoRow(const TSharedRef<SVerticalBox>& Column, const FText& Label, const FText& Value, const FSlateColor& ValueColor)
{
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 1.0f))
		[
			SNew(SHorizontalBox).Tag(TEXT("Zellvane.DetailsInfoRow"))
			+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
			[
				SNew(STextBlock).Text(FText::Format(NSLOCTEXT("OxtarraTooltips", "AssetViewTooltipFormat", "{0}:"), Label)).Font(FAppStyle::GetFontStyle("NormalFont"))
					.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			]
			+ SHorizontalBox::Slot().FillWidth(1.0f)
			[
				// Long values (folders, package paths) end in "…" inside the column; the tooltip shows them whole.
				SNew(STextBlock).Text(Value).Font(FAppStyle::GetFontStyle("NormalFont")).ColorAndOpacity(ValueColor)
					.OverflowPolicy(ETextOverflowPolicy::Ellipsis).ToolTipText(Value).Tag(TEXT("Zellvane.DetailsInfoValue"))
			]
		];
}

void SZellvaneBrowser::AddDetailsSourceAndFactRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry)
{
	const FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString EntryFolder = Manager.GetEntryFolder(Entry);
	// With no project name the status is not asked for, which also spares the disk checks in
	// GetSourceStatusText. Otherwise name and status are joined into one text.
	const FText SourceText = Entry.SourceProjectName.IsEmpty()
		? LOCTEXT("UnknownValue", "(未知)")
		: FText::Format(LOCTEXT("SourceWithStatusFmt", "{0}  -  {1}"), FText::FromString(Entry.SourceProjectName),
			GetSourceStatusText(Entry.SourceProjectPath, Entry.SourceProjectName));
	// Appended directly behind the source text, hence the leading blanks inside the message; an
	// entry with a thumbnail adds nothing.
	const FText ThumbNote = Entry.ThumbnailFile.IsEmpty() ? LOCTEXT("TagNoThumbnail", "   (无缩略图)") : FText::GetEmpty();
	const FText Size = FText::FromString(ZellvanePaths::FormatFileSize(Entry.TotalSizeBytes));
	// The next layout ends here after four rows. The source button, the type and the in-project
	// mark below belong to the classic layout only.
	if (bNextLayout)
	{
		const FSlateColor Color = FStyleColors::Foreground;
		// File count and total size share one row, with the size in brackets after the count.
		AddDetailsInfoRow(Column, LOCTEXT("FieldFiles", "文件"), FText::FromString(FString::Printf(TEXT("%d (%s)"), Entry.Files.Num(), *Size.ToString())), Color);
		AddDetailsInfoRow(Column, LOCTEXT("FieldInLibrary", "库内位置"), FText::FromString(EntryFolder), Color);
		AddDetailsInfoRow(Column, LOCTEXT("FieldOriginalPackage", "源工程包路径"), FText::FromString(Entry.PrimaryPackage), Color);
		AddDetailsInfoRow(Column, LOCTEXT("FieldSource", "来源"), FText::FromString(SourceText.ToString() + ThumbNote.ToString()), Color);
		return;
	}
	// Heading and button both need a project name: the name is what the button filters by, so an
	// entry of unknown source gets neither.
	if (!Entry.SourceProjectName.IsEmpty())
	{
		Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 2.0f))
			[
				SNew(SBox).Visibility(this, &SZellvaneBrowser::GetClassicOnlyVisibility)
				[
					SNew(STextBlock).Text(LOCTEXT("SectionAssetHeader", "素材")).Font(FAppStyle::GetFontStyle("BoldFont")).ColorAndOpacity(FStyleColors::Foreground)
				]
			];
		// The project name is copied into the click delegate, so the button keeps working after
		// the entry reference is gone.
		Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
			[
				SNew(SButton).ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton")).ToolTipText(LOCTEXT("FilterBySourceTip", "只显示来自这个工程的素材"))
					.OnClicked(this, &SZellvaneBrowser::OnFilterBySourceClicked, Entry.SourceProjectName).Tag(TEXT("Zellvane.FilterBySourceButton"))
				[
					SNew(STextBlock).Text(FText::Format(LOCTEXT("FilterBySourceFmt", "按来源筛选：{0}"), FText::FromString(Entry.SourceProjectName)))
						.Font(FAppStyle::GetFontStyle("NormalFont"))
				]
			];
	}
	// Asked while building, so an import or removal in the project shows here only after the next
	// build.
	const FText InProjectMark = Manager.IsEntryInProject(Entry) ? LOCTEXT("TagInProject", "[已在本工程]") : LOCTEXT("TagNotImported", "[未导入]");
	// Placeholders count the arguments from zero: {0} and {1} are the type label and class, {5} is
	// the in-project mark, {11} the source and {12} the thumbnail note. Inserting an argument in
	// the middle shifts all later numbers, in the translations of this text too.
	const FText Facts = FText::Format(LOCTEXT("DetailsInfoFmt", "{0}：{1}    {2}：{3}（{4}）    {5}\n{6}：{7}\n{8}：{9}\n{10}：{11}{12}"), LOCTEXT("FieldType", "类型"),
		FText::FromString(Entry.PrimaryClass), LOCTEXT("FieldFiles", "文件"), FText::AsNumber(Entry.Files.Num()), Size, InProjectMark,
		LOCTEXT("FieldInLibrary", "库内位置"), FText::FromString(EntryFolder), LOCTEXT("FieldOriginalPackage", "源工程包路径"), FText::FromString(Entry.PrimaryPackage),
		LOCTEXT("FieldSource", "来源"), SourceText, ThumbNote);
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))[MakeWrappedMessage(Facts, FStyleColors::ForegroundHeader)];
}

void SZellvaneBrowser::AddDetailsStatusRows(const TSharedRef<SVerticalBox>& Column, const FZellvaneEntry& Entry)
{
	// Independent of the engine version below, so an entry can show this message and a version
	// message together.
	if (FZellvaneManager::Get().IsEntryModifiedInProject(Entry))
	{
		Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 6.0f))
			[
				MakeWrappedMessage(LOCTEXT("EntryModifiedInProject", "工程里的那份副本已被修改 —— 点【更新库】可以同步回来。"), FStyleColors::Warning)
			];
	}
	// The short forms are for display only; the comparisons below are given the entry's full
	// version string.
	const FText EntryVersion = FText::FromString(ZellvanePaths::ShortEngineVersion(Entry.EngineVersion));
	const FText RunningVersion = FText::FromString(ZellvanePaths::ShortEngineVersion(ZellvanePaths::GetEngineVersionString()));
	// Must be tested before the check for a different version: a newer minor version differs as
	// well and would otherwise be reported as older and upgradable.
	if (ZellvanePaths::IsEntryFromNewerEngine(Entry.EngineVersion))
	{
		Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
			[
				MakeWrappedMessage(FText::Format(LOCTEXT("EngineNewerDetailFmt", "这个素材来自较新的引擎（{0}），当前工程是 {1}：**只能查看**，不能导入/拖放。"), EntryVersion, RunningVersion),
					FStyleColors::Warning)
			];
	}
	else if (!ZellvanePaths::IsSameEngineMinorVersion(Entry.EngineVersion))
	{
		Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
			[
				MakeWrappedMessage(FText::Format(LOCTEXT("EngineOlderDetailFmt", "这个素材来自较旧的引擎（{0}），当前工程是 {1}：导入时会自动升级为当前版本。"), EntryVersion, RunningVersion),
					FSlateColor::UseSubduedForeground())
			];
	}
	// Added in both layouts, with the visibility bound to the box around the two buttons, so one
	// answer shows or hides them together.
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
		[
			SNew(SBox).Visibility(this, &SZellvaneBrowser::GetClassicOnlyVisibility)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
				[
					SNew(SButton).ContentPadding(InfoButtonPadding).ToolTipText(LOCTEXT("ImportToProjectTip", "把该素材(含全部依赖)复制进当前工程, 并在内容浏览器里选中"))
						.OnClicked(this, &SZellvaneBrowser::OnImportToProject).Tag(TEXT("Zellvane.DetailsImportButton"))
					[
						SNew(STextBlock).Text(LOCTEXT("ImportToProjectButton", "导入到内容浏览器")).Font(FAppStyle::GetFontStyle("NormalFont"))
					]
				]
				+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
				[
					SNew(SButton).ContentPadding(InfoButtonPadding).OnClicked(this, &SZellvaneBrowser::OnShowInExplorer).Tag(TEXT("Zellvane.DetailsOpenFolderButton"))
					[
						SNew(STextBlock).Text(LOCTEXT("OpenSourceButton", "打开源文件")).Font(FAppStyle::GetFontStyle("NormalFont"))
					]
				]
			]
		];
}

// Takes the name by value because it arrives as the payload stored in the button's delegate.
FReply SZellvaneBrowser::OnFilterBySourceClicked(FString SourceProjectName)
{
	// Replaces an earlier source filter; the search text and tag filter are left alone and keep
	// narrowing the result.
	FilterState.SourceFilter = SourceProjectName;
	// Runs after the filter is set, so that the rebuilt options can take the new source into
	// account before the entries are filtered.
	RebuildSourceOptions();
	ApplyFilter();
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
