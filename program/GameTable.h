// The games this program offers, for the shell's registry.
#pragma once

#include "app/GameRegistry.h"

#include <vector>

std::vector<GameEntry> VantrelGameTable();
