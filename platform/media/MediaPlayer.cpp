#include "MediaPlayer.h"

#include "Application.h"
#include "MsgBox.h"
#include "RuntimeError.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cmath>

namespace media {

namespace {

using T = VarType;

// The component's stored values, in their order, by type. The ones it acts on have a name
// below; the others are kept as stored.
constexpr std::array<VarType, 61> kStoredTypes = {
    T::Int32,  T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Empty,  T::Int16,  // 1-8
    T::Empty,  T::Bool,   T::Int32,  T::String, T::Double, T::String, T::Bool,   T::Int32,  // 9-16
    T::Double, T::Int32,  T::String, T::UInt32, T::UInt32, T::Int32,  T::Int32,  T::Bool,   // 17-24
    T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::String, T::Bool,   T::Int32,  T::Bool,   // 25-32
    T::Int32,  T::Bool,   T::Double, T::String, T::String, T::String, T::Double, T::Double, // 33-40
    T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   // 41-48
    T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   T::Bool,   // 49-56
    T::Int32,  T::UInt32, T::Bool,   T::Int32,  T::Bool,                                  // 57-61
};

// Positions (from 1) of the stored values the component acts on.
constexpr int kStoredSource = 12;      // string: the source it starts with
constexpr int kStoredStartSwitch = 15; // Boolean: the start switch it starts with
constexpr int kStoredVolume = 22;      // int32: hundredths of a decibel below full volume
constexpr int kStoredPlayCount = 33;   // int32: how many times a source plays
constexpr int kStoredRate = 35;        // double: playback speed, 1 is normal

} // namespace

StateRecord MediaPlayer::readState(const QByteArray &storedState)
{
    StateRecord record = StateRecord::parse(storedState);
    if (record.values.size() != qsizetype(kStoredTypes.size()))
        throw StateRecordError(storedState.size(), QStringLiteral("记录有 %1 个值，应为 %2 个")
                                                       .arg(record.values.size())
                                                       .arg(kStoredTypes.size()));
    for (size_t i = 0; i < kStoredTypes.size(); ++i) {
        const VarType type = record.values[qsizetype(i)].type();
        if (type != kStoredTypes[i])
            throw StateRecordError(record.valueOffsets[qsizetype(i)],
                                   QStringLiteral("第 %1 个值是%2，应为%3")
                                           .arg(i + 1)
                                           .arg(typeName(type), typeName(kStoredTypes[i])));
    }
    const std::int32_t playCount = record.values[kStoredPlayCount - 1].toInt32();
    if (playCount < 1)
        throw StateRecordError(record.valueOffsets[kStoredPlayCount - 1],
                               QStringLiteral("播放次数 %1 应至少为 1").arg(playCount));
    const double rate = record.values[kStoredRate - 1].toDouble();
    if (!(rate > 0 && rate <= 16))
        throw StateRecordError(record.valueOffsets[kStoredRate - 1],
                               QStringLiteral("播放速度 %1 不在 0 到 16 之间").arg(rate));
    return record;
}

MediaPlayer::MediaPlayer(const QByteArray &storedState, QObject *owner) : Dispatch(owner)
{
    const StateRecord state = readState(storedState);
    m_source = state.values[kStoredSource - 1].toString();
    m_startSwitch = state.values[kStoredStartSwitch - 1].toBool();

    m_output = new QAudioOutput(this);
    const double decibels = state.values[kStoredVolume - 1].toInt32() / 100.0;
    m_output->setVolume(float(std::clamp(std::pow(10.0, decibels / 20.0), 0.0, 1.0)));
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
    m_player->setLoops(state.values[kStoredPlayCount - 1].toInt32());
    m_player->setPlaybackRate(state.values[kStoredRate - 1].toDouble());
    // Failures arrive after the call that caused them has returned; the message waits until
    // the back end's own signal has finished.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &detail) {
                playbackFailed(int(error), detail);
            },
            Qt::QueuedConnection);
    // A file the back end opens without an error can still hold no sound (a picture renamed
    // .mp3 opens as a still image and "plays" in silence): once it is loaded, it must have audio.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                const bool loaded = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
                    || status == QMediaPlayer::EndOfMedia;
                if (status == QMediaPlayer::InvalidMedia || (loaded && !m_player->hasAudio()))
                    playbackFailed(int(QMediaPlayer::FormatError), QStringLiteral("no audio stream"));
            },
            Qt::QueuedConnection);
}

