// The pad-script parser: a tokeniser splits each line into words, the line
// parser reads the blank, the port and slot, and hands the command to its
// parser from the table of commands at the end of the class.
#include "platform/pads/padscript.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "platform/printable.h"

namespace platform {
namespace {

struct Names {
  const char* name;
  uint16_t bit;
};

// Script spellings of the buttons, matched exactly and in lower case. No entry has bit 0, which is
// what lets PadButtonFromName return 0 for an unknown name.
constexpr Names kButtonNames[] = {
    {"l2", kPadL2},
    {"r2", kPadR2},
    {"l1", kPadL1},
    {"r1", kPadR1},
    {"triangle", kPadTriangle},
    {"circle", kPadCircle},
    {"cross", kPadCross},
    {"square", kPadSquare},
    {"select", kPadSelect},
    {"l3", kPadL3},
    {"r3", kPadR3},
    {"start", kPadStart},
    {"up", kPadUp},
    {"right", kPadRight},
    {"down", kPadDown},
    {"left", kPadLeft},
};

// Joins message parts (one allocation, no chain of temporaries).
std::string Cat(std::initializer_list<std::string_view> parts) {
  // The parts are views, so temporaries such as std::to_string(line) may be passed: they live
  // until the full expression containing the call ends, and the text has been copied into s by
  // then.
  std::string s;
  for (std::string_view p : parts) {
    s.append(p.data(), p.size());
  }
  return s;
}

// A carriage return counts as a space, so lines ending in CR LF parse like those ending in LF. The
// line feed is absent because Run has already split on it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// What the script has said so far of one port and slot.
struct Target {
  bool connected = false;
  PadKind kind = PadKind::kAnalog;
};

// Parses one script from top to bottom. The last blank, the 'play' flag, the multitap switches and
// the connected devices carry over from line to line, so each line is checked against what the
// lines before it set up. A Parser therefore serves a single Run. It keeps a view of the name,
// whose text must outlive it.
class Parser {
 public:
  Parser(std::string_view name, std::string* error) : m_name(name), m_error(error) {}

  // Stops at the first bad line, so the error names that one. Events of the lines before it are
  // already in *out by then; ParsePadScript parses into a local script for this reason. Empty text
  // succeeds with no events.
  bool Run(std::string_view text, PadScript* out) {
    int line = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) {
        end = text.size();
      }
      // Empty and comment lines count too, so the number matches what an editor shows.
      ++line;
      if (!Line(text.substr(pos, end - pos), line, out)) {
        return false;
      }
      // Steps over the line feed. When the last line has none, end is text.size() and pos lands
      // one past it, which ends the loop.
      pos = end + 1;
    }
    return true;
  }

 private:
  // Returns false in every case, so a caller can report and give up in one statement. A null
  // m_error drops the message but the parse still fails.
  bool Fail(int line, const std::string& what) {
    if (m_error != nullptr) {
      *m_error = Cat({m_name, ":", std::to_string(line), ": ", what});
    }
    return false;
  }

  static std::string Quote(std::string_view s) {
    // Keep messages printable whatever the file holds.
    std::string q = "'" + Printable(s.substr(0, 40));
    // Text of more than 40 characters is cut, and the dots show that it was.
    if (s.size() > 40) {
      q += "...";
    }
    q += "'";
    return q;
  }

