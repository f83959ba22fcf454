#pragma once

#include "platform/InterfaceDefs.h"

// Codes of the messages the platform sends itself; a window handles them before its
// MessageReceived sees anything.
namespace platform {

constexpr uint32 kMsgUpdate = MakeCode('_', 'U', 'P', 'D');
constexpr uint32 kMsgFrameEvents = MakeCode('_', 'F', 'R', 'M');
constexpr uint32 kMsgScrollMoved = MakeCode('_', 'S', 'C', 'R');
constexpr uint32 kMsgWindowResized = MakeCode('_', 'W', 'R', 'S');
constexpr uint32 kMsgActivated = MakeCode('_', 'A', 'C', 'T');
constexpr uint32 kMsgQuitNow = MakeCode('_', 'Q', 'N', 'W');
constexpr uint32 kMsgAppQuitAsk = MakeCode('_', 'A', 'Q', 'A');
constexpr uint32 kMsgAppQuitReply = MakeCode('_', 'A', 'Q', 'R');

} // namespace platform
