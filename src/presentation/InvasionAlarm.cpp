#include "presentation/InvasionAlarm.h"

#include "core/GameManager.h"
#include "platform/io/Trace.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "presentation/MainCanvas.h"

namespace camp {

void InvasionAlarm::OnLateFrame() {
    const GameManager* gm = GameManager::instance;
    const bool invaded = gm && gm->playingState == PlayingState::Invaded && !gm->HasLost();
    if (invaded && !wasInvaded_) {
        if (banner) {
            banner->SetActive(true);
            MainCanvas::PlayPanelClip(banner);
        }
        if (edgePulse) {
            edgePulse->SetActive(true);
            MainCanvas::PlayPanelClip(edgePulse);
        }
        shownFor_ = 0;
        Trace::Event("invasionBanner");
    } else if (shownFor_ >= 0) {
        shownFor_ += Time::deltaTime();
    }
    wasInvaded_ = invaded;
    // Down when its time is up, and at once when the invasion is over or the game lost.
    if (shownFor_ >= 0 && (shownFor_ >= bannerSeconds || !invaded)) {
        if (banner) banner->SetActive(false);
        shownFor_ = -1;
    }
}

}  // namespace camp
