#pragma once

class QWidget;

namespace tallix {

// A window laid out for its content can be larger than the screen's free
// area (a large scale factor, a high font resolution, a small screen); its
// OK and Abbrechen would then be out of reach. fitToScreen() leaves a window
// that fits alone. One that does not gets `content` (a widget of its top
// layout, the part above the buttons) put into a scroll area, is cut to the
// free area with room for the window manager's frame, may be resized, and
// is placed inside the area. Call it once the window is built; the window
// keeps every child and its name.
void fitToScreen(QWidget* window, QWidget* content);

} // namespace tallix
