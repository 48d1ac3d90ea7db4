// The invasion cycle's clock keeper. This is the smallest stand-in the game manager needs until the
// countdown and the invasion routines are built.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class LevelManager : public Component {
public:
    static LevelManager* instance;
    ~LevelManager() override;

    void ResetTimer();
    Routine InvasionStarted();
    Routine InvasionEnded();

    static void Describe(Fields<LevelManager>&) {}

protected:
    void OnCreate() override;
};

}  // namespace camp
