/*
 * Turns registered tool menus into Slate widgets. GenerateWidget returns a widget that knows only
 * its menu's name; it looks the menu up, builds a vertical menu or a horizontal row from its
 * sections, and builds again when the change count of the tool menus moves on. Drop-downs of a
 * menu bar are separate menus, found by a joined name and built through the same BuildMenuContent.
 */
#include "ToolMenus.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Styling/AppStyle.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// Declared early because the lambda in MakeMenuBarButton calls it.
	TSharedRef<SWidget> BuildMenuContent(FName MenuName);

	TSharedRef<SWidget> MakeToolBarButton(const FToolMenuEntry& Entry)
	{
		const FSlateIcon Icon = Entry.Icon.Get();
		// The lambdas below capture this copy, as the button can outlive the entry it was made
		// from.
		const FUIAction Action = Entry.Action.Action;
		TSharedRef<SHorizontalBox> Content = SNew(SHorizontalBox);
		// An icon can be set and still resolve to no brush; the button then shows its label alone.
		if (Icon.IsSet() && Icon.GetIcon() != nullptr)
		{
			Content->AddSlot().AutoWidth().VAlign(VAlign_Center)[SNew(SImage).Image(Icon.GetIcon()).DesiredSizeOverride(FVector2D(20.0, 20.0))];
		}
		Content->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(4.0f, 0.0f, 0.0f, 0.0f))[SNew(STextBlock).Text(Entry.Label)];
		return SNew(SButton)
			.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
			.ToolTipText(Entry.ToolTip)
			.ContentPadding(FMargin(6.0f, 3.0f))
			.IsEnabled_Lambda([Action]() { return Action.CanExecute(); })
			.OnClicked_Lambda([Action]() { Action.Execute(); return FReply::Handled(); })
			.AddMetaData<FTagMetaData>(Entry.Name)
			[Content];
	}

	TSharedRef<SWidget> MakeMenuBarButton(FName MenuName, const FToolMenuEntry& Entry)
	{
		// The drop-down is a menu of its own: entry "File" of menu "Main" opens the menu
		// "Main.File", which has to exist under exactly that name.
		const FName SubMenuName(*(MenuName.ToString() + TEXT(".") + Entry.Name.ToString()));
		// The content is made when the button is opened, so a drop-down filled after the bar was
		// built still shows its entries.
		return SNew(SComboButton)
			.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
			.HasDownArrow(false)
			.ContentPadding(FMargin(8.0f, 2.0f))
			.ToolTipText(Entry.ToolTip)
			.OnGetMenuContent_Lambda([SubMenuName]() { return BuildMenuContent(SubMenuName); })
			.AddMetaData<FTagMetaData>(SubMenuName)
			.ButtonContent()[SNew(STextBlock).Text(Entry.Label)];
	}

	TSharedRef<SWidget> BuildRow(const UToolMenu& Menu)
	{
		TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
		bool bNeedSeparator = false;
		for (const FToolMenuSection& Section : Menu.GetSections())
		{
			// Skipped before the separator is considered, so empty sections never leave two lines
			// in a row.
			if (Section.Blocks.Num() == 0)
			{
				continue;
			}
			// The flag is still false at the first section shown, so lines stand between sections
			// and not before the first. A menu bar has none.
			if (bNeedSeparator && Menu.GetMenuType() != EMultiBoxType::MenuBar)
			{
				Row->AddSlot().AutoWidth().Padding(FMargin(4.0f, 2.0f))[SNew(SSeparator).Orientation(Orient_Vertical)];
			}
			bNeedSeparator = true;
			for (const FToolMenuEntry& Entry : Section.Blocks)
			{
				// In a row only section borders draw a line; separator entries are passed over.
				if (Entry.Type == EMultiBlockType::Separator)
				{
					continue;
				}
				Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[Menu.GetMenuType() == EMultiBoxType::MenuBar && Entry.IsSubMenu()
					? MakeMenuBarButton(Menu.GetMenuName(), Entry) : MakeToolBarButton(Entry)];
			}
		}
		return Row;
	}

	TSharedRef<SWidget> BuildMenuContent(FName MenuName)
	{
		UToolMenus* Menus = UToolMenus::TryGet();
		UToolMenu* Menu = Menus != nullptr ? Menus->FindMenu(MenuName) : nullptr;
		// True closes the menu once an entry is chosen; there is no command list, because entries
		// bring their own actions.
		FMenuBuilder Builder(true, nullptr);
		if (Menu == nullptr)
		{
			// An unknown menu gives an empty menu widget, so callers always have something to
			// show.
			return Builder.MakeWidget();
		}
		for (const FToolMenuSection& Section : Menu->GetSections())
		{
			// Dynamic entries run their delegates here, so they reflect the state at the time of
			// building.
			const TArray<FToolMenuEntry> Blocks = Section.GetGeneratedBlocks();
			// A section nobody filled shows no heading of its own.
			if (Blocks.Num() == 0)
			{
				continue;
			}
			Builder.BeginSection(Section.Name, Section.Label);
			for (const FToolMenuEntry& Entry : Blocks)
			{
				if (Entry.Type == EMultiBlockType::Separator)
				{
					Builder.AddMenuSeparator(Entry.Name);
					continue;
				}
				Builder.AddMenuEntry(Entry.Label, Entry.ToolTip, Entry.Icon.Get(), Entry.Action.Action, Entry.Name, Entry.UserInterfaceActionType);
			}
			// Pairs with BeginSection above; the skip of empty sections comes before both, which
			// keeps them balanced.
			Builder.EndSection();
		}
		return Builder.MakeWidget();
	}

	// Follows its menu: rebuilt on the frame after any change of the tool menus.
	class SGeneratedToolMenu : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SGeneratedToolMenu) {}
			SLATE_ARGUMENT(FName, MenuName)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs)
		{
			// Must be set before Rebuild, which finds the menu by it.
			MenuName = InArgs._MenuName;
			Rebuild();
		}

		void Tick(const FGeometry&, const double, const float) override
		{
			const UToolMenus* Menus = UToolMenus::TryGet();
			// If the module is gone, the last content stays as it is.
			if (Menus != nullptr && Menus->GetChangeCount() != BuiltAt)
			{
				Rebuild();
			}
		}

	private:
		void Rebuild()
		{
			UToolMenus* Menus = UToolMenus::TryGet();
			// Read before building, so a change made during the build leaves this value behind and
			// the next tick builds again.
			BuiltAt = Menus != nullptr ? Menus->GetChangeCount() : 0;
			UToolMenu* Menu = Menus != nullptr ? Menus->FindMenu(MenuName) : nullptr;
			if (Menu == nullptr)
			{
				// Shows nothing while the menu does not exist. Registering it later changes the
				// count, and Tick then fills the slot.
				ChildSlot[SNullWidget::NullWidget];
				return;
			}
			// Only the Menu type is laid out vertically; every other type becomes a row.
			ChildSlot[Menu->GetMenuType() == EMultiBoxType::Menu ? BuildMenuContent(MenuName) : BuildRow(*Menu)];
		}

		// A name and not a pointer, because RemoveMenu can drop the menu while this widget is
		// still on screen.
		FName MenuName;
		uint64 BuiltAt = 0;
	};
}

TSharedRef<SWidget> UToolMenus::GenerateWidget(const FName Name, const FToolMenuContext& InMenuContext)
{
	(void)InMenuContext;
	return SNew(SGeneratedToolMenu).MenuName(Name).AddMetaData<FTagMetaData>(Name);
}
