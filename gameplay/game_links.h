#pragma once
// The run's links into the rest of the game: the best score from HighScoreManager, diamonds and lives
// into the profile (ProfileHelper), achievement properties through AchievementHelper and analytics items
// through AnalyticsHelper. The play scene hands these to OrvaneGamePlay::links.

#include "gameplay/play_display.h"

namespace Kesto::Orvane {

RunLinks GameRunLinks();

}  // namespace Kesto::Orvane