  // Whether `s` is one or more decimal digits and nothing else.
  static bool Digits(std::string_view s) {
    // The empty check is needed because std::all_of is true for an empty range.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  // A decimal number without sign, at most `max`.
  static bool Number(std::string_view s, uint64_t max, uint64_t* out) {
    if (s.empty() || s.size() > 20) {
      return false;
    }
    uint64_t v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') {
        return false;
      }
      uint64_t d = static_cast<uint64_t>(c - '0');
      // Tests v * 10 + d <= max without computing it, so nothing can overflow. With max 255, "256"
      // reaches v = 25, d = 6, and (255 - 6) / 10 = 24 is below 25, so it is refused; "255" gives
      // 25 and passes. The d > max test comes first because max - d would wrap around for a small
      // max, such as 1 for the ports.
      if (d > max || v > (max - d) / 10) {
        return false;
      }
      v = v * 10 + d;
    }
    *out = v;
    return true;
  }

  // Checks for digits before the range, so "abc" and "300" get different messages: once Digits has
  // passed, a failure of Number means out of range. max must not exceed 255, as the result is
  // narrowed to a byte.
  bool Value(std::string_view s, int line, const char* what, unsigned max, uint8_t* out) {
    if (!Digits(s)) {
      return Fail(line, Cat({std::string(what), " must be a number, not ", Quote(s)}));
    }
    uint64_t v = 0;
    if (!Number(s, max, &v)) {
      return Fail(line, Cat({std::string(what), " ", Quote(s), " is out of range 0..", std::to_string(max)}));
    }
    *out = static_cast<uint8_t>(v);
    return true;
  }

  // Names may be joined with '+', given as separate words, or both: "cross+circle" and "cross
  // circle" both give 0x0040 | 0x0020 = 0x0060. A repeated name changes nothing. *out is written
  // only when all the names are known.
  bool ButtonList(const std::vector<std::string_view>& args, int line, uint16_t* out) {
    uint16_t bits = 0;
    for (std::string_view arg : args) {
      std::size_t pos = 0;
      // The <= lets a trailing '+' be noticed. In "cross+" pos becomes 6, equal to the size, and
      // one more pass finds an empty name. After a plain "cross" pos is also 6, but the size is 5,
      // so the loop ends.
      while (pos <= arg.size()) {
        std::size_t end = arg.find('+', pos);
        if (end == std::string_view::npos) {
          end = arg.size();
        }
        std::string_view name = arg.substr(pos, end - pos);
        if (name.empty()) {
          // "cross++circle", "+cross", "cross+": the fault is the '+', not a
          // button of no name.
          return Fail(line, Cat({"a button name is missing around a '+' in ", Quote(arg)}));
        }
        uint16_t bit = PadButtonFromName(name);
        if (bit == 0) {
          return Fail(line, Cat({"unknown button ", Quote(name)}));
        }
        bits = static_cast<uint16_t>(bits | bit);
        pos = end + 1;
      }
    }
    *out = bits;
    return true;
  }

  bool Args(const std::vector<std::string_view>& args, std::size_t n, int line, std::string_view command) {
    if (args.size() != n) {
      return Fail(line, Cat({"'", std::string(command), "' takes ", std::to_string(n), " argument", (n == 1 ? "" : "s"),
                             ", not ", std::to_string(args.size())}));
    }
    return true;
  }

  // Looks at what the script has connected up to this line, not at a running device, so a command
  // for an empty slot is refused while parsing.
  bool NeedPad(const Target& t, const PadEvent& e, int line, std::string_view command) {
    if (!t.connected) {
      return Fail(line, Cat({"'", std::string(command), "': nothing is connected to port ", std::to_string(e.port),
                             " slot ", std::to_string(e.slot)}));
    }
    return true;
  }

  // Reads the argument of the fail commands. 'always' becomes -1, the value for which
  // Pads::FailModeRequests and FailAlignRequests fail all requests; a written "-1" is refused,
  // since Number takes no sign.
  bool Count(const std::vector<std::string_view>& args, int line, std::string_view command, int* out) {
    if (!Args(args, 1, line, command)) {
      return false;
    }
    if (args[0] == "always") {
      *out = -1;
      return true;
    }
    uint64_t v = 0;
    if (!Number(args[0], kPadScriptMaxFailCount, &v)) {
      return Fail(line, Cat({"'", std::string(command), "' takes a count 0..", std::to_string(kPadScriptMaxFailCount),
                             " or 'always', not ", Quote(args[0])}));
    }
    *out = static_cast<int>(v);
    return true;
  }

  // Appends at most one event to *out, and only after the whole line has passed its checks.
  // Comment and blank lines succeed without touching the parser's state.
  bool Line(std::string_view text, int line, PadScript* out) {
    // A '#' starts a comment wherever it stands, even in the middle of a word.
    std::size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
      text = text.substr(0, hash);
    }
    std::vector<std::string_view> tok;
    std::size_t pos = 0;
    while (pos < text.size()) {
      while (pos < text.size() && IsSpace(text[pos])) {
        ++pos;
      }
      std::size_t start = pos;
      while (pos < text.size() && !IsSpace(text[pos])) {
        ++pos;
      }
      if (pos > start) {
        tok.push_back(text.substr(start, pos - start));
      }
    }
    if (tok.empty()) {
      return true;
    }
    if (tok[0] == "play") {
      // A multitap line counts as an event here too, so 'play' must come before it as well.
      if (m_played || !out->events.empty()) {
        return Fail(line, "'play' comes once, before the first event");
      }
      if (tok.size() != 2 || (tok[1] != "tour" && tok[1] != "person")) {
        return Fail(line, "expected 'play tour' or 'play person'");
      }
      m_played = true;
      out->play = tok[1] == "person" ? PadPlay::kPerson : PadPlay::kTour;
      return true;
    }
    if (tok.size() < 3) {
      return Fail(line, "expected '<blank> <port>[:<slot>] <command> ...'");
    }

    PadEvent e;
    e.line = line;
    // The blank.
    std::string_view b = tok[0];
    uint64_t blank = 0;
    // Tokens are never empty, so b[0] exists. "+N" counts from the previous event's blank, or from
    // 0 for the first event: after an event at 100, "+20" means 120.
    if (b[0] == '+') {
      uint64_t delta = 0;
      if (!Digits(b.substr(1))) {
        return Fail(line, Cat({"bad blank ", Quote(b), ": +N takes N as digits only"}));
      }
      // m_last never exceeds kPadScriptMaxBlank, so the subtraction cannot wrap, and the sum below
      // stays within the limit.
      if (!Number(b.substr(1), kPadScriptMaxBlank, &delta) || delta > kPadScriptMaxBlank - m_last) {
        return Fail(line,
                    Cat({"bad blank ", Quote(b), ": +N with the result at most ", std::to_string(kPadScriptMaxBlank)}));
      }
      blank = m_last + delta;
    } else if (!Number(b, kPadScriptMaxBlank, &blank)) {
      return Fail(line, Cat({"bad blank ", Quote(b), ": a number 0..", std::to_string(kPadScriptMaxBlank), " or +N"}));
    } else if (blank < m_last) {
      return Fail(line, Cat({"blank ", std::to_string(blank), " is before the previous event's blank ",
                             std::to_string(m_last)}));
    }
    e.blank = blank;

    // The port and slot.
    std::string_view t = tok[1];
    std::size_t colon = t.find(':');
    uint64_t port = 0;
    uint64_t slot = 0;
    // Must be tested before the slot is read: without a colon, colon + 1 wraps to 0 and the port
    // text would be taken as the slot. An empty side, as in ":1" or "0:", fails in Number.
    bool hasSlot = colon != std::string_view::npos;
    if (!Number(t.substr(0, colon), kPadPorts - 1, &port) ||
        (hasSlot && !Number(t.substr(colon + 1), kPadSlots - 1, &slot))) {
      return Fail(line, Cat({"bad port ", Quote(t), ": 0 or 1, optionally :0 to :3 for a multitap slot"}));
    }
    e.port = static_cast<uint8_t>(port);
    e.slot = static_cast<uint8_t>(slot);

    std::string_view cmd = tok[2];
    std::vector<std::string_view> args(tok.begin() + 3, tok.end());
    // A reference, so that what Connect and Disconnect change is seen by later lines. The indices
    // are in range because Number has limited both.
    Target& target = m_targets[e.port][e.slot];

    if (cmd == "multitap") {
      // Even an explicit ":0" is refused, because the switch belongs to the whole port.
      if (hasSlot) {
        return Fail(line, "'multitap' applies to a port, not a slot");
      }
      if (!Args(args, 1, line, cmd)) {
        return false;
      }
      if (args[0] != "on" && args[0] != "off") {
        return Fail(line, Cat({"'multitap' takes on or off, not ", Quote(args[0])}));
      }
      e.command = PadCommand::kMultitap;
      e.flag = args[0] == "on";
      m_multitap[e.port] = e.flag;
    } else if (e.slot > 0 && !m_multitap[e.port]) {
      return Fail(line, Cat({"slot ", std::to_string(e.slot), " needs the multitap on port ", std::to_string(e.port),
                             " ('", std::to_string(e.port), " multitap on' first)"}));
    } else {
      const CommandParser* parser = FindCommand(cmd);
      if (parser == nullptr) {
        return Fail(line, Cat({"unknown command ", Quote(cmd)}));
      }
      if (!(this->*parser->parse)(cmd, args, line, target, e)) {
        return false;
      }
    }

    // Absolute blanks below m_last are refused and +N only adds, so the events are stored in
    // non-decreasing blank order. Several may share a blank and keep their order in the script.
    m_last = blank;
    out->events.push_back(e);
    return true;
  }

  // ---- one parser per command: each checks its arguments against what the
  // script has connected and fills the event, or fails naming the line.
 public:
  using Args_ = std::vector<std::string_view>;

  // Records the device in target, which is what NeedPad and the kind checks of the later commands
  // rely on. A slot in use must be disconnected first, even to connect the same kind again.
  bool Connect(std::string_view /*cmd*/, const Args_& args, int line, Target& target, PadEvent& e) {
    if (args.empty() || args.size() > 2) {
      return Fail(line, "'connect' takes a device (digital, analog, reel1, reel2) and optionally a mode");
    }
    if (args[0] == "digital") {
      e.kind = PadKind::kDigital;
    } else if (args[0] == "analog") {
      e.kind = PadKind::kAnalog;
    } else if (args[0] == "reel1") {
      e.kind = PadKind::kReel1;
    } else if (args[0] == "reel2") {
      e.kind = PadKind::kReel2;
    } else {
      return Fail(line, Cat({"unknown device ", Quote(args[0]), " (digital, analog, reel1, reel2)"}));
    }
    if (args.size() == 2) {
      // The other kinds refuse a mode word even when it names the mode they have, as in "connect
      // digital digital".
      if (e.kind != PadKind::kAnalog || (args[1] != "analog" && args[1] != "digital")) {
        return Fail(line, "only an analog pad starts in a chosen mode (analog or digital)");
      }
      e.flag = args[1] == "analog";
    }
    if (target.connected) {
      return Fail(line, Cat({"port ", std::to_string(e.port), " slot ", std::to_string(e.slot),
                             " is already connected ('disconnect' first)"}));
    }
    e.command = PadCommand::kConnect;
    target.connected = true;
    target.kind = e.kind;
    return true;
  }

  bool Disconnect(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!Args(args, 0, line, cmd) || !NeedPad(target, e, line, cmd)) {
      return false;
    }
    e.command = PadCommand::kDisconnect;
    // The kind may stay as it was: the other commands check connected before they look at it, and
    // Connect overwrites it.
    target.connected = false;
    return true;
  }

  // Serves 'buttons', 'hold' and 'release', told apart by cmd.
  bool Buttons(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!NeedPad(target, e, line, cmd)) {
      return false;
    }
    if (args.empty()) {
      return Fail(line, Cat({"'", std::string(cmd), "' needs button names"}));
    }
    e.command = cmd == "buttons" ? PadCommand::kButtons : cmd == "hold" ? PadCommand::kHold : PadCommand::kRelease;
    // "buttons none" and "release all" both become a kButtons event with no bits. The two words
    // work only alone and with their own command; elsewhere, as in "hold none", ButtonList reports
    // an unknown button.
    if (args.size() == 1 && ((cmd == "buttons" && args[0] == "none") || (cmd == "release" && args[0] == "all"))) {
      e.command = PadCommand::kButtons;
      e.buttons = 0;
    } else if (!ButtonList(args, line, &e.buttons)) {
      return false;
    }
    return true;
  }

  // Serves 'lstick' and 'rstick' and accepts any connected kind. The two values are stored in the
  // order written.
  bool Stick(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!NeedPad(target, e, line, cmd) || !Args(args, 2, line, cmd) ||
        !Value(args[0], line, "stick value", 255, &e.value[0]) ||
        !Value(args[1], line, "stick value", 255, &e.value[1])) {
      return false;
    }
    e.command = cmd == "lstick" ? PadCommand::kLeftStick : PadCommand::kRightStick;
    return true;
  }

  bool Accel(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!NeedPad(target, e, line, cmd)) {
      return false;
    }
    e.command = PadCommand::kAccel;
    // The event carries the kind because the number and range of its values depend on it.
    e.kind = target.kind;
    if (target.kind == PadKind::kReel1) {
      if (args.size() != 3) {
        return Fail(line, "'accel' on a reel1 takes three values <x> <y> <z> (0..255)");
      }
      if (!Value(args[0], line, "acceleration", 255, &e.value[0]) ||
          !Value(args[1], line, "acceleration", 255, &e.value[1]) ||
          !Value(args[2], line, "acceleration", 255, &e.value[2])) {
        return false;
      }
    } else if (target.kind == PadKind::kReel2) {
      if (args.size() != 2) {
        return Fail(line, "'accel' on a reel2 takes two values <y> <z> (0..15)");
      }
      // A reel2 has no X value, so its two go to indices 1 and 2, where a reel1 keeps Y and Z:
      // "accel 3 9" sets value[1] = 3 and value[2] = 9. The limit of 15 is that of a 4-bit field.
      if (!Value(args[0], line, "acceleration", 15, &e.value[1]) ||
          !Value(args[1], line, "acceleration", 15, &e.value[2])) {
        return false;
      }
    } else {
      return Fail(line, "'accel' needs a reel1 or reel2 connected");
    }
    return true;
  }

  bool Tilt(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!NeedPad(target, e, line, cmd)) {
      return false;
    }
    if (target.kind != PadKind::kReel2) {
      return Fail(line, "'tilt' needs a reel2 connected");
    }
    // 31 is the largest value of the reel2's 5-bit tilt fields.
    if (!Args(args, 2, line, cmd) || !Value(args[0], line, "tilt", 31, &e.value[0]) ||
        !Value(args[1], line, "tilt", 31, &e.value[1])) {
      return false;
    }
    e.command = PadCommand::kTilt;
    return true;
  }

  bool Reel(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!NeedPad(target, e, line, cmd)) {
      return false;
    }
    if (target.kind != PadKind::kReel1 && target.kind != PadKind::kReel2) {
      return Fail(line, "'reel' needs a reel1 or reel2 connected");
    }
    e.kind = target.kind;
    if (!Args(args, 1, line, cmd) ||
        !Value(args[0], line, "reel value", target.kind == PadKind::kReel1 ? 255 : 15, &e.value[0])) {
      return false;
    }
    e.command = PadCommand::kReel;
    return true;
  }

  bool Mode(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!NeedPad(target, e, line, cmd) || !Args(args, 1, line, cmd)) {
      return false;
    }
    if (target.kind != PadKind::kAnalog) {
      return Fail(line, "'mode' needs an analog pad connected");
    }
    if (args[0] != "analog" && args[0] != "digital") {
      return Fail(line, Cat({"'mode' takes analog or digital, not ", Quote(args[0])}));
    }
    e.command = PadCommand::kMode;
    e.flag = args[0] == "analog";
    return true;
  }

  // Serves 'fail-mode' and 'fail-align'. The pad's kind is not checked, only that one is
  // connected.
  bool FailCount(std::string_view cmd, const Args_& args, int line, Target& target, PadEvent& e) {
    if (!NeedPad(target, e, line, cmd) || !Count(args, line, cmd, &e.count)) {
      return false;
    }
    e.command = cmd == "fail-mode" ? PadCommand::kFailMode : PadCommand::kFailAlign;
    return true;
  }

  using Parse = bool (Parser::*)(std::string_view, const Args_&, int, Target&, PadEvent&);
  // Public, like the command parsers, because the kCommands table outside the class names the type
  // and takes the methods' addresses.
  struct CommandParser {
    std::string_view name;
    Parse parse;
  };

 private:
  static const CommandParser* FindCommand(std::string_view name);

  std::string_view m_name;
  std::string* m_error;
  uint64_t m_last = 0;
  bool m_played = false;  // a 'play' line was read
  std::array<std::array<Target, kPadSlots>, kPadPorts> m_targets{};
  // Starts off for both ports, so slots 1 to 3 are refused until the script turns the port's
  // multitap on.
  std::array<bool, kPadPorts> m_multitap{};
};

