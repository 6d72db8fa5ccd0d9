// The stepping keys of the whole window, set up in one place: every list steps its rows, a
// view that shows the images of a list steps that list, and the players play on Space.
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QVideoWidget>

#include "anim/anim_tab.h"
#include "app/main_wnd_ui.h"
#include "ser/ser_tab.h"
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
    // The SER tab: its frames play on Space at the play button's pace, and the raw image steps
    // the frames too.
    if (auto* ser = findChild<ImageView*>("ser_view")) {
        ser->setPlaybackFps(pel::ser::SerTab::kPlayFps);
        if (auto* raw = findChild<ImageView*>("ser_raw_view")) {
            KeyStepper frames;
            frames.count = [ser] { return ser->hasImage() ? ser->frameCount() : 0; };
            frames.current = [ser] { return ser->currentIndex(); };
            frames.go = [ser](int i) { ser->setCurrentIndex(i); };
            frames.togglePlay = [ser] {
                if (ser->frameCount() > 1) ser->play(ser->isPlaying() ? 0.0 : ser->playbackFps());
            };
            raw->setKeyStepper(frames);
        }
    }
    // The animation's video: Space pauses and plays it again, or plays the last video made.
    auto* anim = findChild<pel::anim::AnimTab*>();
    auto* video = findChild<QVideoWidget*>(QStringLiteral("anim_video_player"));
    auto* play = findChild<QPushButton*>(QStringLiteral("anim_play_btn"));
    if (anim && video && play) {
        video->setFocusPolicy(Qt::StrongFocus);
        KeyStepper player;
        player.togglePlay = [anim, play] {
            QMediaPlayer* p = anim->mediaPlayer();
            if (p && p->playbackState() == QMediaPlayer::PlayingState)
                p->pause();
            else if (p && p->playbackState() == QMediaPlayer::PausedState)
                p->play();
            else
                play->click();
        };
        installKeyStepping(video, player);
        installKeyStepping(play, player);
    }
}

}  // namespace pel::app
