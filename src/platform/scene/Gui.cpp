/*
 * Collects labels in one process-wide list, in call order, until BeginPass empties it; labels()
 * returns that live list, not a copy.
 */
#include "platform/scene/Gui.h"

namespace camp {

namespace {
std::vector<GuiLabel>& Labels() {
    static std::vector<GuiLabel> labels;
    return labels;
}
}  // namespace

void Gui::Label(const GuiRect& rect, const std::string& text, const GuiStyle& style) {
    Labels().push_back({rect, text, style});
}
void Gui::BeginPass() {
    Labels().clear();
}
const std::vector<GuiLabel>& Gui::labels() {
    return Labels();
}

}  // namespace camp
