/*
 * Turns one chained expression into a finished widget. The macros used inside a widget class
 * generate an FArguments struct whose setters fill underscore-prefixed fields and return the
 * struct, so calls can be chained. SNew puts a TSlateDecl on the left of <<= and a fresh
 * FArguments on the right; since ., [] and + bind tighter than <<=, the whole chain works on the
 * arguments first. Only then does operator<<= hand them to SWidgetConstruct and to the widget's
 * Construct, and return the widget.
 */
#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Widgets/SWidget.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/IToolTip.h"
#include "Types/ISlateMetaData.h"

#include <tuple>
#include <vector>

// The declarative construction of widgets:
//   SNew(SButton).Text(LOCTEXT("Go", "Go")).OnClicked(this, &SPanel::HandleGo)
//   SAssignNew(MyBox, SVerticalBox) + SVerticalBox::Slot().AutoHeight()[ SNew(STextBlock) ]
// Each widget declares its arguments between SLATE_BEGIN_ARGS and SLATE_END_ARGS; SNew creates the widget,
// applies the common arguments and calls the widget's Construct(const FArguments&, required arguments...).

// A child slot in the arguments: always holds a widget (the null widget until one is given).
struct TAlwaysValidWidget
{
	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
};

// The short-lived result of a named slot call such as .Content(), which lets [ Child ] follow it.
// It holds only references, to the arguments and to the slot inside them, so it must not outlive
// the expression. The brackets store the child and return the arguments, so the chain goes on
// after them; a second child for the same slot replaces the first.
template <typename DeclarationType>
struct NamedSlotProperty
{
	NamedSlotProperty(DeclarationType& InOwnerDeclaration, TAlwaysValidWidget& InSlotContent) : OwnerDeclaration(InOwnerDeclaration), SlotContent(InSlotContent) {}
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild)
	{
		SlotContent.Widget = InChild;
		return OwnerDeclaration;
	}
	DeclarationType& OwnerDeclaration;
	TAlwaysValidWidget& SlotContent;
};

// The arguments every widget accepts.
class FSlateBaseNamedArgs
{
public:
	TAttribute<FText> _ToolTipText;
	TSharedPtr<IToolTip> _ToolTip;
	TAttribute<TOptional<EMouseCursor::Type>> _Cursor;
	TAttribute<bool> _IsEnabled = true;
	TAttribute<EVisibility> _Visibility = EVisibility::Visible;
	float _RenderOpacity = 1.0f;
	FName _Tag;
	EWidgetClipping _Clipping = EWidgetClipping::Inherit;
	bool _ForceVolatile = false;
	// Unlike the fields above, this one accumulates: each AddMetaData call appends an entry,
	// whereas repeating another setter overwrites the earlier value.
	TArray<TSharedRef<ISlateMetaData>> MetaData;
};

