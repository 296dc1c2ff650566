// The terminal's bytes as the PC's key codes and mouse reports.
#include "host/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include "host/terminal/keyboard_layouts.h"

namespace host {
// Names an event in a failure message.
std::ostream& operator<<(std::ostream& os, const InputEvent& e) {
  // The casts make the fields print as numbers: a scoped enum has no stream output of its own, and
  // a byte-sized code would print as a raw character, Esc among them. The operator stands in
  // namespace host so that the test library finds it by the argument's type.
  return os << "{kind " << int(e.kind) << " code " << int(e.code) << " action " << int(e.action) << " button "
            << e.button << " at " << e.column << "," << e.row << "}";
}
}  // namespace host

namespace {

using host::InputDecoder;
using host::InputEvent;
using Action = InputEvent::MouseAction;

// The expected event of a key that has a character, given as its code page 437 byte: 13 for Enter,
// 132 for a umlaut.
InputEvent ch(uint8_t c) { return InputEvent::character(c); }
// The expected event of a key without a character, given as its PC scan code: 72 for Up, 59 for
// F1, 16 for Alt-Q.
InputEvent ext(uint8_t scan) { return InputEvent::extended(scan); }

// Decodes bytes that arrived at once, then again after the Esc wait.
std::vector<InputEvent> decode(std::string_view bytes) {
  // 25 is the Esc wait in milliseconds. The times passed to feed and take are plain numbers on the
  // same scale, so no test depends on a real clock.
  InputDecoder decoder(25);
  decoder.feed(bytes, 1000);
  std::vector<InputEvent> events = decoder.take(1000);
  // 30 ms after the bytes came, past the wait of 25, an Esc that was held back comes out as a key.
  // The two takes are joined, so this helper cannot tell which of them gave an event; tests that
  // care about the moment drive a decoder themselves.
  for (const InputEvent& e : decoder.take(1030)) events.push_back(e);
  return events;
}

// One row of a table: the name goes into the failure message, and the expected events must match
// in number and order. A literal converted to the string ends at its first zero byte, so a row
// that needs one has to build its bytes another way.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> expected;
};

