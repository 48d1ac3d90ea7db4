/*
 * Remembers the background's own colour at start, then each late frame derives the card's look
 * from its offer, its price and the currency held, and recolours the widgets to match.
 */
#include "presentation/UpgradeCardLook.h"

#include "core/GameManager.h"

namespace camp {

void UpgradeCardLook::OnStart() {
    if (background) cardColor_ = background->color;
    started_ = true;
}

void UpgradeCardLook::OnLateFrame() {
    if (!card || !started_) return;
    const float currency = GameManager::instance ? GameManager::instance->currency : 0;
    const bool offer = card->IsOnOffer();
    // A price equal to the currency still counts as buyable.
    look_ = !offer ? Look::Idle : currency >= card->Price() ? Look::Buyable : Look::TooDear;
    if (background) background->color = look_ == Look::Buyable ? cardColor_ : greyColor;
    if (priceText)
        priceText->color = look_ == Look::Buyable ? priceColor : look_ == Look::TooDear ? shortColor : idleColor;
    // The picture's colour is the button's (the owned model's); only its alpha is the look's.
    if (picture) picture->color.w = look_ == Look::Buyable ? 1.0f : dimmedAlpha;
    const std::string change = offer ? card->ChangeText() : std::string();
    if (changeText) {
        changeText->text = change;
        changeText->SetEnabled(!change.empty());
    }
    // Stats and change text trade places, but without a change label the stats always stay.
    if (statsText) statsText->SetEnabled(change.empty() || !changeText);
}

}  // namespace camp