// ArgsType is the deriving FArguments itself, so the common setters return the full type. That is
// why .IsEnabled(false).Text(...) compiles: a return type of the base would lose the widget's own
// setters.
template <typename ArgsType>
struct TSlateBaseNamedArgs : public FSlateBaseNamedArgs
{
	ArgsType& ToolTipText(const TAttribute<FText>& InToolTipText)
	{
		_ToolTipText = InToolTipText;
		return Me();
	}
	template <typename FunctorType>
	ArgsType& ToolTipText_Lambda(FunctorType&& Functor)
	{
		_ToolTipText = TAttribute<FText>::CreateLambda(std::forward<FunctorType>(Functor));
		return Me();
	}
	// Binds through CreateSP, so InUserObject must be an object already owned by a shared pointer.
	// Passing this works inside a widget's Construct, but not in its constructor. Vars are stored
	// with the binding and passed to the method at each read.
	template <typename UserClass, typename MethodType, typename... VarTypes>
	ArgsType& ToolTipText(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars)
	{
		_ToolTipText = TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateSP(InUserObject, InMethod, Vars...));
		return Me();
	}
	ArgsType& ToolTip(const TSharedPtr<IToolTip>& InToolTip)
	{
		_ToolTip = InToolTip;
		return Me();
	}
	// Takes a reference to a concrete tool tip type and converts it to the IToolTip pointer the
	// field holds, so callers need no cast.
	template <typename ToolTipType>
	ArgsType& ToolTip(const TSharedRef<ToolTipType>& InToolTip)
	{
		_ToolTip = TSharedPtr<IToolTip>(InToolTip);
		return Me();
	}
	ArgsType& Cursor(const TAttribute<TOptional<EMouseCursor::Type>>& InCursor)
	{
		_Cursor = InCursor;
		return Me();
	}
	// Wraps a plain cursor value in a set optional, the type the field stores, so callers need not
	// spell it out.
	ArgsType& Cursor(EMouseCursor::Type InCursor)
	{
		_Cursor = TOptional<EMouseCursor::Type>(InCursor);
		return Me();
	}
	ArgsType& IsEnabled(const TAttribute<bool>& InIsEnabled)
	{
		_IsEnabled = InIsEnabled;
		return Me();
	}
	template <typename FunctorType>
	ArgsType& IsEnabled_Lambda(FunctorType&& Functor)
	{
		_IsEnabled = TAttribute<bool>::CreateLambda(std::forward<FunctorType>(Functor));
		return Me();
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	ArgsType& IsEnabled(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars)
	{
		_IsEnabled = TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateSP(InUserObject, InMethod, Vars...));
		return Me();
	}
	ArgsType& Visibility(const TAttribute<EVisibility>& InVisibility)
	{
		_Visibility = InVisibility;
		return Me();
	}
	template <typename FunctorType>
	ArgsType& Visibility_Lambda(FunctorType&& Functor)
	{
		_Visibility = TAttribute<EVisibility>::CreateLambda(std::forward<FunctorType>(Functor));
		return Me();
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	ArgsType& Visibility(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars)
	{
		_Visibility = TAttribute<EVisibility>::Create(TAttribute<EVisibility>::FGetter::CreateSP(InUserObject, InMethod, Vars...));
		return Me();
	}
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
	ArgsType& Visibility(const TSharedRef<UserClass, Mode>& InUserObject, MethodType InMethod, VarTypes... Vars)
	{
		_Visibility = TAttribute<EVisibility>::Create(TAttribute<EVisibility>::FGetter::CreateSP(InUserObject, InMethod, Vars...));
		return Me();
	}
	ArgsType& RenderOpacity(float InOpacity)
	{
		_RenderOpacity = InOpacity;
		return Me();
	}
	ArgsType& Tag(FName InTag)
	{
		_Tag = InTag;
		return Me();
	}
	ArgsType& Clipping(EWidgetClipping InClipping)
	{
		_Clipping = InClipping;
		return Me();
	}
	ArgsType& ForceVolatile(bool bInForceVolatile)
	{
		_ForceVolatile = bInForceVolatile;
		return Me();
	}
	ArgsType& FlowDirectionPreference(EFlowDirectionPreference) { return Me(); }
	// Creates the metadata object in place; its type has to be named, as in
	// .AddMetaData<FTagMetaData>(FName("Ok")). The overload below takes an object that already
	// exists and may be shared.
	template <typename MetaDataType, typename... MetaDataArgs>
	ArgsType& AddMetaData(MetaDataArgs&&... Args)
	{
		MetaData.Add(MakeShared<MetaDataType>(std::forward<MetaDataArgs>(Args)...));
		return Me();
	}
	ArgsType& AddMetaData(const TSharedRef<ISlateMetaData>& InMetaData)
	{
		MetaData.Add(InMetaData);
		return Me();
	}

protected:
	// The cast is unchecked and valid only because FArguments derives from
	// TSlateBaseNamedArgs<FArguments>. A struct naming some other type there would get a reference
	// to an object that does not exist.
	ArgsType& Me() { return static_cast<ArgsType&>(*this); }
};

// Stops right after the constructor's parentheses, so the widget must supply the initialiser list
// and body itself, as in SLATE_BEGIN_ARGS(SColorBlock) : _ColorIsHSV(false) {}. The WidgetArgsType
// alias is what the field macros below return, so they work only between this macro and
// SLATE_END_ARGS. The leading public: also stays in force for the class members that follow.
#define SLATE_BEGIN_ARGS(InWidgetType) \
public: \
	struct FArguments : public TSlateBaseNamedArgs<FArguments> \
	{ \
		typedef FArguments WidgetArgsType; \
		typedef InWidgetType WidgetType; \
		FORCENOINLINE FArguments()

#define SLATE_USER_ARGS(InWidgetType) SLATE_BEGIN_ARGS(InWidgetType)

#define SLATE_END_ARGS() \
	};