TEST(TerminalInput, KeysBecomeConsoleCodes) {
  // In "CSI number;modifier" forms the modifier is 1 plus Shift 1, Alt 2 and Ctrl 4. "17;4~" is F6
  // with 4 - 1 = 3, Shift and Alt, and gives Alt's code 109, not Shift's 89. In a new row, mind
  // that a hex escape swallows the hex digits after it: Esc and b cannot be written as one literal
  // "\x1bb", but must be split in two.
  const std::vector<Case> cases = {
      {"letters", "aZ", {ch('a'), ch('Z')}},
      {"enter cr", "\r", {ch(13)}},
      {"enter lf", "\n", {ch(13)}},
      {"backspace del", "\x7f", {ch(8)}},
      {"backspace ctrl-h", "\x08", {ch(8)}},
      {"tab", "\t", {ch(9)}},
      {"ctrl-c is a key", "\x03", {ch(3)}},
      {"ctrl-n", "\x0e", {ch(14)}},
      {"the block keys are keys",
       "\x02\x05\x15\x0b\x18\x16\x0f\x14\x07\x12\x06\x17",
       {ch(2), ch(5), ch(21), ch(11), ch(24), ch(22), ch(15), ch(20), ch(7), ch(18), ch(6), ch(23)}},
      {"lone esc", "\x1b", {ch(27)}},
      {"esc esc", "\x1b\x1b", {ch(27), ch(27)}},
      {"alt-q esc prefix", "\x1bq", {ext(16)}},
      {"alt-Q upper", "\x1bQ", {ext(16)}},
      {"alt-w", "\x1bw", {ext(17)}},
      {"alt-o alone", "\x1bO", {ext(24)}},
      {"alt-p", "\x1bp", {ext(25)}},
      {"alt-m", "\x1bm", {ext(50)}},
      {"alt-q meta bit", "\xf1", {ext(16)}},
      {"alt-A meta bit", "\xc1", {ext(30)}},
      {"utf-8 a umlaut", "\xc3\xa4", {ch(132)}},
      {"utf-8 without glyph", "\xe2\x82\xac", {}},
      {"esc then space", "\x1b ", {ch(27), ch(' ')}},
      // Sequences of the three terminal types (terminfo and what tmux sends).
      {"up normal", "\x1b[A", {ext(72)}},
      {"up application", "\x1bOA", {ext(72)}},
      {"down", "\x1bOB", {ext(80)}},
      {"right", "\x1b[C", {ext(77)}},
      {"left", "\x1bOD", {ext(75)}},
      {"home tmux screen", "\x1b[1~", {ext(71)}},
      {"home xterm", "\x1bOH", {ext(71)}},
      {"home xterm normal", "\x1b[H", {ext(71)}},
      {"home rxvt", "\x1b[7~", {ext(71)}},
      {"end tmux screen", "\x1b[4~", {ext(79)}},
      {"end xterm", "\x1bOF", {ext(79)}},
      {"end xterm normal", "\x1b[F", {ext(79)}},
      {"page up", "\x1b[5~", {ext(73)}},
      {"page down", "\x1b[6~", {ext(81)}},
      {"insert", "\x1b[2~", {ext(82)}},
      {"delete", "\x1b[3~", {ext(83)}},
      {"f1", "\x1bOP", {ext(59)}},
      {"f4", "\x1bOS", {ext(62)}},
      {"f5", "\x1b[15~", {ext(63)}},
      {"f6", "\x1b[17~", {ext(64)}},
      {"f9", "\x1b[20~", {ext(67)}},
      {"f10", "\x1b[21~", {ext(68)}},
      {"f1 console", "\x1b[[A", {ext(59)}},
      {"shift-f1", "\x1b[1;2P", {ext(84)}},
      {"shift-f3", "\x1b[1;2R", {ext(86)}},
      {"shift-f4", "\x1b[1;2S", {ext(87)}},
      {"shift-f1 old xterm", "\x1bO2P", {ext(84)}},
      {"shift-f5", "\x1b[15;2~", {ext(88)}},
      {"shift-f6", "\x1b[17;2~", {ext(89)}},
      {"shift-f3 console", "\x1b[25~", {ext(86)}},
      {"shift-f1 rxvt and console", "\x1b[23~", {ext(84)}},
      {"shift-f2 rxvt and console", "\x1b[24~", {ext(85)}},
      {"alt-f1", "\x1b[1;3P", {ext(104)}},
      {"ctrl-f5", "\x1b[15;5~", {ext(98)}},
      {"alt-shift-f6 takes alt", "\x1b[17;4~", {ext(109)}},
      {"f11 with shift", "\x1b[23;2~", {ext(135)}},
      {"alt-f12", "\x1b[24;3~", {ext(140)}},
      // Keys as character code and modifier: CSI-u and modifyOtherKeys.
      {"alt-b csi-u", "\x1b[98;3u", {ext(48)}},
      {"alt-shift-b csi-u", "\x1b[66;4u", {ext(48)}},
      {"alt-p modify-other-keys", "\x1b[27;3;112~", {ext(25)}},
      {"alt-1 modify-other-keys", "\x1b[27;3;49~", {ext(120)}},
      {"alt-backspace csi-u", "\x1b[127;3u", {ext(14)}},
      {"ctrl-c csi-u", "\x1b[99;5u", {ch(3)}},
      {"ctrl-n modify-other-keys", "\x1b[27;5;110~", {ch(14)}},
      {"enter csi-u", "\x1b[13u", {ch(13)}},
      {"esc csi-u", "\x1b[27u", {ch(27)}},
      {"shift-tab modify-other-keys", "\x1b[27;2;9~", {ext(15)}},
      {"a umlaut csi-u", "\x1b[228u", {ch(132)}},
      {"alt with no pc key", "\x1b[44;3u", {}},
      {"focus out", "\x1b[O", {InputEvent::focus_out()}},
      {"shift-tab", "\x1b[Z", {ext(15)}},
      {"focus report ignored", "\x1b[I", {}},
      {"keys in a row", "\x1b[A\x1bqx\x1b[6~", {ext(72), ext(16), ch('x'), ext(81)}},
  };
  // Whole lists are compared, so a row that expects nothing also fails if part of its sequence
  // leaks out as typed characters.
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

// Sequences whose end the decoder must see at once, without the Esc wait:
// rxvt's Shift forms ending in '$', and ESC O with another sequence right
// after it (Alt-O while the mouse moves).
TEST(TerminalInput, SequencesEndWithoutWaiting) {
  // ESC O may be Alt-O or the start of a longer key, and a digit after it may still lead to the
  // old xterm form "ESC O 2 P". In "ESC O 2 ESC [ A" the second Esc rules that out, so the held
  // bytes become Alt-O and '2' before Up is read.
  const std::vector<Case> cases = {
      {"shift-home rxvt", "\x1b[7$", {ext(71)}},
      {"shift-end rxvt", "\x1b[8$", {ext(79)}},
      {"shift-insert rxvt", "\x1b[2$", {ext(82)}},
      {"shift-delete rxvt", "\x1b[3$", {ext(83)}},
      {"shift-f11 rxvt", "\x1b[23$", {ext(135)}},
      {"key right after shift-home", "\x1b[7$x", {ext(71), ch('x')}},
      {"alt-o then up", "\x1bO\x1b[A", {ext(24), ext(72)}},
      {"alt-o then mouse motion", "\x1bO\x1b[<35;4;2M", {ext(24), InputEvent::mouse(Action::Motion, 3, 4, 2)}},
      {"alt-o then enter", "\x1bO\r", {ext(24), ch(13)}},
      {"alt-o, digit, then up", "\x1bO2\x1b[A", {ext(24), ch('2'), ext(72)}},
      {"alt-o then a umlaut", "\x1bO\xc3\xa4", {ext(24), ch(132)}},
      {"up application still", "\x1bOA", {ext(72)}},
      {"shift-f1 old xterm still", "\x1bO2P", {ext(84)}},
  };
  for (const Case& c : cases) {
    // A new decoder for each row, so that bytes left over from one row cannot change the next.
    InputDecoder decoder(25);
    decoder.feed(c.bytes, 1000);
    // Taken at the very time of the feed: the events must be complete with no wait at all.
    EXPECT_EQ(decoder.take(1000), c.expected) << c.name;
    // Nothing may follow once the wait is over, or some byte was still held back and would arrive
    // as a late extra key.
    EXPECT_TRUE(decoder.take(1030).empty()) << c.name;
  }
}

// Checks the letter table twice: directly, and through the decoder with an Esc prefix.
TEST(TerminalInput, AltLettersCoverTheLetterRows) {
  const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Scan codes of q, a and z. They run on along each row of the keyboard, so a letter's code is
  // the row's first plus its position: p is 16 + 9 = 25, m is 44 + 6 = 50.
  const uint8_t first_scan[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    for (size_t i = 0; i < rows[r].size(); ++i) {
      const uint8_t scan = static_cast<uint8_t>(first_scan[r] + i);
      EXPECT_EQ(host::alt_scan_code(static_cast<uint8_t>(rows[r][i])), scan) << rows[r][i];
      EXPECT_EQ(decode(std::string("\x1b") + rows[r][i]), std::vector{ext(scan)}) << rows[r][i];
    }
}

TEST(TerminalInput, LoneEscWaitsForItsTimeout) {
  InputDecoder decoder(25);
  decoder.feed("\x1b", 100);
  // Only 10 of the 25 ms have passed, and the Esc may still be the start of a sequence.
  EXPECT_TRUE(decoder.take(110).empty());
  ASSERT_TRUE(decoder.settle_deadline_ms().has_value());
  // The time of the feed plus the wait: 100 + 25.
  EXPECT_DOUBLE_EQ(*decoder.settle_deadline_ms(), 125);
  // The deadline itself counts as past, so a caller that sleeps until exactly then gets the key
  // and need not wake again.
  EXPECT_EQ(decoder.take(125), std::vector{ch(27)});
  // With nothing held back there is no deadline to wait for.
  EXPECT_FALSE(decoder.settle_deadline_ms().has_value());
}

TEST(TerminalInput, SequenceSplitAcrossReadsIsOneKey) {
  InputDecoder decoder(25);
  // The rest of the sequence comes 10 ms later, within the wait, so both reads must join into F5,
  // not into Esc, '[' and the digits.
  decoder.feed("\x1b[", 100);
  EXPECT_TRUE(decoder.take(105).empty());
  decoder.feed("15~", 110);
  EXPECT_EQ(decoder.take(110), std::vector{ext(63)});
  // The first byte of a two-byte UTF-8 character gives no event until its second byte is there.
  decoder.feed("\xc3", 200);
  EXPECT_TRUE(decoder.take(201).empty());
  decoder.feed("\xb6", 202);
  EXPECT_EQ(decoder.take(202), std::vector{ch(148)});  // o umlaut
}

// A control sequence longer than any key's is dropped up to its final
// byte, whether it came in one read or in many, and the keys after it stay.
TEST(TerminalInput, OverlongSequenceIsDroppedHoweverItArrives) {
  // In the second row '&' is an intermediate byte, after which no parameter byte may come. The
  // dropping therefore stops at ';', and that byte and the ones after it count as typed keys.
  const std::vector<Case> cases = {
      {"parameters", "\x1b[" + std::string(60, '1') + "~x", {ch('x')}},
      {"intermediates", "\x1b[" + std::string(50, '&') + ";5Mx", {ch(';'), ch('5'), ch('M'), ch('x')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
    InputDecoder decoder(25);
    std::vector<InputEvent> events;
    // One byte per read, with the clock standing still so that the Esc wait plays no part. The
    // view covers only this loop's copy of the byte, so the decoder has to copy what it keeps
    // between reads.
    for (char byte : c.bytes) {
      decoder.feed(std::string_view(&byte, 1), 1000);
      for (const InputEvent& e : decoder.take(1000)) events.push_back(e);
    }
    EXPECT_EQ(events, c.expected) << c.name;
  }
}

TEST(TerminalInput, EscThenLetterAfterTheTimeoutIsTwoKeys) {
  InputDecoder decoder(25);
  decoder.feed("\x1b", 100);
  // 30 ms have passed, so the Esc is already delivered and can no longer turn the later q into
  // Alt-Q.
  EXPECT_EQ(decoder.take(130), std::vector{ch(27)});
  decoder.feed("q", 140);
  EXPECT_EQ(decoder.take(140), std::vector{ch('q')});
}

TEST(TerminalInput, MouseReports) {
  // In SGR reports 32 added to the button means motion, and the final letter tells press (M) from
  // release (m). X10 reports send each value plus 32 as one byte, so column 3 is byte 35; their
  // release carries button 3, which does not say which button was let go.
  const std::vector<Case> cases = {
      {"sgr left press", "\x1b[<0;10;5M", {InputEvent::mouse(Action::Press, 0, 10, 5)}},
      {"sgr left release", "\x1b[<0;10;5m", {InputEvent::mouse(Action::Release, 0, 10, 5)}},
      {"sgr right press", "\x1b[<2;80;25M", {InputEvent::mouse(Action::Press, 2, 80, 25)}},
      {"sgr drag", "\x1b[<32;11;5M", {InputEvent::mouse(Action::Motion, 0, 11, 5)}},
      {"sgr wheel ignored", "\x1b[<64;11;5M", {}},
      {"x10 press",
       std::string("\x1b[M") + char(32) + char(32 + 3) + char(32 + 7),
       {InputEvent::mouse(Action::Press, 0, 3, 7)}},
      {"x10 release",
       std::string("\x1b[M") + char(32 + 3) + char(32 + 3) + char(32 + 7),
       {InputEvent::mouse(Action::Release, 3, 3, 7)}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

}  // namespace

namespace {

TEST(KeyboardLayouts, CharactersOfTheTopRowAndShift3GetTheirKeys) {
  // Hides the Case of the key tables inside this test. The character is a code page 437 byte: 130
  // is e acute, 21 the section sign, 156 the pound sign.
  struct Case {
    const char* layout;
    uint8_t ch;
    pc::KeyPlace place;
  };
  // A place is a scan code and whether Shift is held: 2 is the key of digit 1, 4 the key of digit
  // 3. An empty place is expected for characters elsewhere, such as the French '4', which needs
  // Shift on another key than 3.
  const std::vector<Case> cases = {
      {"fr", '&', {2, false}},  {"fr", 130, {3, false}}, {"fr", '"', {4, false}}, {"fr", '\'', {5, false}},
      {"fr", 133, {11, false}}, {"fr", '4', {}},         {"fr", 'a', {}},         {"be", 21, {7, false}},
      {"de", 21, {4, true}},    {"de", '4', {}},         {"ch", '*', {4, true}},  {"uk", 156, {4, true}},
      {"us", '\'', {}},         {"us", '#', {}},         {"dvorak", '\'', {}},
  };
  for (const Case& c : cases) {
    const host::KeyboardLayout* layout = host::find_keyboard_layout(c.layout);
    // An assertion that ends the test, as the pointer is dereferenced next.
    ASSERT_NE(layout, nullptr) << c.layout;
    EXPECT_EQ(host::place_on_layout(*layout, c.ch), c.place) << c.layout << " " << int(c.ch);
  }
  // An unknown name gives null, not some default layout.
  EXPECT_EQ(host::find_keyboard_layout("azerty"), nullptr);
}

}  // namespace
