// Timing calibration and the row delay, on clocks that model machines of
// different speeds.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "shell/program.h"

namespace {

// A clock that jumps to each deadline, late by a fixed time, or that stands
// still. Of the lateness, what the PC forgives is a late wake-up; the rest
// stands for the screen output of a calibration pass on a slow machine.
class ModelClock : public pc::Host {
 public:
  explicit ModelClock(double late_ms = 0, bool frozen = false) : late_ms_(late_ms), frozen_(frozen) {}
  double now_ms() override { return now_ms_; }
  void wait_until(pc::Pc&, double deadline_ms) override {
    if (!frozen_) now_ms_ = deadline_ms + late_ms_;
  }
  void idle(pc::Pc&) override { throw pc::HostStop{}; }

 private:
  double now_ms_ = 0;
  double late_ms_;
  bool frozen_;
};

struct Machine {
  const char* name;
  double late_ms;
  bool frozen;
  int viive_low, viive_high;
};

TEST(CalibrationTest, SettlesWhereTwoPassesTakeOneAndAHalfTicks) {
  const Machine machines[] = {
      {"ideal", 0, false, 40, 42},
      {"woken late by what the PC forgives", pc::Pc::kForgivenLateMs, false, 40, 42},
      {"10 ms of output per pass", 10 + pc::Pc::kForgivenLateMs, false, 31, 33},
      {"tick never advances", 0, true, 160, 160},
      {"two ticks in every pass", 200 + pc::Pc::kForgivenLateMs, false, 0, 0},
  };
  for (const Machine& m : machines) {
    ModelClock clock(m.late_ms, m.frozen);
    pc::Pc pc(clock);
    Program prog(pc);
    ASSERT_EQ(prog.VIIVE, 10);
    prog.CALIBRATE();
    EXPECT_GE(prog.VIIVE, m.viive_low) << m.name;
    EXPECT_LE(prog.VIIVE, m.viive_high) << m.name;
    EXPECT_EQ(prog.VIVE, prog.VIIVE > 23 ? prog.VIIVE - 23 : 0) << m.name;
    EXPECT_EQ(prog.LASKURI0, 0) << m.name;
    EXPECT_EQ(prog.VALT, 0) << m.name;
  }
}

TEST(CalibrationTest, QuickStartRunsAtOnceOnThePcsOwnClock) {
  ModelClock clock(10);  // a slow machine: the quick start ignores it
  pc::Pc pc(clock);
  ProgramOptions options;
  options.quick_start = true;
  Program prog(pc, options);
  prog.CALIBRATE();
  EXPECT_GE(prog.VIIVE, 40);
  EXPECT_LE(prog.VIIVE, 42);
  EXPECT_GE(prog.VIVE, 17);
  EXPECT_LE(prog.VIVE, 19);
  EXPECT_EQ(clock.now_ms(), 0.0) << "no time of the host passes";
  EXPECT_FALSE(pc.virtual_time()) << "the host's clock is back";
}

TEST(CalibrationTest, WithoutQuickStartTheCountdownTakesItsTime) {
  ModelClock clock;
  pc::Pc pc(clock);
  Program prog(pc);
  prog.CALIBRATE();
  // 300 passes of 10 ms rising to about 41 ms: about 11 s.
  EXPECT_GT(clock.now_ms(), 9000.0);
  EXPECT_LT(clock.now_ms(), 13000.0);
}

TEST(CalibrationTest, CarriesItsValuesFromOneCalibrationToTheNext) {
  ModelClock clock;
  pc::Pc pc(clock);
  Program prog(pc);
  prog.CALIBRATE();
  const int16_t first = prog.VIIVE;
  prog.CALIBRATE();
  EXPECT_NEAR(prog.VIIVE, first, 2) << "starts from the last result, not from 10";

  ModelClock frozen(0, true);
  pc::Pc pc2(frozen);
  Program odd(pc2);
  odd.LASKURI0 = 1;  // a count left over: the comparisons fall on odd passes
  odd.CALIBRATE();
  EXPECT_EQ(odd.VIIVE, 160);
  EXPECT_EQ(odd.LASKURI0, 1);
}

TEST(CalibrationTest, StatusLinesOnTheStartUpScreenAndInTheCurrentWindow) {
  ModelClock clock(0, true);
  pc::Pc pc(clock);
  Program prog(pc);
  prog.VALT = 1;
  prog.CALIBRATE();
  // The delay line shows the offset of the pass before the last: VIIVE was 159.
  EXPECT_EQ(pc.screen.row_text(16).substr(29), "  Check counter= 0" + std::string(33, ' '));
  EXPECT_EQ(pc.screen.row_text(18).substr(29), "  Offset delay = -136%" + std::string(29, ' '));

  prog.con.WINDOW(10, 10, 35, 13);
  prog.CALIBRATE();
  EXPECT_EQ(pc.screen.row_text(11).substr(9, 26), "  Check counter= 0        ");
  EXPECT_EQ(pc.screen.row_text(12).substr(9, 26), "  Offset delay = -286%    ");
  EXPECT_EQ(pc.screen.row_text(16).substr(29, 18), "  Check counter= 0") << "start-up lines stay";
}

TEST(CalibrationTest, OffsetZeroAtOrBelow23) {
  ModelClock clock(200);
  pc::Pc pc(clock);
  Program prog(pc);
  prog.con.WINDOW(1, 1, 80, 25);
  prog.CALIBRATE();
  EXPECT_EQ(prog.VIIVE, 0);
  EXPECT_EQ(prog.VIVE, 0);
  EXPECT_EQ(pc.screen.row_text(3).substr(0, 21), "  Offset delay = -0% ");
}

TEST(CalibrationTest, RowDelayIsSpeedAndOffset) {
  struct Case {
    uint8_t speed;
    int16_t vive;
    double ms;
  };
  const Case cases[] = {{254, 0, 2}, {10, 0, 246}, {80, 18, 194}, {0, 0, 256}, {255, 5, 6}};
  for (const Case& c : cases) {
    ModelClock clock;
    pc::Pc pc(clock);
    Program prog(pc);
    prog.SPEED = c.speed;
    prog.VIVE = c.vive;
    prog.BEATTI();
    EXPECT_EQ(clock.now_ms(), c.ms) << int(c.speed) << " " << c.vive;
  }
}

}  // namespace
