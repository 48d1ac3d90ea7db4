#include "presentation/FeedbacksController.h"

namespace camp {
FeedbacksController* FeedbacksController::instance = nullptr;
}
