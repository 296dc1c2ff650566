// The real-time host keeps the screen drawn however slow the front end's
// draws are; the terminal's pointer follows the mouse in a centred screen.
#include "host/live_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/terminal/terminal_pointer.h"

namespace {

// A front end that takes its time over a draw: every time, or only once.
class SlowFrontEnd : public host::FrontEnd {
 public:
  enum class Speed { Fast, SlowOnce, AlwaysSlow };
  explicit SlowFrontEnd(Speed speed) : speed_(speed) {}

  void service(pc::Pc&, double, bool) override {}
  int input_fd() const override { return -1; }
  std::optional<double> wake_deadline_ms(double) const override { return std::nullopt; }
  bool needs_redraw(double) const override { return false; }
  void present(const host::Frame& frame, double) override {
    shown = frame;
    ++draws;
    if (speed_ == Speed::AlwaysSlow || (speed_ == Speed::SlowOnce && draws == 1))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  host::Frame shown{};
  int draws = 0;

 private:
  Speed speed_;
};

TEST(LiveHost, EveryChangeIsDrawnHoweverSlowTheFrontEnd) {
  using Speed = SlowFrontEnd::Speed;
  for (Speed speed : {Speed::Fast, Speed::SlowOnce, Speed::AlwaysSlow}) {
    for (bool playing : {false, true}) {
      SlowFrontEnd front_end(speed);
      host::LiveHost host(front_end);
      pc::Pc pc(host);
      for (char ch : std::string("abcde")) {
        pc.screen.put(1, 1, {static_cast<uint8_t>(ch), pc.screen.cell(1, 1).attr});
        // Waiting for a key (idle polls), or playing rows of 10 ms, which
        // leave less room than a slow draw takes. A change waits at most a
        // refresh interval beyond the first chance to draw it.
        for (int wait = 0; wait < 4 && front_end.shown[0].ch != ch; ++wait) {
          if (playing) {
            pc.delay_ms(10);
          } else {
            host.idle(pc);
          }
        }
        EXPECT_EQ(front_end.shown[0].ch, ch) << "speed " << int(speed) << (playing ? " playing" : " idle");
      }
    }
  }
}

using Action = host::InputEvent::MouseAction;
host::InputEvent report(Action action, int button, int column, int row) {
  return host::InputEvent::mouse(action, button, column, row);
}

TEST(TerminalPointer, ReportsInACentredScreenAndWhenThePointerShows) {
  host::TerminalPointer pointer;
  EXPECT_FALSE(pointer.in_use(0)) << "no pointer before the mouse is used";
  // A 100x31 terminal shows the screen from column 11, row 4.
  const auto placed = pointer.place(report(Action::Motion, 3, 20, 8), 11, 4, 1000);
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(*placed, report(Action::Motion, 3, 10, 5));
  EXPECT_TRUE(pointer.in_use(1000));
  EXPECT_TRUE(pointer.in_use(1000 + host::TerminalPointer::kRestMs - 1));
  EXPECT_FALSE(pointer.in_use(1000 + host::TerminalPointer::kRestMs)) << "a resting mouse hides the pointer";
  EXPECT_EQ(pointer.rest_deadline_ms(), 1000 + host::TerminalPointer::kRestMs);

  ASSERT_TRUE(pointer.place(report(Action::Press, 0, 11, 4), 11, 4, 2000).has_value());
  EXPECT_EQ(pointer.place(report(Action::Motion, 0, 5, 8), 11, 4, 2100), std::nullopt)
      << "the margin is off the screen";
  EXPECT_FALSE(pointer.in_use(2100)) << "the pointer goes when the mouse leaves the screen";
  EXPECT_EQ(pointer.place(report(Action::Press, 0, 5, 8), 11, 4, 2200), std::nullopt) << "a press there clicks nothing";
  EXPECT_EQ(pointer.place(report(Action::Release, 0, 5, 40), 11, 4, 2300), report(Action::Release, 0, 1, 25))
      << "a release there lets the button go";
  EXPECT_FALSE(pointer.in_use(2300));

  ASSERT_TRUE(pointer.place(report(Action::Motion, 3, 90, 28), 11, 4, 3000).has_value());
  EXPECT_TRUE(pointer.in_use(3000)) << "the next motion on the screen shows it again";
  pointer.leave();
  EXPECT_FALSE(pointer.in_use(3000)) << "the pointer goes with the window's focus";
  EXPECT_EQ(pointer.rest_deadline_ms(), std::nullopt);
}

}  // namespace
