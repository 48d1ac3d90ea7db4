// Turns the scene's canvases into the flat list of UI draw commands the renderer draws each frame.
#pragma once

#include <vector>

#include "platform/ui/RenderLists.h"

namespace camp {

class Scene;

// Appends the UI of every active canvas, in draw order (which is also the touch hit order): canvases by
// sortingOrder, then creation; within a canvas a parent beneath its children, a child beneath its later
// siblings. Inactive objects, objects scaled to zero and rectangles not drawn are skipped together with
// their children.
void BuildUiDrawList(Scene& scene, std::vector<UiDrawCommand>& out);

}  // namespace camp
