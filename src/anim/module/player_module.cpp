// The animation tab's player (see anim/video_player.h): Qt Multimedia's player and video widget.

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

#include <type_traits>

#include "anim/video_player.h"

extern "C" {

// Makes the widget the player draws into, owned by `parent` as a Qt child.
QWidget* pelorin_video_surface(QWidget* parent) { return new QVideoWidget(parent); }

// Returns null when `surface` is not a QVideoWidget; otherwise returns a player owned by `parent`
// that is already playing the local file once.
QObject* pelorin_play_video(QWidget* surface, const QString& file, QObject* parent) {
    auto* video = qobject_cast<QVideoWidget*>(surface);
    if (!video) return nullptr;
    auto* player = new QMediaPlayer(parent);
    player->setVideoOutput(video);
    player->setSource(QUrl::fromLocalFile(file));
    player->setLoops(1);
    player->play();
    return player;
}
}

// These asserts keep both entry points matching the pointer types the loader declares, and keep
// the state values it compares equal to Qt's own.
static_assert(std::is_same_v<decltype(&pelorin_video_surface), pel::anim::VideoSurfaceEntry>);
static_assert(std::is_same_v<decltype(&pelorin_play_video), pel::anim::PlayVideoEntry>);
static_assert(QMediaPlayer::PlayingState == pel::anim::kPlayerPlaying);
static_assert(QMediaPlayer::PausedState == pel::anim::kPlayerPaused);
