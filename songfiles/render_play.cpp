// A song played without a screen, for a render: the program's way into a
// batch play, and what the render may see of the player while it runs.
#include "songfiles/song_files.h"

// The reset of a start-up (its calibration as on the start-up screen), the
// song as the loader leaves it, then the player until it ends.
void SongFiles::play_for_render(const std::vector<uint8_t>& bytes, const std::string& name,
                                const std::function<void()>& started) {
  VALT = 1;
  NOLLAUS();
  take_song_file(bytes, name);
  if (started) started();
  PLAY();
}

bool SongFiles::in_closing_rows() const { return PG == song_byte::kStopEntry; }

// Only in the row delay of a pass's last row: the row counter has passed
// the page's 16 rows and the next entry is the RPT.
bool SongFiles::pass_ends_after_row() const {
  return !in_closing_rows() && COUNTER2 > 16 && PALET[PG + 1] == song_byte::kRepeat;
}

int SongFiles::track_playing() const { return PLAYLASKURI ? int(X) : 0; }

int SongFiles::track_output(int track) const { return KAMA[track]; }

const std::string& SongFiles::fm_sound_name(int fm_channel) const {
  return DIRRI[MUTOS[TABLE][static_cast<size_t>(fm_channel)][1]];
}

int SongFiles::planned_rows(int passes) const {
  int pages = 0;
  for (int entry = 1; entry < song_byte::kStopEntry; ++entry) {
    const int8_t value = PALET[entry];
    if (value == song_byte::kRepeat) return 16 * pages * passes;
    if (value < 1 || value > song_byte::kLastPage) break;
    ++pages;
  }
  return 16 * pages;
}

std::vector<std::string> SongFiles::take_notices() {
  std::vector<std::string> told;
  told.swap(notices);
  return told;
}
