/*
 * Turns SDL keyboard and controller events into the pad state that the game reads on each vertical
 * blank. Events update a small record per port: held buttons, latched taps, keyboard stick pushes,
 * controller axes and the crank flag. OnBlank merges that record into one report through Current
 * and hands it to the pads, while OnMotors carries rumble the other way. Attach must run before
 * blanks and hot-plugging reach the pads, and Detach undoes it. Bindings come from the built-in
 * tables or from a mapping text that replaces them only when all of it parses.
 */
#include "sdl/sdl_pads.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "platform/clock.h"
#include "sdl/quietstderr.h"

namespace platform {
namespace {

// Joins views into one string. Temporaries such as std::to_string(line) may be passed, since they
// live until the calling expression ends.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) {
    s.append(p.data(), p.size());
  }
  return s;
}

PadBinding Button(uint16_t bit) {
  PadBinding b;
  b.kind = PadBinding::Kind::kButton;
  b.button = bit;
  return b;
}

PadBinding Stick(uint8_t stick, int8_t dx, int8_t dy) {
  PadBinding b;
  b.kind = PadBinding::Kind::kStick;
  b.stick = stick;
  b.dx = dx;
  b.dy = dy;
  return b;
}

PadBinding Crank() {
  PadBinding b;
  b.kind = PadBinding::Kind::kCrank;
  return b;
}

// The right stick's positions while cranking: one 8-way direction a frame.
constexpr uint8_t kCrankPath[8][2] = {{128, 0},   {228, 28}, {255, 128}, {228, 228},
                                      {128, 255}, {28, 228}, {0, 128},   {28, 28}};

// A controller axis (-32768..32767) as a stick byte (0..255).
uint8_t AxisByte(int16_t v) { return static_cast<uint8_t>((static_cast<int>(v) + 32768) >> 8); }

// A pushed stick axis from the keyboard: the sum of pushes, clipped.
uint8_t PushByte(int push) {
  if (push < 0) {
    return 0;
  }
  if (push > 0) {
    return 255;
  }
  return 128;
}

// SDL triggers run from 0 to 32767, so a trigger counts as pressed just past half its travel.
constexpr int kTriggerThreshold = 16384;
// In stick-byte units around 128: bytes 120 to 136 count as the controller being at rest.
constexpr int kAxisDeadZone = 8;

// Splits at runs of spaces, tabs and carriage returns, so files with CRLF line ends parse too. The
// views point into `line` and must not outlive its text.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tok;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) {
      ++pos;
    }
    std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') {
      ++pos;
    }
    if (pos > start) {
      tok.push_back(line.substr(start, pos - start));
    }
  }
  return tok;
}

}  // namespace

// Button names are tried first, then sticks, then the two special words. On an unknown name it
// returns false and leaves *out untouched; "none" succeeds with an empty binding, which is how a
// mapping switches a key off.
bool PadBindingFromName(std::string_view name, PadBinding* out) {
  if (uint16_t bit = PadButtonFromName(name); bit != 0) {
    *out = Button(bit);
    return true;
  }
  struct StickName {
    const char* name;
    uint8_t stick;
    int8_t dx, dy;
  };
  static constexpr StickName kSticks[] = {
      {"lstick-up", 0, 0, -1}, {"lstick-down", 0, 0, 1}, {"lstick-left", 0, -1, 0}, {"lstick-right", 0, 1, 0},
      {"rstick-up", 1, 0, -1}, {"rstick-down", 1, 0, 1}, {"rstick-left", 1, -1, 0}, {"rstick-right", 1, 1, 0},
  };
  for (const StickName& s : kSticks) {
    if (name == s.name) {
      *out = Stick(s.stick, s.dx, s.dy);
      return true;
    }
  }
  if (name == "crank") {
    *out = Crank();
    return true;
  }
  if (name == "none") {
    *out = PadBinding();
    return true;
  }
  return false;
}

