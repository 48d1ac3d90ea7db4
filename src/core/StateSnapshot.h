// The keys of the state snapshot that runs report every second.
#pragma once

#include <nlohmann/json.hpp>

namespace camp {

void WriteGameState(nlohmann::ordered_json& state);

}  // namespace camp
