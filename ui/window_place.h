// Secondary windows live for the whole run: closing one only hides it, and it
// comes back as the same window, where the user left it.
#pragma once

class QWidget;

namespace hb::ui {

// Makes closing `window` (its close button, the window menu, close()) hide it
// instead, keeping its native window; a dialog is rejected, so a modal run of
// it ends as with Escape. Each time it is shown again it returns to the place it
// had when it was hidden, wherever the user or the program had moved it.
void keepPlaceWhenClosed(QWidget* window);

}  // namespace hb::ui