SdlPadInput::SdlPadInput() {
  m_keys = {
      {SDL_SCANCODE_UP, Button(kPadUp)},
      {SDL_SCANCODE_DOWN, Button(kPadDown)},
      {SDL_SCANCODE_LEFT, Button(kPadLeft)},
      {SDL_SCANCODE_RIGHT, Button(kPadRight)},
      {SDL_SCANCODE_X, Button(kPadCross)},
      {SDL_SCANCODE_C, Button(kPadCircle)},
      {SDL_SCANCODE_Z, Button(kPadSquare)},
      {SDL_SCANCODE_S, Button(kPadTriangle)},
      {SDL_SCANCODE_Q, Button(kPadL1)},
      {SDL_SCANCODE_E, Button(kPadR1)},
      {SDL_SCANCODE_1, Button(kPadL2)},
      {SDL_SCANCODE_3, Button(kPadR2)},
      {SDL_SCANCODE_F, Button(kPadL3)},
      {SDL_SCANCODE_G, Button(kPadR3)},
      {SDL_SCANCODE_RETURN, Button(kPadStart)},
      {SDL_SCANCODE_BACKSPACE, Button(kPadSelect)},
      {SDL_SCANCODE_I, Stick(0, 0, -1)},
      {SDL_SCANCODE_K, Stick(0, 0, 1)},
      {SDL_SCANCODE_J, Stick(0, -1, 0)},
      {SDL_SCANCODE_L, Stick(0, 1, 0)},
      {SDL_SCANCODE_KP_8, Stick(1, 0, -1)},
      {SDL_SCANCODE_KP_2, Stick(1, 0, 1)},
      {SDL_SCANCODE_KP_4, Stick(1, -1, 0)},
      {SDL_SCANCODE_KP_6, Stick(1, 1, 0)},
      {SDL_SCANCODE_R, Crank()},
  };
  // The triggers have no entry here because SDL reports them as axes; HandleEvent ties them to L2
  // and R2 directly, outside the mapping.
  m_buttons = {
      {SDL_CONTROLLER_BUTTON_A, Button(kPadCross)},         {SDL_CONTROLLER_BUTTON_B, Button(kPadCircle)},
      {SDL_CONTROLLER_BUTTON_X, Button(kPadSquare)},        {SDL_CONTROLLER_BUTTON_Y, Button(kPadTriangle)},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Button(kPadL1)}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Button(kPadR1)},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, Button(kPadL3)},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Button(kPadR3)},
      {SDL_CONTROLLER_BUTTON_BACK, Button(kPadSelect)},     {SDL_CONTROLLER_BUTTON_START, Button(kPadStart)},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, Button(kPadUp)},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Button(kPadDown)},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Button(kPadLeft)},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Button(kPadRight)},
  };
}

SdlPadInput::~SdlPadInput() { Detach(); }

// Without SDL's controller support the keyboard still works: port 0 is connected in either case.
// `pads` is kept by pointer and must outlive the attachment.
void SdlPadInput::Attach(Pads& pads) {
  m_pads = &pads;
  QuietStderr quiet;
  // The flag keeps a second Attach from raising SDL's subsystem count again, which Detach lowers
  // just once.
  if (!m_sdlStarted && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    m_sdlStarted = true;
  }
  if (m_sdlStarted) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_IsGameController(i)) {
        OpenController(i);
      }
    }
  }
  pads.Connect(0, 0, PadKind::kAnalog);
  if (m_controllers[1] != nullptr) {
    pads.Connect(1, 0, PadKind::kAnalog);
  } else {
    pads.Disconnect(1, 0);
  }
  pads.SetLiveSource(this);
}

