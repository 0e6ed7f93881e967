// What the games need from the rest of the program: the front end's choice and
// stage, the NFO viewer's state, the preset reload, the game timer and the clock.
// The games keep none of these themselves, so the program state stays in one
// place; an empty function stands for "not there" as noted at each field.
#pragma once

#include <cstdint>
#include <functional>

namespace games {

// The front end's values the games read and set. The front end's state names the
// same numbers; app/games_link.cpp checks that the two agree.
inline constexpr int32_t kChoiceTetris = 0;  // any other GameChoice means Nibbles
inline constexpr uint8_t kStageGameChoice = 2;

struct TGameHost {
  // The game picked on the game-choice screen: -1 Nibbles, 0 Tetris. Empty: Nibbles.
  std::function<int32_t()> GameChoice;
  // The NFO viewer is open. Empty: never.
  std::function<bool()> NfoOpen;
  // Sets the front-end stage (kStageGameChoice: game choice with the progress panel).
  std::function<void(uint8_t Stage)> SetInstallStage;
  // Re-applies the current preset, which reloads the picture and so wipes the
  // board frame and everything the game drew into it.
  std::function<void()> ApplyPreset;
  // Starts or stops the 200 ms game timer.
  std::function<void(bool Enabled)> SetTimerEnabled;
  // Milliseconds since midnight (UTC), the seed of every random choice. Empty:
  // the system clock.
  std::function<uint32_t()> TimeOfDayMs;
};

}  // namespace games
