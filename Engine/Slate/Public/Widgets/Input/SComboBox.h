/*
 * Builds a drop-down list on top of the combo button, for option types that compare with != and
 * have an empty default value. Construct keeps the address of the source array and gives the base
 * a column of rows as menu content. OnMenuOpening refills that column, and a row click passes
 * through HandleRowClicked to ComboBox_OnSelectionChanged, the gate that SetSelectedItem and
 * ClearSelection also use.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/AppStyle.h"

// A combo button whose menu lists the options of a source array, one generated row per option. The
// selection follows the engine's rules: another item (or null, which clears) fires OnSelectionChanged with the
// given selection info, the item already selected fires nothing, and either closes the menu; a navigation
// changes neither the selection nor the menu.
template <typename OptionType>
class SComboBox : public SComboButton
{
public:
	using NullableOptionType = OptionType;
	DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<SWidget>, FOnGenerateWidget, OptionType)
	DECLARE_DELEGATE_TwoParams(FOnSelectionChanged, NullableOptionType, ESelectInfo::Type)

	SLATE_BEGIN_ARGS(SComboBox)
		: _Content(), _ComboBoxStyle(nullptr), _ButtonStyle(nullptr), _OptionsSource(nullptr), _InitiallySelectedItem(nullptr), _MaxListHeight(450.0f),
		  _HasDownArrow(true), _IsFocusable(true)
		{
		}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_STYLE_ARGUMENT(FComboBoxStyle, ComboBoxStyle)
		SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle)
		SLATE_ARGUMENT(const TArray<OptionType>*, OptionsSource)
		SLATE_EVENT(FOnSelectionChanged, OnSelectionChanged)
		SLATE_EVENT(FOnGenerateWidget, OnGenerateWidget)
		SLATE_EVENT(FOnComboBoxOpened, OnComboBoxOpening)
		SLATE_ARGUMENT(NullableOptionType, InitiallySelectedItem)
		SLATE_ARGUMENT(float, MaxListHeight)
		SLATE_ARGUMENT(bool, HasDownArrow)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		const FComboBoxStyle& ComboStyle = InArgs._ComboBoxStyle ? *InArgs._ComboBoxStyle : FAppStyle::Get().GetWidgetStyle<FComboBoxStyle>("ComboBox");
		ItemsSource = InArgs._OptionsSource;
		OnSelectionChanged = InArgs._OnSelectionChanged;
		OnGenerateWidget = InArgs._OnGenerateWidget;
		OnComboBoxOpening = InArgs._OnComboBoxOpening;
		MenuRowPadding = ComboStyle.MenuRowPadding;
		MaxListHeight = InArgs._MaxListHeight;
		// Written directly and not through ComboBox_OnSelectionChanged, so the initial item fires
		// no event.
		SelectedItem = InArgs._InitiallySelectedItem;
		// Must exist before the menu content below is built, since ToSharedRef needs a valid
		// pointer. Later rebuilds change the children of this same box.
		SAssignNew(ItemList, SVerticalBox);

		SComboButton::FArguments ButtonArgs;
		ButtonArgs.ComboButtonStyle(&ComboStyle.ComboButtonStyle)
			.ButtonStyle(InArgs._ButtonStyle)
			.HasDownArrow(InArgs._HasDownArrow)
			.IsFocusable(InArgs._IsFocusable)
			.ContentPadding(InArgs._ContentPadding.IsSet() ? InArgs._ContentPadding : TAttribute<FMargin>(ComboStyle.ContentPadding))
			.ButtonContent()[InArgs._Content.Widget]
			.MenuContent()[SNew(SBox).MaxDesiredHeight(MaxListHeight)[SNew(SScrollBox) + SScrollBox::Slot()[ItemList.ToSharedRef()]]];
		// Passed on only when set, so that the base can still tell that no colour was asked for.
		if (InArgs._ForegroundColor.IsSet())
		{
			ButtonArgs.ForegroundColor(InArgs._ForegroundColor);
		}
		ConstructComboButton(ButtonArgs);
	}

	// The default value, null for pointer types, stands for no selection. If an item was selected,
	// the handler receives that empty value and must accept it.
	void ClearSelection() { ComboBox_OnSelectionChanged(NullableOptionType(), ESelectInfo::Direct); }
	void SetSelectedItem(NullableOptionType InSelectedItem, ESelectInfo::Type InSelectInfo = ESelectInfo::Direct)
	{
		ComboBox_OnSelectionChanged(InSelectedItem, InSelectInfo);
	}
	NullableOptionType GetSelectedItem() const { return SelectedItem; }
	// Needed when the array changes while the menu is open. The selection stays, even if its item
	// has left the array.
	void RefreshOptions() { RebuildRows(); }
	// Stores the address alone; the rows stay as they are until the next opening or
	// RefreshOptions.
	void SetOptionsSource(const TArray<OptionType>* InOptionsSource) { ItemsSource = InOptionsSource; }
	void SetOnSelectionChanged(FOnSelectionChanged InHandler) { OnSelectionChanged = InHandler; }
	int32 GetNumOptionRows() const { return ItemList->NumSlots(); }

protected:
	void OnMenuOpening() override
	{
		// Runs before the rebuild so that the handler can refill the source array and see the
		// result in this same opening.
		OnComboBoxOpening.ExecuteIfBound();
		RebuildRows();
	}

private:
	void RebuildRows()
	{
		ItemList->ClearChildren();
		if (!ItemsSource)
		{
			return;
		}
		for (const OptionType& Item : *ItemsSource)
		{
			// Executing an unbound delegate is an error, hence the test; without a generator the
			// row is blank but can still be clicked. The click delegate below carries its own copy
			// of Item and, through CreateSP, does not keep the box alive.
			TSharedRef<SWidget> RowContent = OnGenerateWidget.IsBound() ? OnGenerateWidget.Execute(Item) : SNullWidget::NullWidget;
			ItemList->AddSlot().AutoHeight()
				[
					SNew(SButton)
					.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
					.ContentPadding(MenuRowPadding)
					.OnClicked(FOnClicked::CreateSP(this, &SComboBox::HandleRowClicked, Item))
					[
						RowContent
					]
				];
		}
	}
	FReply HandleRowClicked(OptionType Item)
	{
		ComboBox_OnSelectionChanged(Item, ESelectInfo::OnMouseClick);
		return FReply::Handled();
	}
	void ComboBox_OnSelectionChanged(NullableOptionType ProposedSelection, ESelectInfo::Type SelectInfo)
	{
		// Navigating only moves the highlight of the open list; the selection stays.
		if (SelectInfo == ESelectInfo::OnNavigation)
		{
			return;
		}
		// With A selected, proposing B stores B and fires once; proposing B again fires nothing.
		// Pointer options compare by address, so a new object with equal contents counts as
		// another item.
		if (ProposedSelection != SelectedItem)
		{
			// Stored before the event, so a handler that calls GetSelectedItem sees the new item,
			// and one that sets the same item again causes no second event.
			SelectedItem = ProposedSelection;
			OnSelectionChanged.ExecuteIfBound(ProposedSelection, SelectInfo);
		}
		if (IsOpen())
		{
			SetIsOpen(false);
		}
	}

	// Not owned: the array must stay alive while rows can be rebuilt from it. Null gives an empty
	// menu.
	const TArray<OptionType>* ItemsSource = nullptr;
	NullableOptionType SelectedItem = NullableOptionType();
	FOnSelectionChanged OnSelectionChanged;
	FOnGenerateWidget OnGenerateWidget;
	FOnComboBoxOpened OnComboBoxOpening;
	FMargin MenuRowPadding;
	float MaxListHeight = 450.0f;
	TSharedPtr<SVerticalBox> ItemList;
};
