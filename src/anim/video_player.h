#pragma once
// The animation tab's video player. Playing an MP4 needs Qt Multimedia, which brings GStreamer,
// PulseAudio and a score of codec libraries: the player is a plugin of the program
// (core/plugins.h), loaded the first time a video is shown, so that the window starts without
// them.

#include <QString>
#include <QtPlugin>

class QWidget;

namespace pel::anim {

class VideoPlayer {
public:
    enum class State { Stopped, Playing, Paused };

    virtual ~VideoPlayer() = default;
    // The picture of the video, a child of the widget the player was made for.
    virtual QWidget* surface() = 0;
    // Plays `file` once from its start (a former playback ends).
    virtual void play(const QString& file) = 0;
    virtual void pause() = 0;
    // Goes on after a pause.
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    // The file of the last play(), empty before.
    virtual QString source() const = 0;
    virtual bool reachedEnd() const = 0;
    virtual qint64 positionMs() const = 0;
    // The film's length once known, else 0.
    virtual qint64 durationMs() const = 0;
    // Why the playback failed, empty when it did not.
    virtual QString error() const = 0;
};

// What the plugin offers: players.
class VideoPlayerMaker {
public:
    virtual ~VideoPlayerMaker() = default;
    // A new player whose surface is a child of `parent`; the caller owns it.
    virtual VideoPlayer* make(QWidget* parent) = 0;
};

// File name of the plugin in the program's library folder.
inline constexpr const char* kPlayerPlugin = "pelorin-player";

}  // namespace pel::anim

#define PELORIN_VIDEO_PLAYER_IID "org.pelorin.VideoPlayer/1"
Q_DECLARE_INTERFACE(pel::anim::VideoPlayerMaker, PELORIN_VIDEO_PLAYER_IID)
