#pragma once
// What the user gives while the program waits (platform/pace.h): dropped, never kept for later,
// with the busy cursor shown over her windows meanwhile. A button or key pressed before the wait
// still gets its release, and a drag begun then its moves, so none is left hanging. A file dragged
// over a window is refused there while the wait runs; one whose last place over it was taken before
// the wait (its source told that it may drop there) still gets its drop to the window, which takes
// it or refuses it itself: a source is never told a drop is taken that then goes nowhere.

namespace platform::widgets::input_gate {

// Installs the gate on the application (once; later calls do nothing). Needs a QApplication.
void install();

} // namespace platform::widgets::input_gate
