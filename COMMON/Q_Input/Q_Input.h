// The engine's input module: the keyboard state through the DirectInput
// keyboard, and the window's mouse and character messages turned into event
// records.  One instance per process, kept in module state; the editor starts it
// from its 3D view, passes every message of its main frame through
// Input_ProcessMessage and stops it when the view goes.  The game camera reads
// the key states, the modifier keys, the cursor and the mouse buttons.
#pragma once

#include <cstdint>

#include "dinput/DInputMessage.h"

// Modifier bits, read from the keyboard state.
constexpr uint32_t INPUT_MOD_LCONTROL = 0x01;
constexpr uint32_t INPUT_MOD_RCONTROL = 0x02;
constexpr uint32_t INPUT_MOD_LSHIFT = 0x04;
constexpr uint32_t INPUT_MOD_RSHIFT = 0x08;
constexpr uint32_t INPUT_MOD_LALT = 0x10;
constexpr uint32_t INPUT_MOD_RALT = 0x20;

// A mouse button event.
struct Q_InputEvent {
    int32_t button;    // 0 left, 1 middle, 2 right
    int32_t action;    // 0 released, 1 pressed, 2 double-click
    int32_t modifiers; // the modifier bits read at the last acquisition
    int32_t x;         // client coordinates
    int32_t y;
};
static_assert(sizeof(Q_InputEvent) == 20, "five 32-bit fields");

// A mouse move or wheel event.
struct Q_PointerEvent {
    int32_t modifiers;  // the modifier bits read at the last acquisition
    int32_t wheelSteps; // wheel notches (delta / 120, towards zero); 0 for a move
    int32_t x;          // client coordinates for a move, screen coordinates for the wheel
    int32_t y;
    int32_t left;   // 1 while the left button is down; 0 for the wheel
    int32_t middle; // 16 while the middle button is down; 0 for the wheel
    int32_t right;  // 2 while the right button is down; 0 for the wheel
};
static_assert(sizeof(Q_PointerEvent) == 28, "seven 32-bit fields");

// How many events (and characters) each queue keeps; past it the oldest entry
// gives way to the new one.
constexpr uint32_t INPUT_QUEUE_LIMIT = 256;

// Set while the window is active and the keyboard was acquired.
extern int32_t Input_Active;

// Starts the module once per process: loads DirectInput (its absence is fatal),
// creates the keyboard for `window` with a buffer of `bufferSize` events and
// acquires it.  0 when already started or when DirectInput or the keyboard
// cannot be created (the module then stays unstarted).
int Input_Init(void* instance, DInputHwnd window, uint32_t bufferSize);
// Releases the keyboard and DirectInput.  The module stays started: a later
// Input_Init returns 0.
void Input_Shutdown();

// The message filter.  1 when the message is of no concern to the module, 0
// when it was taken (or is to be swallowed).
int Input_ProcessMessage(DInputHwnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Reads the keyboard: `pressed` = 0x80 while the key (a DIK code, 0..255) is
// down, else 0; `modifiers` = the current modifier bits.  0 for a key outside
// 0..255 or when the state cannot be read.  Either output may be null.
int Input_GetKeyState(int32_t key, int32_t* pressed, uint32_t* modifiers);
// The current modifier bits; 0 when the state cannot be read.
uint32_t Input_GetModifiers();
// flag 1 acquires the keyboard and stores the modifier bits; flag 0 releases it.
int Input_Acquire(int32_t flag);
// The ANSI code page of the keyboard layout, when the keyboard is ready.
int Input_GetCodePage(uint32_t* codePage);

// The cursor in the window's client coordinates.
int Input_GetCursorPos(int32_t* x, int32_t* y);
int Input_SetCursorPos(int32_t x, int32_t y);
// The asynchronous state of the three buttons, each a signed 16-bit state
// widened: negative while down, bit 0 set when pressed since the last query.
int Input_GetMouseButtons(int32_t* left, int32_t* middle, int32_t* right);

// Takes the oldest entry of a queue; 0 (out untouched) when it is empty.
int Input_PopButtonEvent(Q_InputEvent* out);
int Input_PopPointerEvent(Q_PointerEvent* out);
int Input_PopChar(char16_t* out);
// Entries waiting in each queue; null outputs are skipped.
void Input_GetQueueCounts(uint32_t* buttons, uint32_t* pointers, uint32_t* chars);
void Input_FlushQueues();

// Back to the state of a fresh process (shut down first when started), so
// test programs can start the module again.
void Input_ResetModule();
