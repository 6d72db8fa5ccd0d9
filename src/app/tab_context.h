#pragma once
// The seam between the main window and the tools' tab controllers.
//
// Each tool has a thin controller class in its own folder (src/stack/stack_tab.cpp, ...),
// derived from TabController. It receives the TabContext in its constructor and there finds
// its widgets by object name, sets them up and connects them to its handlers through the guard:
//
//     StackTab::StackTab(TabContext& ctx) : TabController(ctx) {
//         auto* open = ctx.widget<QPushButton>("stack_img_list_open");
//         ctx.guard().connect(open, &QPushButton::clicked, "stack_img_list_open_clicked",
//                             [this] { stack_img_list_open_clicked(); });
//     }
//
// The window creates the controllers in one place, main_wnd_UI::createTabControllers()
// (src/app/tab_controllers.cpp), in the order the tools are wired at start-up; adding a tab
// is one line there. State the tools share (working directory, file list, filter, sharpening
// level, region rectangle) lives in SharedState, owned by the window. The stacking, mosaic and
// animation tabs each keep their own list of inputs with its folder (FileList): what a tab shows
// is what it acts on; the working directory only says where the next dialog starts.

#include <QMainWindow>
#include <QObject>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dialogs.h"

namespace pel::app {

// A text of the window in the user's language (the catalogue's context main_wnd_UI), for the
// tabs and the window alike.
QString translated(const char* source);

// The line of a button pressed with nothing to work on: a button never does nothing in silence.
inline constexpr const char* kNothingOpen =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Aucune image ouverte : ouvrir d'abord une image");

}  // namespace pel::app
#include "app/guard.h"
#include "core/file_list.h"
#include "widgets/view_items.h"

class QProgressBar;
class QStatusBar;
class QWidget;

namespace pel {
class ImageView;
}  // namespace pel

namespace pel::app {

class IniFile;
class TabJob;

struct SharedState {
    std::string working_dir;             // every dialog starts here; opening a file moves it there
    QString pattern;                     // filter last chosen in an image-open dialog
    int sharp_level = 3;                 // sharpening level last used (1..3)
    QPointer<RectRoi> myROI;             // the one region rectangle (animation ROI, crop preview);
                                         // null again once its view deletes it
};

class TabContext {
public:
    TabContext(QMainWindow* window, SharedState& state, Dialogs& dialogs, Guard& guard)
        : window_(window), state_(state), dialogs_(dialogs), guard_(guard) {}

    QMainWindow* window() const { return window_; }
    SharedState& state() const { return state_; }
    Dialogs& dialogs() const { return dialogs_; }
    Guard& guard() const { return guard_; }
    QStatusBar* statusBar() const;

    // The form's widget of that object name and kind; throws std::logic_error naming it when
    // the form lacks it (a fault of the form, found at start-up).
    template <class T = QWidget>
    T* widget(const char* objectName) const {
        const QString name = QString::fromLatin1(objectName);
        T* w = static_cast<T*>(indexed(name, T::staticMetaObject));
        if (!w) w = window_->findChild<T*>(name);
        if (!w) throw std::logic_error(std::string("form: no widget ") + objectName + " of the expected kind");
        return w;
    }
    ImageView* view(const char* objectName) const;

    // Absolute path of a resource file (atlas images, ...): in `dir` when one was set (tests),
    // else in the program's resource directory.
    QString resourcePath(const QString& name) const;
    void setResourceDir(QString dir) { resourceDir_ = std::move(dir); }

    // A setting of the ini file (its text value), `fallback` when the key is missing. The
    // window hands its ini store over once built; it is read at each call, so a value loaded
    // after the tabs were made is seen.
    std::string iniValue(const std::string& key, const std::string& fallback = std::string()) const;
    void setIni(const IniFile* ini) { ini_ = ini; }

private:
    // The window's one child of that name and kind, from an index of the names made at the first
    // call (the tabs look up a few hundred names among a few thousand objects as they are made);
    // null when the index holds none or several (widget() then asks the window itself).
    QObject* indexed(const QString& name, const QMetaObject& kind) const;

    QMainWindow* window_;
    mutable QHash<QString, QList<QPointer<QObject>>> names_;
    mutable bool indexedNames_ = false;
    SharedState& state_;
    Dialogs& dialogs_;
    Guard& guard_;
    QString resourceDir_;
    const IniFile* ini_ = nullptr;
};

// Base of the tab controllers: a QObject child of the window, so that connections made with
// it as context end with it.
class TabController : public QObject {
public:
    explicit TabController(TabContext& ctx) : QObject(ctx.window()), ctx_(ctx) {}

protected:
    // Connects the form's button `name` to `fn`, run inside the guard under the handler's name.
    void button(const char* name, const char* handler, std::function<void()> fn);
    // Calls `shown` whenever the tab page `pageName` comes to the front, and once when the window
    // is built (what it shows may have been set by the ini file or another tab meanwhile).
    void onShown(const char* pageName, std::function<void()> shown);
    // The form's view `name`, its histogram, region and menu buttons shown or hidden, on the dark
    // background of the solar views when `dark`.
    ImageView* setUpView(const char* name, bool buttons, bool dark);
    // The tab's job, named `name`: `inputs` are off while it runs; `bar` (optional) shows its
    // progress, with a Stop button named `stopName` right after it (none when null);
    // `stoppedLine`, a catalogue text, is printed when the user stops it (null: the job's own).
    TabJob* makeJob(const char* name, std::vector<QWidget*> inputs, QProgressBar* bar = nullptr,
                    const char* stopName = nullptr, const char* stoppedLine = nullptr);

    TabContext& ctx_;
};

}  // namespace pel::app