// May be called repeatedly, and the destructor does so: each step checks and then clears its own
// state. The live source goes first so that the pads no longer point here, and the controllers are
// closed before their subsystem quits.
void SdlPadInput::Detach() {
  if (m_pads != nullptr) {
    m_pads->SetLiveSource(nullptr);
    m_pads = nullptr;
  }
  for (SDL_GameController*& gc : m_controllers) {
    if (gc != nullptr) {
      SDL_GameControllerClose(gc);
      gc = nullptr;
    }
  }
  if (m_sdlStarted) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_sdlStarted = false;
  }
}

// Returns -1 for a controller that holds no port, such as a third one; callers drop its events.
int SdlPadInput::PortOfController(SDL_JoystickID id) const {
  for (int port = 0; port < kPadPorts; ++port) {
    SDL_GameController* gc = m_controllers[port];
    if (gc != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) == id) {
      return port;
    }
  }
  return -1;
}

// Takes the lowest free port, so a controller plugged in after the first was removed fills port 0
// again. With both ports taken the device is not opened at all.
void SdlPadInput::OpenController(int deviceIndex) {
  for (int port = 0; port < kPadPorts; ++port) {
    if (m_controllers[port] != nullptr) {
      continue;
    }
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (gc == nullptr) {
      return;
    }
    // The new handle is not stored yet, so a match means an earlier open of the same device. SDL
    // counts opens, so closing this handle leaves the earlier one working.
    if (PortOfController(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc))) >= 0) {
      SDL_GameControllerClose(gc);  // already open (SDL reports attached devices again)
      return;
    }
    m_controllers[port] = gc;
    // Centred by hand, because axis values otherwise change only when a motion event arrives.
    m_ports[port].axes[0][0] = m_ports[port].axes[0][1] = 128;
    m_ports[port].axes[1][0] = m_ports[port].axes[1][1] = 128;
    // Port 0 needs no such step: Attach connected it for the keyboard. During Attach, m_pads is
    // already set, so this runs there too.
    if (port == 1 && m_pads != nullptr) {
      m_pads->Connect(1, 0, PadKind::kAnalog);
    }
    return;
  }
}

void SdlPadInput::CloseController(SDL_JoystickID id) {
  int port = PortOfController(id);
  if (port < 0) {
    return;
  }
  SDL_GameControllerClose(m_controllers[port]);
  m_controllers[port] = nullptr;
  // Resets held buttons and axes, so that nothing held at the moment of unplugging stays in the
  // port's report.
  m_ports[port] = PortInput();
  if (port == 1 && m_pads != nullptr) {
    m_pads->Disconnect(1, 0);
  }
}

// Applies one press or release to the port's record. Button changes are idempotent, but stick
// pushes are counted, so each press must be matched by one release.
void SdlPadInput::Press(int port, const PadBinding& b, bool down) {
  PortInput& in = m_ports[port];
  switch (b.kind) {
    case PadBinding::Kind::kButton:
      in.buttons = static_cast<uint16_t>(down ? (in.buttons | b.button) : (in.buttons & ~b.button));
      // The release leaves this bit alone; OnBlank clears it once a blank has carried it.
      if (down) in.tapped = static_cast<uint16_t>(in.tapped | b.button);
      break;
    case PadBinding::Kind::kStick:
      // Summing lets directions overlap: with left held (-1), pressing right gives 0, and letting
      // go of left then gives 1, full right.
      in.stickPush[b.stick][0] += down ? b.dx : -b.dx;
      in.stickPush[b.stick][1] += down ? b.dy : -b.dy;
      break;
    case PadBinding::Kind::kCrank:
      in.crank = down;
      break;
    case PadBinding::Kind::kNone:
      break;
  }
}

