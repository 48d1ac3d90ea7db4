// The heads-up display. For now it holds the panels the game manager switches and the currency text
// refresh it asks for; the drawn display grows around these.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class MainCanvas : public Component {
public:
    static MainCanvas* instance;
    ~MainCanvas() override;

    // Panels
    Ref<GameObject> hudPanel;
    Ref<GameObject> losingPanel;
    Ref<GameObject> controlsTutorialPanel;

    void UpdateCurrencyText();

    static void Describe(Fields<MainCanvas>& f) {
        f("hudPanel", &MainCanvas::hudPanel)("losingPanel", &MainCanvas::losingPanel)(
            "controlsTutorialPanel", &MainCanvas::controlsTutorialPanel);
    }

protected:
    void OnCreate() override;
};

}  // namespace camp
