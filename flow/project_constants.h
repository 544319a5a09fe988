#pragma once
// The scene identifiers live in the UI layer, so that screens below the flow can name them.
#include "ui/project_constants.h"
