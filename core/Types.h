#pragma once

#include <cstdint>

// Fixed-width integers of the message layer: command codes and message fields.
using uint32 = std::uint32_t;
using int32 = std::int32_t;