MediaPlayer::~MediaPlayer()
{
    // The sound ends with the component.
    if (m_player)
        m_player->stop();
}

void MediaPlayer::put(int memberId, const Variant &value)
{
    switch (memberId) {
    case SourceMember:
        m_source = value.toString();
        return;
    case StartSwitchMember:
        m_startSwitch = value.toBool();
        if (m_startSwitch)
            start();
        return;
    }
    throw platform::RuntimeError(QStringLiteral("对象不支持此属性：成员 %1").arg(memberId));
}

Variant MediaPlayer::call(int memberId, const QList<Variant> &arguments)
{
    if (memberId != StopMember)
        throw platform::RuntimeError(QStringLiteral("对象不支持此方法：成员 %1").arg(memberId));
    if (!arguments.isEmpty())
        throw platform::RuntimeError(
            QStringLiteral("参数个数不对：成员 %1 不带参数，却收到 %2 个").arg(memberId).arg(arguments.size()));
    stop();
    return Variant();
}

bool MediaPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaPlayer::start()
{
    m_player->stop();
    m_failureShown = false;
    // The path is only ever a file name for the back end: no shell or command sees it.
    if (m_source.isEmpty()) {
        tell(QStringLiteral("没有可播放的文件：文件路径是空的。\n请先在文件列表中选择一个 MP3 文件。"));
        return;
    }
    const QFileInfo file(m_source);
    if (!file.exists()) {
        tell(QStringLiteral("找不到文件“%1”。").arg(m_source));
        return;
    }
    if (file.isDir()) {
        tell(QStringLiteral("“%1”是一个文件夹，不是音频文件。").arg(m_source));
        return;
    }
    if (!file.isReadable()) {
        tell(QStringLiteral("无法读取文件“%1”：没有读取它的权限。").arg(m_source));
        return;
    }
    // The source is loaded afresh every time: the back end, given the same source again after
    // a stop, sometimes plays it to the end in silence.
    m_player->setSource(QUrl());
    m_player->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    m_player->play();
}

void MediaPlayer::stop()
{
    m_player->stop();
}

void MediaPlayer::playbackFailed(int error, const QString &detail)
{
    if (m_failureShown || error == QMediaPlayer::NoError)
        return;
    m_failureShown = true;
    m_player->stop();
    const QString path = m_player->source().toLocalFile();
    QString message;
    if (detail.contains(QLatin1String("missing a plug-in")))
        message = QStringLiteral("无法播放“%1”：缺少解码这种文件所需的 GStreamer 插件"
                                 "（例如 gstreamer1.0-plugins-good）。")
                      .arg(path);
    else if (error == QMediaPlayer::AccessDeniedError)
        message = QStringLiteral("无法读取文件“%1”：没有读取它的权限。").arg(path);
    else if (error == QMediaPlayer::ResourceError || error == QMediaPlayer::FormatError)
        message = QStringLiteral("无法播放“%1”：它不是可以播放的音频文件，或者文件已损坏。").arg(path);
    else
        message = QStringLiteral("无法播放“%1”：%2").arg(path, detail);
    platform::runHandler([&] { tell(message); });
}

void MediaPlayer::tell(const QString &message)
{
    // Messages carry the name of the window the component lives in.
    const auto *window = qobject_cast<const QWidget *>(parent());
    platform::MsgBox(message, platform::MsgBoxWarning, window ? window->windowTitle() : QString());
}

} // namespace media
