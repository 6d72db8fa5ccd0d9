#pragma once
// Stepping through frames and images from the keyboard, the same way in every view and list:
// Left (or Up) the previous one, Right (or Down) the next, Home the first, End the last, Space
// plays or pauses where there is playback. Keys with a modifier held (Shift for a range
// selection, Ctrl, ...) are left to the widget.

#include <Qt>

#include <functional>
#include <optional>

class QListWidget;
class QWidget;

namespace pel {

// The index a stepping key moves to from `current` among `count` items, clamped to them;
// nothing for a key that does not step, with a modifier held (the keypad's aside), or when
// there is nothing to step through.
std::optional<int> steppedIndex(int key, Qt::KeyboardModifiers modifiers, int current, int count);

// What the keys step: how many items, which one is shown, how to show another, and (when
// there is playback) how to start or pause it.
struct KeyStepper {
    std::function<int()> count;
    std::function<int()> current;
    std::function<void(int)> go;
    std::function<void()> togglePlay;  // empty: Space does nothing

    // Runs the key; true when it stepped or played (the key is then used up).
    bool handleKey(int key, Qt::KeyboardModifiers modifiers) const;
};

// Steps the rows of a list. Going to a row makes it current and selected and then acts as a
// click on it, so that the view beside it follows whether the tab answers the list's
// selection or its clicks.
KeyStepper listStepper(QListWidget* list);

// Keys pressed in `widget` step `stepper`. The filter doing it is a child of `widget`.
void installKeyStepping(QWidget* widget, KeyStepper stepper);

}  // namespace pel
