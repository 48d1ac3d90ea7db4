// A camp of the base. For now only its place in the world and whether it is open; entering, leaving and
// the doors arrive with the invasion cycle.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class CampController : public Component {
public:
    static void Describe(Fields<CampController>&) {}
};

}  // namespace camp
