#pragma once

#include "core/Types.h"

#include <cstdint>

using uint8 = std::uint8_t;
using int8 = std::int8_t;
using uint16 = std::uint16_t;
using int16 = std::int16_t;
using uint64 = std::uint64_t;
using int64 = std::int64_t;

// Result of operations in the platform's manner: B_OK, or a negative error code.
using status_t = int32;
constexpr status_t B_OK = 0;
constexpr status_t B_ERROR = -1;
constexpr status_t B_BAD_VALUE = -2;
constexpr status_t B_CANCELED = -3;

// Builds a four-character message code, e.g. MakeCode('_', 'Q', 'R', 'Q').
constexpr uint32 MakeCode(char a, char b, char c, char d) {
    return (uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8) |
           uint32(uint8(d));
}

// Message codes of the platform itself.
constexpr uint32 B_QUIT_REQUESTED = MakeCode('_', 'Q', 'R', 'Q');
constexpr uint32 B_CONTROL_INVOKED = MakeCode('C', 'I', 'N', 'V');

struct rgb_color {
    uint8 red = 0;
    uint8 green = 0;
    uint8 blue = 0;
    uint8 alpha = 255;

    bool operator==(const rgb_color&) const = default;
};

constexpr rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    return rgb_color{r, g, b, a};
}

// A view whose view colour is this is not filled before drawing.
constexpr rgb_color B_TRANSPARENT_COLOR = {119, 119, 119, 0};

// An 8x8 one-bit pattern: set bits take the high colour, clear bits the low colour.
struct pattern {
    uint8 data[8];

    bool operator==(const pattern&) const = default;
};

constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

// Resizing modes: which edges of the parent a view keeps its distance to.
constexpr uint32 B_FOLLOW_NONE = 0;
constexpr uint32 B_FOLLOW_LEFT = 0x0001;
constexpr uint32 B_FOLLOW_RIGHT = 0x0002;
constexpr uint32 B_FOLLOW_LEFT_RIGHT = B_FOLLOW_LEFT | B_FOLLOW_RIGHT;
constexpr uint32 B_FOLLOW_H_CENTER = 0x0004;
constexpr uint32 B_FOLLOW_TOP = 0x0010;
constexpr uint32 B_FOLLOW_BOTTOM = 0x0020;
constexpr uint32 B_FOLLOW_TOP_BOTTOM = B_FOLLOW_TOP | B_FOLLOW_BOTTOM;
constexpr uint32 B_FOLLOW_V_CENTER = 0x0040;
constexpr uint32 B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM;
constexpr uint32 B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES;

// View flags.
constexpr uint32 B_FULL_UPDATE_ON_RESIZE = 0x80000000u;
constexpr uint32 B_WILL_DRAW = 0x20000000u;
constexpr uint32 B_PULSE_NEEDED = 0x10000000u;
constexpr uint32 B_NAVIGABLE_JUMP = 0x08000000u;
constexpr uint32 B_FRAME_EVENTS = 0x04000000u;
constexpr uint32 B_NAVIGABLE = 0x02000000u;

enum orientation { B_HORIZONTAL, B_VERTICAL };

enum border_style { B_PLAIN_BORDER, B_FANCY_BORDER, B_NO_BORDER };

enum menu_layout { B_ITEMS_IN_ROW, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

enum list_view_type { B_SINGLE_SELECTION_LIST, B_MULTIPLE_SELECTION_LIST };

enum alignment { B_ALIGN_LEFT, B_ALIGN_RIGHT, B_ALIGN_CENTER };

enum window_look {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_SUBSET_WINDOW_FEEL = 2,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_SUBSET_WINDOW_FEEL = 5,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 6,
};

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

// Window flags. The values the program writes as numbers (0x40, 0x42, 0x52, 0x4042) hold.
constexpr uint32 B_NOT_MOVABLE = 0x00000001;
constexpr uint32 B_NOT_RESIZABLE = 0x00000002;
constexpr uint32 B_NOT_H_RESIZABLE = 0x00000004;
constexpr uint32 B_NOT_V_RESIZABLE = 0x00000008;
constexpr uint32 B_WILL_ACCEPT_FIRST_CLICK = 0x00000010;
constexpr uint32 B_NOT_CLOSABLE = 0x00000020;
constexpr uint32 B_NOT_ZOOMABLE = 0x00000040;
constexpr uint32 B_AVOID_FOCUS = 0x00002000;
constexpr uint32 B_NOT_MINIMIZABLE = 0x00004000;

constexpr uint32 B_CURRENT_WORKSPACE = 0;
constexpr uint32 B_ALL_WORKSPACES = 0xffffffffu;

// Keyboard modifiers of menu shortcuts.
constexpr uint32 B_SHIFT_KEY = 0x00000001;
constexpr uint32 B_COMMAND_KEY = 0x00000002;
constexpr uint32 B_CONTROL_KEY = 0x00000004;
constexpr uint32 B_OPTION_KEY = 0x00000040;

constexpr float B_V_SCROLL_BAR_WIDTH = 14.0f;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14.0f;
