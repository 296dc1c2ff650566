// The note codec over all its values.
#include "tests/harness.h"

namespace test {
namespace {

class CodecTest : public ProgramTest {};

std::string note_text(Program& p, uint8_t v) {
  p.NUOTTINUM = v;
  p.MUUTOS();
  return p.NUOTTIASC;
}

uint8_t note_byte(Program& p, const std::string& text) {
  p.NUOTTIIN = text;
  p.INVERT();
  return p.NUOTTIOUT;
}

TEST_F(CodecTest, EveryNoteTextReadsBackAsItsByte) {
  prog->OCTAVE = 4;
  for (int v = 24; v <= 120; ++v) {
    const std::string text = note_text(*prog, static_cast<uint8_t>(v));
    ASSERT_EQ(text.size(), 3u);
    // Note entry puts "-" where a natural note has its blank.
    std::string typed = text;
    if (typed[1] == ' ') typed[1] = '-';
    EXPECT_EQ(note_byte(*prog, typed), v) << text;
  }
  EXPECT_EQ(note_text(*prog, 254), " - ");
  EXPECT_EQ(note_byte(*prog, "   "), 254);
}

TEST_F(CodecTest, TextsOfMarksAndBytesWithoutText) {
  EXPECT_EQ(note_text(*prog, 24), "C 0");
  EXPECT_EQ(note_text(*prog, 25), "C#0");
  EXPECT_EQ(note_text(*prog, 81), "A 4");
  EXPECT_EQ(note_text(*prog, 120), "C 8");
  EXPECT_EQ(note_text(*prog, 255), std::string({' ', char(14), ' '}));
  for (int v : {0, 23, 121, 144, 200, 253}) EXPECT_EQ(note_text(*prog, static_cast<uint8_t>(v)), "   ") << v;
}

TEST_F(CodecTest, EncodingRules) {
  struct Case {
    std::string text;
    uint8_t octave;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"A-\r", 4, 81},                                   // Enter instead of a digit: the default octave
      {"C#8", 4, 121},                                   // the digit 9 and sharps reach beyond C8
      {"C-9", 4, 132}, {"B#9", 4, 144}, {"E#4", 4, 77},  // E sharp is F
      {"B#3", 4, 72},                                    // B sharp is the next octave's C
      {".x7", 4, 255},                                   // "." and blank decide whatever follows
      {" #2", 4, 254}, {"?-3", 4, 36},                   // no letter: 12 x octave
      {"?#3", 4, 37},  {"C-x", 22, 32},                  // 22 x 12 = 264 wraps to 8
  };
  for (const Case& c : cases) {
    prog->OCTAVE = c.octave;
    EXPECT_EQ(note_byte(*prog, c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace test
