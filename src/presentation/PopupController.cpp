#include "presentation/PopupController.h"

#include "core/GameManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "presentation/MainCanvas.h"

namespace camp {

void PopupController::OnStart() {
    if (rewardText) rewardText->text = "+" + VariablesExtensions::Rounding(rewardAmount);
    if (GameManager::instance) GameManager::instance->currency += rewardAmount;
    Sound::Play(sounds::kCoin);
    if (MainCanvas::instance) MainCanvas::instance->UpdateCurrencyText();
}

}  // namespace camp