void SdlPadInput::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat must not reach Press, where every repeat would add another push to a stick's
      // sum.
      if (event.key.repeat != 0) {
        return;
      }
      auto it = m_keys.find(event.key.keysym.scancode);
      if (it != m_keys.end()) {
        Press(0, it->second, event.type == SDL_KEYDOWN);
      }
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      int port = PortOfController(event.cbutton.which);
      auto it = m_buttons.find(static_cast<SDL_GameControllerButton>(event.cbutton.button));
      if (port >= 0 && it != m_buttons.end()) {
        Press(port, it->second, event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      int port = PortOfController(event.caxis.which);
      if (port < 0) {
        return;
      }
      PortInput& in = m_ports[port];
      int16_t v = event.caxis.value;
      switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          in.axes[0][0] = AxisByte(v);
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          in.axes[0][1] = AxisByte(v);
          break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
          in.axes[1][0] = AxisByte(v);
          break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
          in.axes[1][1] = AxisByte(v);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          // Runs on every trigger motion, which is harmless for the held state because setting or
          // clearing the same bit twice changes nothing.
          Press(port, Button(kPadL2), v > kTriggerThreshold);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          Press(port, Button(kPadR2), v > kTriggerThreshold);
          break;
        default:
          break;
      }
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, as OpenController expects; in the removal event below it
      // is the instance id.
      OpenController(event.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(event.cdevice.which);
      return;
    default:
      return;
  }
}

void SdlPadInput::BindKey(SDL_Scancode key, const PadBinding& binding) { m_keys[key] = binding; }

void SdlPadInput::BindButton(SDL_GameControllerButton button, const PadBinding& binding) {
  m_buttons[button] = binding;
}

// Also lets go of everything held, since a later release would find no binding and the button
// would stay down. Controller axes are kept, as they do not go through the bindings.
void SdlPadInput::ClearBindings() {
  m_keys.clear();
  m_buttons.clear();
  for (PortInput& in : m_ports) {
    in.buttons = 0;
    in.tapped = 0;
    in.crank = false;
    // The 2 x 2 pushes are cleared as four consecutive ints.
    std::fill(&in.stickPush[0][0], &in.stickPush[0][0] + 4, 0);
  }
}

bool SdlPadInput::LoadMapping(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error != nullptr) {
      *error = Cat({path, ": cannot open the pad mapping"});
    }
    return false;
  }
  std::ostringstream text;
  text << f.rdbuf();
  return LoadMappingText(text.str(), path, error);
}

// Parses into copies of the current maps, so an error on any line leaves the live mapping as it
// was. Without a "clear" line the text adds to the present bindings, and a later line for the same
// key wins.
bool SdlPadInput::LoadMappingText(std::string_view text, std::string_view name, std::string* error) {
  std::map<SDL_Scancode, PadBinding> keys = m_keys;
  std::map<SDL_GameControllerButton, PadBinding> buttons = m_buttons;
  auto fail = [&](int line, const std::string& what) {
    if (error != nullptr) {
      *error = Cat({name, ":", std::to_string(line), ": ", what});
    }
    return false;
  };
  int line = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view l = text.substr(pos, end - pos);
    // Steps over the newline; after a last line without one, this passes text.size() and ends the
    // loop.
    pos = end + 1;
    ++line;
    std::size_t hash = l.find('#');
    if (hash != std::string_view::npos) {
      l = l.substr(0, hash);
    }
    std::vector<std::string_view> tok = Tokens(l);
    if (tok.empty()) {
      continue;
    }
    if (tok[0] == "clear" && tok.size() == 1) {
      keys.clear();
      buttons.clear();
      continue;
    }
    // Three words are the minimum, but there may be more: "key Left Shift cross" has four, where
    // the last is the target and "Left Shift" the name.
    if ((tok[0] != "key" && tok[0] != "button") || tok.size() < 3) {
      return fail(line, "expected 'key <key name> <target>', 'button <button name> <target>' or 'clear'");
    }
    PadBinding binding;
    if (!PadBindingFromName(tok.back(), &binding)) {
      return fail(line, Cat({"unknown target '", tok.back(), "'"}));
    }
    // The name is everything between: SDL key names may hold spaces.
    std::string what;
    for (std::size_t i = 1; i + 1 < tok.size(); ++i) {
      if (i > 1) {
        what += ' ';
      }
      what.append(tok[i].data(), tok[i].size());
    }
    if (tok[0] == "key") {
      SDL_Scancode key = SDL_GetScancodeFromName(what.c_str());
      if (key == SDL_SCANCODE_UNKNOWN) {
        return fail(line, Cat({"unknown key '", what, "'"}));
      }
      keys[key] = binding;
    } else {
      SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(what.c_str());
      if (b == SDL_CONTROLLER_BUTTON_INVALID) {
        return fail(line, Cat({"unknown controller button '", what, "'"}));
      }
      buttons[b] = binding;
    }
  }
  // Must come before the new maps are moved in, because it empties both maps as well as the held
  // state.
  ClearBindings();
  m_keys = std::move(keys);
  m_buttons = std::move(buttons);
  return true;
}

