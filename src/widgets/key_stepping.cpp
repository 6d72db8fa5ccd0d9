/*
 * Turns key presses into steps through a list or a stack of frames. steppedIndex maps the arrow,
 * Home and End keys to an index clamped into range. KeyStepper::handleKey runs togglePlay for
 * Space, and otherwise steps through the count, current and go callbacks. listStepper builds those
 * callbacks over a QListWidget, and installKeyStepping attaches a filter that claims these keys
 * before shortcuts see them.
 */
#include "widgets/key_stepping.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

namespace pel {

std::optional<int> steppedIndex(int key, Qt::KeyboardModifiers modifiers, int current, int count) {
    if (count <= 0) return std::nullopt;
    // Any modifier other than the keypad flag rejects the key, so Shift+Right or Ctrl+Home is left
    // to others.
    if (modifiers & ~Qt::KeypadModifier) return std::nullopt;
    int to = 0;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: to = current - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: to = current + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count - 1; break;
    default: return std::nullopt;
    }
    // For example, Left at index 0 gives -1, which clamps to 0, and End with 10 frames gives 9.
    return std::clamp(to, 0, count - 1);
}

bool KeyStepper::handleKey(int key, Qt::KeyboardModifiers modifiers) const {
    if (key == Qt::Key_Space && !(modifiers & ~Qt::KeypadModifier)) {
        if (!togglePlay) return false;
        togglePlay();
        return true;
    }
    // A stepper lacking any of the three callbacks steps nothing.
    if (!count || !current || !go) return false;
    const int n = count();
    const std::optional<int> to = steppedIndex(key, modifiers, current(), n);
    if (!to) return false;
    if (*to != current()) go(*to);
    return true;  // at either end the key is still ours: the list or view must not scroll away
}

KeyStepper listStepper(QListWidget* list) {
    KeyStepper s;
    s.count = [list] { return list->count(); };
    s.current = [list] { return list->currentRow(); };
    s.go = [list](int row) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        if (QListWidgetItem* item = list->item(row)) {
            list->scrollToItem(item);
            // Handlers connected to itemClicked then run as if the row had been clicked.
            emit list->itemClicked(item);
        }
    };
    return s;
}

namespace {

class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, KeyStepper stepper) : QObject(parent), stepper_(std::move(stepper)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Asked first whether the key is wanted, so that no shortcut takes it away.
        if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool mine = k->key() == Qt::Key_Space ? static_cast<bool>(stepper_.togglePlay)
                                                        : steppedIndex(k->key(), k->modifiers(), 0, 1).has_value();
            if (!mine || (k->modifiers() & ~Qt::KeypadModifier)) return false;
            if (e->type() == QEvent::ShortcutOverride) {
                // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress to the widget
                // instead of firing a shortcut.
                e->accept();
                return true;
            }
            return stepper_.handleKey(k->key(), k->modifiers());
        }
        return QObject::eventFilter(watched, e);
    }

private:
    KeyStepper stepper_;
};

}  // namespace

void installKeyStepping(QWidget* widget, KeyStepper stepper) {
    // The filter is parented to the widget, so it is deleted with it.
    auto* filter = new KeyFilter(widget, std::move(stepper));
    widget->installEventFilter(filter);
}

}  // namespace pel
