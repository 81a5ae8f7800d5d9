// The modal loop every skinned dialog runs: shown in front and active, the caller's window given
// the focus back afterwards (also where no window manager does so).
#pragma once

#include <functional>

class QEventLoop;
class QWidget;

// Shows window, runs a modal loop until it is ended (loop points at the loop meanwhile, null
// after: the window ends it with loop->exit(result)), hides the window and activates the window
// that was active before. whenShown runs once the window is on screen, while the loop runs.
// Returns the loop's result.
int RunModalWindow(QWidget* window, QEventLoop*& loop, const std::function<void()>& whenShown = {});
