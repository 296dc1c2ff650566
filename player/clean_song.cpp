// Whether the song in memory holds changes that no file has.
#include <vector>

#include "formats/song_image.h"
#include "player/player.h"

// Remembers the song as it is now: the state that needs no rescue.
void Player::mark_song_clean() { clean_song_image = song_image::encode(*this, *this); }

// Whether the song differs from the one last reset, loaded or written, and
// from the one last rescued. Before the first reset (a stop during the
// start-up's calibration) there is no song of the user's to rescue.
bool Player::song_needs_rescue() {
  if (clean_song_image.empty()) return false;
  const std::vector<uint8_t> image = song_image::encode(*this, *this);
  return image != clean_song_image && image != rescued_song_image;
}

// What the player loads is no edit: a song as it was written (or rescued)
// before playing counts as written (or rescued) after.
void Player::play_keeping_clean() {
  const std::vector<uint8_t> before = song_image::encode(*this, *this);
  PLAY();
  // Notes a MIDI keyboard recorded into it while it played live are an edit.
  if (recorded_live) return;
  const std::vector<uint8_t> after = song_image::encode(*this, *this);
  if (before == clean_song_image) clean_song_image = after;
  if (before == rescued_song_image) rescued_song_image = after;
}
