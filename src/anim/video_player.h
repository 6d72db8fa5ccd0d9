#pragma once
// The animation tab's video player. Playing an MP4 needs Qt Multimedia, which brings GStreamer,
// PulseAudio and a score of codec libraries: they live in a module beside the program, loaded
// the first time a video is shown, so that the window starts without them.

#include <QString>

class QObject;
class QWidget;

namespace pel::anim {

// File name of the module (found as core/module.h's module_path says).
inline constexpr const char* kPlayerModuleFile = "pelorin-player.so";

// Entry points of the module, looked up by these names.
// A video surface (a QVideoWidget) child of `parent`.
using VideoSurfaceEntry = QWidget* (*)(QWidget* parent);
inline constexpr const char* kVideoSurfaceEntryName = "pelorin_video_surface";
// A new player (a QMediaPlayer, child of `parent`) that plays `file` once on `surface`, a
// surface the module made; null when it is not one.
using PlayVideoEntry = QObject* (*)(QWidget* surface, const QString& file, QObject* parent);
inline constexpr const char* kPlayVideoEntryName = "pelorin_play_video";

// The player's property "playbackState" (QMediaPlayer::PlaybackState): playing, paused; its
// slots play() and pause() drive it.
inline constexpr int kPlayerPlaying = 1;
inline constexpr int kPlayerPaused = 2;

}  // namespace pel::anim
