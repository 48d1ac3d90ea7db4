// How an upgrade card is drawn, over the texts and state its UpgradeButton gives it: a card the player
// cannot afford now is greyed with its price in red, one that sells nothing here is dimmed, and the stats
// read as the change a purchase makes ("Range 16 → 18 m") while the card sells something. The button's own
// texts are left as they are; only which label shows and the colours change.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/UpgradeButton.h"

namespace camp {

class UpgradeCardLook : public Component {
public:
    Ref<UpgradeButton> card;
    Ref<Image> background;
    Ref<Image> picture;
    Ref<Text> priceText;
    Ref<Text> statsText;   // the button's own stats, shown while the card sells nothing
    Ref<Text> changeText;  // what a purchase changes, shown in its place otherwise
    vec4 greyColor{0.2f, 0.21f, 0.21f, 1};
    vec4 priceColor{0.949f, 0.761f, 0.188f, 1};   // currency gold
    vec4 shortColor{0.878f, 0.271f, 0.227f, 1};   // danger red: not enough coins
    vec4 idleColor{0.62f, 0.62f, 0.6f, 1};        // "Lv Max", "Camp Max", "Locked"
    float dimmedAlpha = 0.45f;                    // the picture's alpha on a card that cannot be bought

    enum class Look { Buyable, TooDear, Idle };
    Look look() const { return look_; }

    static void Describe(Fields<UpgradeCardLook>& f) {
        using U = UpgradeCardLook;
        f("card", &U::card)("background", &U::background)("picture", &U::picture)("priceText", &U::priceText)(
            "statsText", &U::statsText)("changeText", &U::changeText)("greyColor", &U::greyColor)(
            "priceColor", &U::priceColor)("shortColor", &U::shortColor)("idleColor", &U::idleColor)(
            "dimmedAlpha", &U::dimmedAlpha);
    }

protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    Look look_ = Look::Buyable;
    vec4 cardColor_{1, 1, 1, 1};  // the background as the scene gave it
    bool started_ = false;
};

}  // namespace camp