// Generates the setters of one attribute. For an attribute Label they include .Label(Value),
// .Label_Lambda(Functor) and .Label(this, &SPanel::GetLabel). The suffix picks the binding and so
// the lifetime rule: the unsuffixed method forms use CreateSP and need a shared object, _UObject
// needs a UObject, and _Raw keeps a bare pointer, so that object must outlive every read of the
// attribute. Vars become extra arguments of the bound function.
#define SLATE_PRIVATE_ATTRIBUTE_FUNCTIONS(AttrType, AttrName) \
	WidgetArgsType& AttrName(const TAttribute<AttrType>& InAttribute) \
	{ \
		_##AttrName = InAttribute; \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename FunctorType, typename... VarTypes> \
	WidgetArgsType& AttrName##_Lambda(FunctorType&& InFunctor, VarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateLambda(std::forward<FunctorType>(InFunctor), Vars...)); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename FnType, typename... VarTypes> \
	WidgetArgsType& AttrName##_Static(FnType InFunc, VarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateStatic(InFunc, Vars...)); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName##_Raw(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateRaw(InUserObject, InMethod, Vars...)); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName##_UObject(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateUObject(InUserObject, InMethod, Vars...)); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName(const TSharedRef<UserClass, Mode>& InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObject, InMethod, Vars...)); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName(const TSharedPtr<UserClass, Mode>& InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObject, InMethod, Vars...)); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObject, InMethod, Vars...)); \
		return static_cast<WidgetArgsType&>(*this); \
	}

// For values that may be bound to a getter and change later. A type containing a comma, such as a
// two-parameter template, needs an alias first, because the preprocessor would split it into two
// macro arguments.
#define SLATE_ATTRIBUTE(AttrType, AttrName) \
	TAttribute<AttrType> _##AttrName; \
	SLATE_PRIVATE_ATTRIBUTE_FUNCTIONS(AttrType, AttrName)

// For a plain value fixed when the widget is built. The field has no initialiser, so a bool, enum
// or pointer is indeterminate unless the FArguments constructor sets it, as SDockTab does with
// _ShouldAutosize(false).
#define SLATE_ARGUMENT(ArgType, ArgName) \
	ArgType _##ArgName; \
	WidgetArgsType& ArgName(ArgType InArg) \
	{ \
		_##ArgName = InArg; \
		return static_cast<WidgetArgsType&>(*this); \
	}

// Declares the field last and without a semicolon, so that the use can append its default:
// SLATE_ARGUMENT_DEFAULT(float, Gap) = 4.0f;
#define SLATE_ARGUMENT_DEFAULT(ArgType, ArgName) \
	WidgetArgsType& ArgName(ArgType InArg) \
	{ \
		_##ArgName = InArg; \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	ArgType _##ArgName

// Keeps the address, not a copy, so the style must still exist when the widget reads it. Like
// other plain arguments, the pointer needs a value from the FArguments constructor.
#define SLATE_STYLE_ARGUMENT(ArgType, ArgName) \
	const ArgType* _##ArgName; \
	WidgetArgsType& ArgName(const ArgType* InArg) \
	{ \
		_##ArgName = InArg; \
		return static_cast<WidgetArgsType&>(*this); \
	}

// Offers the same binding forms as an attribute, with the same lifetime rules, but stores a
// delegate for the widget to call. DelegateName must be a delegate type, since its own Create
// functions are used. Extra Vars arrive after the delegate's own parameters. An event nobody sets
// stays unbound, so the widget has to allow for that before executing it.
#define SLATE_EVENT(DelegateName, EventName) \
	DelegateName _##EventName; \
	WidgetArgsType& EventName(const DelegateName& InDelegate) \
	{ \
		_##EventName = InDelegate; \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename FunctorType, typename... VarTypes> \
	WidgetArgsType& EventName##_Lambda(FunctorType&& InFunctor, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateLambda(std::forward<FunctorType>(InFunctor), Vars...); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename FnType, typename... VarTypes> \
	WidgetArgsType& EventName##_Static(FnType InFunc, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateStatic(InFunc, Vars...); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName##_Raw(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateRaw(InUserObject, InMethod, Vars...); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName##_UObject(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateUObject(InUserObject, InMethod, Vars...); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName(const TSharedRef<UserClass, Mode>& InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObject, InMethod, Vars...); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName(const TSharedPtr<UserClass, Mode>& InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObject, InMethod, Vars...); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName(UserClass* InUserObject, MethodType InMethod, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObject, InMethod, Vars...); \
		return static_cast<WidgetArgsType&>(*this); \
	}

// Gives a slot two spellings with the same effect: .Content()[ Child ] through NamedSlotProperty,
// and .Content(Child) directly. DeclarationType has to be the enclosing struct, normally
// FArguments, because *this is passed as that type.
#define SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	NamedSlotProperty<DeclarationType> SlotName() { return NamedSlotProperty<DeclarationType>(*this, _##SlotName); } \
	DeclarationType& SlotName(const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return static_cast<DeclarationType&>(*this); \
	} \
	TAlwaysValidWidget _##SlotName;

// Adds brackets on the arguments themselves, so SNew(SDockTab)[ Body ] fills _Content without
// naming the slot. A struct can have only one default slot, as a second would define the same
// operator[] again.
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName) \
	SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return static_cast<DeclarationType&>(*this); \
	}

