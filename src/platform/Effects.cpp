#include "platform/Effects.h"

namespace camp {

// Playing is recorded here; the look of each effect is drawn by the renderer from these states.
void ParticleEffect::Play() {
    playing_ = true;
}
void ParticleEffect::Stop() {
    playing_ = false;
}
void FeedbackPlayer::PlayFeedbacks() {
    ++played_;
}

}  // namespace camp
