// The SDL backend's translation of input, which the SDL window system and the
// designer's form area both use: what each kind of SDL event becomes.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/backend/Sdl.h"

using namespace platform;

namespace {

// Builds a key event from zeroed memory, so fields not set here are 0. The window number 7 is
// arbitrary, and the tests expect it back unchanged.
SDL_Event KeyEvent(uint32_t Type, SDL_Keycode Sym, uint16_t Mod) {
    SDL_Event E{};
    E.type = Type;
    E.key.windowID = 7;
    E.key.keysym.sym = Sym;
    E.key.keysym.mod = Mod;
    return E;
}

// Sets no modifier or held-button state, so a button flag in the translated Shift can come only
// from the button and the event type.
SDL_Event ButtonEvent(uint32_t Type, uint8_t Button, int32_t X, int32_t Y) {
    SDL_Event E{};
    E.type = Type;
    E.button.windowID = 7;
    E.button.button = Button;
    E.button.x = X;
    E.button.y = Y;
    return E;
}

} // namespace

TEST(SdlInput, KeysBecomeVirtualKeysWithTheirModifiers) {
    struct TCase {
        // Names the case in a failure message, as the cases run in one loop.
        const char* What;
        SDL_Keycode Sym;
        uint16_t Mod;
        WPARAM Key;
        TShiftState Shift;
    } Cases[] = {
        {"a letter", SDLK_q, KMOD_NONE, 'Q', {}},
        {"Alt with a key", SDLK_LEFT, KMOD_LALT, VK_LEFT, {ssAlt}},
        {"every modifier", SDLK_TAB, KMOD_LSHIFT | KMOD_RCTRL | KMOD_RALT, VK_TAB, {ssShift, ssCtrl, ssAlt}},
        {"Enter", SDLK_RETURN, KMOD_NONE, VK_RETURN, {}},
        {"the keypad's Enter", SDLK_KP_ENTER, KMOD_NONE, VK_RETURN, {}},
        {"Space", SDLK_SPACE, KMOD_NONE, VK_SPACE, {}},
        {"Alt itself", SDLK_LALT, KMOD_LALT, VK_MENU, {ssAlt}},
        {"F12, not the letter its scan code ends in", SDLK_F12, KMOD_NONE, VK_F1 + 11, {}},
    };
    // Left and right modifiers give the same flag: left Shift, right Ctrl and right Alt become
    // ssShift, ssCtrl and ssAlt. Pressing Alt alone gives both its own key and its flag.
    for (const TCase& C : Cases) {
        TInputMessage In;
        uint32_t Window = 0;
        ASSERT_TRUE(TranslateSdlInput(KeyEvent(SDL_KEYDOWN, C.Sym, C.Mod), In, Window)) << C.What;
        EXPECT_EQ(In.Msg, WM_KEYDOWN) << C.What;
        EXPECT_EQ(In.Key, C.Key) << C.What;
        EXPECT_EQ(In.Shift, C.Shift) << C.What;
        EXPECT_EQ(Window, 7u) << C.What;
    }
}

TEST(SdlInput, KeysWithoutAVirtualKeyAreNoInput) {
    // A key with no virtual key makes the translation return false, so a caller must check the
    // result before it uses In.
    for (SDL_Keycode Sym : {SDLK_KP_5, SDLK_AUDIOPLAY, SDLK_PRINTSCREEN}) {
        TInputMessage In;
        uint32_t Window = 0;
        EXPECT_FALSE(TranslateSdlInput(KeyEvent(SDL_KEYDOWN, Sym, KMOD_NONE), In, Window)) << Sym;
    }
}

TEST(SdlInput, EveryButtonIsHeldWhileItGoesDownAndNotAfterItComesUp) {
    struct TCase {
        uint8_t Button;
        uint32_t Down, Up;
        TShiftStateFlag Held;
    } Cases[] = {
        {SDL_BUTTON_LEFT, WM_LBUTTONDOWN, WM_LBUTTONUP, ssLeft},
        {SDL_BUTTON_RIGHT, WM_RBUTTONDOWN, WM_RBUTTONUP, ssRight},
        {SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN, WM_MBUTTONUP, ssMiddle},
    };
    for (const TCase& C : Cases) {
        TInputMessage In;
        uint32_t Window = 0;
        // The negative Y checks that a position above the window's origin keeps its sign.
        ASSERT_TRUE(TranslateSdlInput(ButtonEvent(SDL_MOUSEBUTTONDOWN, C.Button, 12, -3), In, Window));
        EXPECT_EQ(In.Msg, C.Down);
        EXPECT_EQ(In.Pos, (TPoint{12, -3}));
        EXPECT_TRUE(In.Shift.Contains(C.Held));
        // In still holds the press, with its button flag set, so the translation has to replace
        // Shift rather than add to it.
        ASSERT_TRUE(TranslateSdlInput(ButtonEvent(SDL_MOUSEBUTTONUP, C.Button, 12, -3), In, Window));
        EXPECT_EQ(In.Msg, C.Up);
        EXPECT_FALSE(In.Shift.Contains(C.Held));
    }
}

TEST(SdlInput, AMoveCarriesTheButtonsItsEventHolds) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = 3;
    E.motion.x = 40;
    E.motion.y = 50;
    // A move carries a mask of buttons, not a single one. Left and middle are set and right is
    // not, so the result must be exactly those two flags.
    E.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
    TInputMessage In;
    uint32_t Window = 0;
    ASSERT_TRUE(TranslateSdlInput(E, In, Window));
    EXPECT_EQ(In.Msg, WM_MOUSEMOVE);
    EXPECT_EQ(In.Pos, (TPoint{40, 50}));
    EXPECT_EQ(In.Shift, (TShiftState{ssLeft, ssMiddle}));
    EXPECT_EQ(Window, 3u);
    // Only the type changes while the motion data stays in place, so it is the type alone that
    // decides whether an event is input.
    E.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(TranslateSdlInput(E, In, Window)) << "a window event is no input";
}
