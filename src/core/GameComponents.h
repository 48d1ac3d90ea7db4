// Every component kind a level file may name, registered once at start-up.
#pragma once

namespace camp {

void RegisterPlatformComponents();
void RegisterGameComponents();  // includes the platform's

}  // namespace camp