// Slots given with `+ Panel::Slot()`; the panel moves them out of its (const) arguments when it is built.
#define SLATE_SLOT_ARGUMENT(SlotType, SlotName) \
	mutable std::vector<typename SlotType::FSlotArguments> _##SlotName; \
	WidgetArgsType& operator+(typename SlotType::FSlotArguments& SlotToAdd) \
	{ \
		_##SlotName.push_back(std::move(SlotToAdd)); \
		return static_cast<WidgetArgsType&>(*this); \
	} \
	WidgetArgsType& operator+(typename SlotType::FSlotArguments&& SlotToAdd) \
	{ \
		_##SlotName.push_back(std::move(SlotToAdd)); \
		return static_cast<WidgetArgsType&>(*this); \
	}

namespace UE::Slate::Private
{

	// The left side of SNew: it creates the widget, holds it together with the required arguments,
	// and waits for operator<<= to complete it. It is meant to live for that one expression.
	template <typename WidgetType, typename... RequiredArgTypes>
	class TSlateDecl
	{
	public:
		TSlateDecl(const ANSICHAR* InType, const ANSICHAR* InFile, int32 OnLine, RequiredArgTypes&&... InRequiredArgs)
			: Widget(new WidgetType()), RequiredArgs(std::forward<RequiredArgTypes>(InRequiredArgs)...)
		{
			Widget->SetDebugInfo(InType, InFile, OnLine);
		}

		// Fills the caller's variable before Construct runs, so code called from Construct can
		// already use it. The argument chain is evaluated earlier still, because the right side of
		// <<= comes first: a child created in that chain still sees the variable's old value.
		template <typename ExposeAsType>
		TSlateDecl&& Expose(ExposeAsType& OutVarToInit)
		{
			OutVarToInit = Widget;
			return std::move(*this);
		}

		// Callable only on a temporary, which is why Expose returns an rvalue. The caller gets its
		// own shared reference; unless that or an exposed variable is kept, the widget is
		// destroyed when the expression ends.
		template <typename ArgsType>
		TSharedRef<WidgetType> operator<<=(ArgsType&& InArgs) &&
		{
			// Comes first so that the common arguments are already in place when the widget's own
			// Construct runs.
			Widget->SWidgetConstruct(InArgs);
			// Unpacks the tuple into separate parameters: SNew(SFoo, Manager, 3) calls
			// Construct(Args, Manager, 3). They are passed as lvalues, so Construct can take them
			// by value or const reference but not as T&&.
			std::apply([this, &InArgs](auto&... Required) { Widget->Construct(InArgs, Required...); }, RequiredArgs);
			return Widget;
		}

	private:
		// Owns the widget from creation on, which is what allows CreateSP bindings to this within
		// Construct.
		TSharedRef<WidgetType> Widget;
		// Required arguments are kept as given (lvalues by reference) until the widget is constructed in the same expression.
		std::tuple<RequiredArgTypes...> RequiredArgs;
	};

	// Exists so the argument types are deduced while WidgetType is given. A named variable of type
	// T deduces T& and is kept by reference; a temporary deduces T and is moved into the tuple.
	template <typename WidgetType, typename... RequiredArgTypes>
	TSlateDecl<WidgetType, RequiredArgTypes...> MakeTDecl(const ANSICHAR* InType, const ANSICHAR* InFile, int32 OnLine, RequiredArgTypes&&... InRequiredArgs)
	{
		return TSlateDecl<WidgetType, RequiredArgTypes...>(InType, InFile, OnLine, std::forward<RequiredArgTypes>(InRequiredArgs)...);
	}
}

// Ends in FArguments(), so whatever follows applies to the arguments and not to the widget; to
// call a widget method on the result, put the whole expression in parentheses. __VA_OPT__ adds the
// comma only when required arguments are given.
#define SNew(WidgetType, ...) \
	UE::Slate::Private::MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__) <<= typename WidgetType::FArguments()

// ExposeAs must be an existing variable that a TSharedRef to the widget can be assigned to, such
// as a TSharedPtr of its type or of a base class.
#define SAssignNew(ExposeAs, WidgetType, ...) \
	UE::Slate::Private::MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__).Expose(ExposeAs) <<= typename WidgetType::FArguments()

// Uses an arguments object the caller has already filled instead of a fresh one. It is passed by
// reference, so setters chained after the macro change the caller's object.
#define SArgumentNew(InArgs, WidgetType, ...) \
	UE::Slate::Private::MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__) <<= InArgs
