// The animation tab's player (see anim/video_player.h): Qt Multimedia's player and video widget.

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoWidget>

#include "anim/video_player.h"

namespace pel::anim {

namespace {

// Wraps one QVideoWidget and a QMediaPlayer that is created at the first play() and replaced at
// each later one; before that, every query answers as for a stopped player with no file.
class MediaPlayer : public VideoPlayer {
public:
    explicit MediaPlayer(QWidget* parent) : video_(new QVideoWidget(parent)) {}
    // The players are children of the surface, which its parent widget owns.
    ~MediaPlayer() override { delete player_; }

    QWidget* surface() override { return video_; }

    void play(const QString& file) override {
        // A new player for each playback; the former one goes.
        if (player_) {
            player_->stop();
            // deleteLater defers destruction to the event loop, so a play() reached from one of
            // the former player's own signals does not delete it while it is still running.
            player_->deleteLater();
        }
        // Parented to the surface, so deleting the widget takes the player along, and the QPointer
        // then reads null.
        player_ = new QMediaPlayer(video_);
        player_->setVideoOutput(video_);
        player_->setSource(QUrl::fromLocalFile(file));
        // One loop only, so playback ends at the last frame and reachedEnd() can become true.
        player_->setLoops(1);
        player_->play();
    }
    void pause() override {
        if (player_) player_->pause();
    }
    void resume() override {
        if (player_) player_->play();
    }
    void stop() override {
        if (player_) player_->stop();
    }
    State state() const override {
        if (!player_) return State::Stopped;
        switch (player_->playbackState()) {
        case QMediaPlayer::PlayingState: return State::Playing;
        case QMediaPlayer::PausedState: return State::Paused;
        // StoppedState, and any state not listed, counts as Stopped.
        default: return State::Stopped;
        }
    }
    QString source() const override { return player_ ? player_->source().toLocalFile() : QString(); }
    bool reachedEnd() const override { return player_ && player_->mediaStatus() == QMediaPlayer::EndOfMedia; }
    qint64 positionMs() const override { return player_ ? player_->position() : 0; }
    qint64 durationMs() const override { return player_ ? player_->duration() : 0; }
    QString error() const override {
        return player_ && player_->error() != QMediaPlayer::NoError ? player_->errorString() : QString();
    }

private:
    QPointer<QVideoWidget> video_;
    // QPointer fields turn null when Qt deletes their objects, so the null checks in each method
    // also cover a surface or player deleted by its parent.
    QPointer<QMediaPlayer> player_;
};

}  // namespace

class PlayerPlugin : public QObject, public VideoPlayerMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PELORIN_VIDEO_PLAYER_IID)
    Q_INTERFACES(pel::anim::VideoPlayerMaker)

public:
    // The plugin keeps nothing; the returned player belongs to the caller.
    VideoPlayer* make(QWidget* parent) override { return new MediaPlayer(parent); }
};

}  // namespace pel::anim

#include "player_plugin.moc"
