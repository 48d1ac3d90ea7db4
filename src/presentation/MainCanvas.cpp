#include "presentation/MainCanvas.h"

namespace camp {

MainCanvas* MainCanvas::instance = nullptr;

MainCanvas::~MainCanvas() {
    if (instance == this) instance = nullptr;
}

void MainCanvas::OnCreate() {
    instance = this;
}

void MainCanvas::UpdateCurrencyText() {}

}  // namespace camp
