#pragma once

#include <functional>
#include <utility>

// Calls a callable, a member function pointer or a member data pointer alike, as the engine's Invoke.
template <typename FuncType, typename... ArgTypes>
inline decltype(auto) Invoke(FuncType&& Func, ArgTypes&&... Args)
{
	return std::invoke(std::forward<FuncType>(Func), std::forward<ArgTypes>(Args)...);
}
