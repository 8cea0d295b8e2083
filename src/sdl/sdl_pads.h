#pragma once
// Live pad input for the window: the keyboard and SDL game controllers,
// mapped onto the same report the pad script gives (docs/pads.md has the
// default mapping and the mapping file format).
//
// Port 0 is an analog pad driven by the keyboard and the first game
// controller together; port 1 is an analog pad while a second game
// controller is attached. The window's event loop passes every SDL event to
// HandleEvent; the pad layer asks for the inputs on each blank (OnBlank) and
// reports the motors back (OnMotors), which rumble the game controller.
//
// A button pressed and released again between two blanks (a quick tap, both
// events in one pass of the event loop) is latched: the next blank's inputs
// hold it pressed, and the blank after that releases it, so the engine sees
// every tap once. When the pads catch up on several blanks at once, the
// taps go to the last of them, the one being read. A held button is
// reported as it is.
//
// Part of the SDL library: engine code never sees this header.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/pads/pads.h"

namespace platform {

// What a key or a controller button does.
struct PadBinding {
  enum class Kind : uint8_t { kNone, kButton, kStick, kCrank };
  Kind kind = Kind::kNone;
  uint16_t button = 0;  // kButton: a PadButton bit
  uint8_t stick = 0;    // kStick: 0 left, 1 right
  int8_t dx = 0;        // kStick: the push, -1, 0 or 1 on each axis (-1 is left / up)
  int8_t dy = 0;
};

// A binding target by name: a button name ("cross", "l1", ...),
// "lstick-up" / "-down" / "-left" / "-right", the same for "rstick",
// "crank" (circles the right stick, one direction step per frame), "none".
bool PadBindingFromName(std::string_view name, PadBinding* out);

class SdlPadInput : public PadLiveSource {
 public:
  // The default mapping (docs/pads.md).
  SdlPadInput();
  ~SdlPadInput() override;

  SdlPadInput(const SdlPadInput&) = delete;
  SdlPadInput& operator=(const SdlPadInput&) = delete;

  // Starts SDL's game-controller support, opens the controllers already
  // attached, plugs the analog pads in and becomes the pads' live source.
  void Attach(Pads& pads);
  // Stops being the live source and closes the controllers.
  void Detach();

  // One event from the window's loop: keys, controller buttons and axes,
  // controllers attached or removed. Other events are ignored.
  void HandleEvent(const SDL_Event& event);

  // The mapping.
  void BindKey(SDL_Scancode key, const PadBinding& binding);
  void BindButton(SDL_GameControllerButton button, const PadBinding& binding);
  void ClearBindings();
  // A mapping file: "key <SDL key name> <target>", "button <SDL controller
  // button name> <target>", "clear", '#' comments. False with
  // "FILE:LINE: what" in *error; the mapping is unchanged then.
  bool LoadMapping(const std::string& path, std::string* error);
  bool LoadMappingText(std::string_view text, std::string_view name, std::string* error);

  // What the keyboard and controllers hold on a port now (without the
  // latched taps, which only the blank's inputs carry).
  PadInputs Current(int port) const;

  // PadLiveSource.
  void OnBlank(uint64_t blank, Pads& pads) override;
  void OnMotors(int port, int slot, uint8_t small, uint8_t big) override;

 private:
  struct PortInput {
    uint16_t buttons = 0;
    uint16_t tapped = 0;  // pressed since the last blank (latched taps)
    int stickPush[2][2] = {};                       // keyboard: [stick][axis] sum of pushes
    uint8_t axes[2][2] = {{128, 128}, {128, 128}};  // controller: [stick][axis]
    bool crank = false;
  };

  void Press(int port, const PadBinding& b, bool down);
  int PortOfController(SDL_JoystickID id) const;
  void OpenController(int deviceIndex);
  void CloseController(SDL_JoystickID id);

  std::map<SDL_Scancode, PadBinding> m_keys;
  std::map<SDL_GameControllerButton, PadBinding> m_buttons;
  std::array<PortInput, kPadPorts> m_ports{};
  std::array<SDL_GameController*, kPadPorts> m_controllers{};
  std::array<int, kPadPorts> m_crankStep{};
  Pads* m_pads = nullptr;
  bool m_sdlStarted = false;
};

}  // namespace platform
