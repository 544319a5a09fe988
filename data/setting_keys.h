#pragma once
// The keys the game keeps in the engine's stored settings. Installed games depend on these texts.
// The widget toolkit keeps its own "Language" and "Sound" keys.

namespace Kesto::Orvane::SettingKeys {

// int, set to 1 once the player has finished a first run; absent (read as -1) before.
inline constexpr const char* WELCOME_PANEL = "WelcomePanel";
// string: the language chosen or detected; overrides the device language at the next start.
inline constexpr const char* CACHE_LANGUAGE = "cache_language";
// string: store id of the song chosen last.
inline constexpr const char* LAST_PLAY_SONG_ID = "lastPlaySongID";
// int: total stars before the result being shown, to find newly unlocked songs.
inline constexpr const char* OLD_SCORE = "OldScore";
// string: the daily reward's state.
inline constexpr const char* DAILY_REWARD = "DailyReward";
// int: 1 (default) until the spin wheel has been opened once, then 0.
inline constexpr const char* FIRST_TIME_OPENING = "FIRSTTIMEOPENING";
// int: the rating prompt's state.
inline constexpr const char* SHOW_RATING_IN_GAME = "showRatingInGame";
// int: advert personalisation consent; present once asked.
inline constexpr const char* USER_CONSENT = "UserConsent";
// int: the Californian opt-out consent; present once set.
inline constexpr const char* CCPA_CONSENT = "CcpaConsent";

}  // namespace Kesto::Orvane::SettingKeys
