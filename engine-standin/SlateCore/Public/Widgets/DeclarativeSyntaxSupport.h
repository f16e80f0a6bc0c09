#pragma once

#include "Widgets/SWidget.h"
#include <tuple>

// SNew(Type, RequiredArgs...).Arg(Value)[Child]: the named arguments are built first, then "<<="
// makes the widget and calls its Construct with them and the required arguments.
template <typename... Ts>
struct TRequiredArgs
{
	std::tuple<Ts...> Args;
};

namespace RequiredArgs
{
template <typename... Ts>
TRequiredArgs<std::decay_t<Ts>...> MakeRequiredArgs(Ts&&... InArgs)
{
	return TRequiredArgs<std::decay_t<Ts>...>{std::tuple<std::decay_t<Ts>...>(Forward<Ts>(InArgs)...)};
}
} // namespace RequiredArgs

template <typename WidgetType, typename RequiredArgsType>
struct TDecl
{
	RequiredArgsType Required;

	TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) const
	{
		TSharedRef<WidgetType> Widget = MakeShared<WidgetType>();
		std::apply([&](const auto&... Args) { Widget->Construct(InArgs, Args...); }, Required.Args);
		return Widget;
	}
};

template <typename WidgetType, typename RequiredArgsType>
TDecl<WidgetType, RequiredArgsType> MakeTDecl(const char* InType, const char* InFile, int32 OnLine, RequiredArgsType&& InRequiredArgs)
{
	return TDecl<WidgetType, RequiredArgsType>{MoveTemp(InRequiredArgs)};
}

#define SNew(WidgetType, ...)                                                                                                                                  \
	MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__, RequiredArgs::MakeRequiredArgs(__VA_ARGS__)) <<= typename WidgetType::FArguments()

#define SLATE_BEGIN_ARGS(WidgetType)                                                                                                                           \
public:                                                                                                                                                        \
	struct FArguments                                                                                                                                          \
	{                                                                                                                                                          \
		typedef FArguments WidgetArgsType;                                                                                                                     \
		FArguments()

#define SLATE_END_ARGS()                                                                                                                                       \
	}                                                                                                                                                          \
	;

#define SLATE_ARGUMENT(ArgType, ArgName)                                                                                                                       \
	ArgType _##ArgName{};                                                                                                                                      \
	WidgetArgsType& ArgName(ArgType InArg)                                                                                                                     \
	{                                                                                                                                                          \
		_##ArgName = InArg;                                                                                                                                    \
		return *this;                                                                                                                                          \
	}

#define SLATE_ATTRIBUTE(ArgType, ArgName) SLATE_ARGUMENT(ArgType, ArgName)

#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName)                                                                                                          \
	TSharedPtr<SWidget> _##SlotName;                                                                                                                           \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild)                                                                                            \
	{                                                                                                                                                          \
		_##SlotName = InChild;                                                                                                                                 \
		return *this;                                                                                                                                          \
	}