// Merges keyboard and controller for one port; a port out of range yields a default PadInputs.
// Each stick axis is decided alone, so the keyboard can steer one axis while the controller moves
// the other.
PadInputs SdlPadInput::Current(int port) const {
  PadInputs out;
  if (port < 0 || port >= kPadPorts) {
    return out;
  }
  const PortInput& in = m_ports[port];
  out.buttons = in.buttons;
  uint8_t* sticks[2][2] = {{&out.lh, &out.lv}, {&out.rh, &out.rv}};
  for (int s = 0; s < 2; ++s) {
    for (int a = 0; a < 2; ++a) {
      uint8_t key = PushByte(in.stickPush[s][a]);
      uint8_t pad = in.axes[s][a];
      int deflection = static_cast<int>(pad) - 128;
      // A controller byte of 136 is 8 off centre and still leaves the axis to the keyboard; 137
      // takes it over.
      bool padMoved = deflection > kAxisDeadZone || deflection < -kAxisDeadZone;
      *sticks[s][a] = padMoved ? pad : key;
    }
  }
  // Comes last, so cranking overrides the right stick from both devices. The mask wraps the
  // growing step count onto the eight directions.
  if (in.crank) {
    const uint8_t* p = kCrankPath[m_crankStep[port] & 7];
    out.rh = p[0];
    out.rv = p[1];
  }
  return out;
}

// Called once per blank, possibly for several past blanks in a row. If the clock stands at 7 and
// blanks 5, 6 and 7 are delivered, 5 and 6 report held buttons and 7 adds the taps.
void SdlPadInput::OnBlank(uint64_t blank, Pads& pads) {
  for (int port = 0; port < kPadPorts; ++port) {
    // Steps on even blanks only, so each direction lasts two blanks and a full circle takes
    // sixteen.
    if (m_ports[port].crank && (blank & 1) == 0) {
      ++m_crankStep[port];
    }
    // The pads catch up on the blanks nobody read at once; the taps of
    // this pass belong to the blank that is read now, the last of them.
    const bool now = blank == Clock::Blanks();
    if (pads.IsConnected(port, 0)) {
      PadInputs in = Current(port);
      if (now) in.buttons = static_cast<uint16_t>(in.buttons | m_ports[port].tapped);
      pads.SetInputs(port, 0, in);
    }
    // The blank has taken this pass's taps; the next one sees the buttons
    // as they are held.
    if (now) m_ports[port].tapped = 0;
  }
}

void SdlPadInput::OnMotors(int port, int slot, uint8_t small, uint8_t big) {
  if (slot != 0 || port < 0 || port >= kPadPorts || m_controllers[port] == nullptr) {
    return;
  }
  // Multiplying by 257 spreads a byte over SDL's 16-bit range: 255 becomes 65535. The small motor
  // is just on or off. The rumble ends after 250 ms unless another call renews it.
  SDL_GameControllerRumble(m_controllers[port], static_cast<uint16_t>(big * 257), small != 0 ? 0xFFFF : 0, 250);
}

}  // namespace platform
