#pragma once

#include <atomic>

// The engine's TAtomic is deprecated in favour of std::atomic, which is what it is here.
template <typename T>
using TAtomic = std::atomic<T>;
