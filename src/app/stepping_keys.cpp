// The stepping keys of the whole window, set up in one place: every list steps its rows, a
// view that shows the images of a list steps that list, and the players play on Space.
#include <QListWidget>
#include <QPushButton>

#include "anim/anim_tab.h"
#include "anim/video_player.h"
#include "app/main_wnd_ui.h"
#include "widgets/image_view.h"
#include "widgets/key_stepping.h"

namespace pel::app {

void main_wnd_UI::connectSteppingKeys() {
    // Every list: Left / Right (and Up / Down), Home, End move its current row as a click does.
    for (QListWidget* list : findChildren<QListWidget*>()) installKeyStepping(list, listStepper(list));
    // The views that show the images of a list step that list.
    static const struct {
        const char* view;
        const char* list;
    } driven[] = {
        {"stack_image_view", "stack_img_list_view"}, {"select_image_view", "select_list_files"},
        {"mosa_image_view", "mosa_img_list_view"},   {"anim_image_view", "anim_list"},
    };
    for (const auto& d : driven) {
        auto* view = findChild<ImageView*>(d.view);
        auto* list = findChild<QListWidget*>(d.list);
        if (view && list) view->setKeyStepper(listStepper(list));
    }
    // The animation's video: Space pauses and plays it again, or plays the last video made. The
    // player's surface gets the keys once it is made.
    auto* anim = findChild<pel::anim::AnimTab*>();
    auto* play = findChild<QPushButton*>(QStringLiteral("anim_play_btn"));
    if (anim && play) {
        KeyStepper player;
        player.togglePlay = [anim, play] {
            using State = pel::anim::VideoPlayer::State;
            pel::anim::VideoPlayer* p = anim->videoPlayer();
            const State state = p ? p->state() : State::Stopped;
            if (state == State::Playing)
                p->pause();
            else if (state == State::Paused)
                p->resume();
            else
                play->click();
        };
        anim->onVideoSurface([player](QWidget* video) {
            video->setFocusPolicy(Qt::StrongFocus);
            installKeyStepping(video, player);
        });
        installKeyStepping(play, player);
    }
}

}  // namespace pel::app