// The commands ("multitap" is checked before the slot and is not here).
constexpr Parser::CommandParser kCommands[] = {
    {"connect", &Parser::Connect},     {"disconnect", &Parser::Disconnect}, {"buttons", &Parser::Buttons},
    {"hold", &Parser::Buttons},        {"release", &Parser::Buttons},       {"lstick", &Parser::Stick},
    {"rstick", &Parser::Stick},        {"accel", &Parser::Accel},           {"tilt", &Parser::Tilt},
    {"reel", &Parser::Reel},           {"mode", &Parser::Mode},             {"fail-mode", &Parser::FailCount},
    {"fail-align", &Parser::FailCount},
};

// Defined after the table, which in turn needs the complete class. Null tells Line that the
// command is unknown.
const Parser::CommandParser* Parser::FindCommand(std::string_view name) {
  for (const CommandParser& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

uint16_t PadButtonFromName(std::string_view name) {
  for (const Names& n : kButtonNames) {
    if (name == n.name) {
      return n.bit;
    }
  }
  return 0;
}

// *out must not be null; error may be. On failure *out does not keep its earlier content: it is
// left without events and with kTour. On success it is replaced as a whole and *error is not
// touched.
bool ParsePadScript(std::string_view text, std::string_view name, PadScript* out, std::string* error) {
  PadScript script;
  Parser parser(name, error);
  if (!parser.Run(text, &script)) {
    out->events.clear();
    out->play = PadPlay::kTour;
    return false;
  }
  *out = std::move(script);
  return true;
}

}  // namespace platform
