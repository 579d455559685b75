#include "MediaPlayer.h"

#include "runtime/HandlerGate.h"
#include "runtime/MessageBoxes.h"
#include "FileTurns_p.h"
#include "runtime/RuntimeError.h"
#include "text/SystemErrors.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

#include <sys/stat.h>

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

namespace {

// A file that is not a regular one, by its type (the S_IFMT bits of its mode).
QString specialFileKind(int type)
{
    switch (type) {
    case S_IFIFO: return QStringLiteral("命名管道");
    case S_IFSOCK: return QStringLiteral("套接字");
    case S_IFCHR: return QStringLiteral("字符设备（例如终端）");
    case S_IFBLK: return QStringLiteral("块设备（例如整个磁盘）");
    }
    return QStringLiteral("特殊文件");
}

// What the user is told when a source does not play, naming the path as it was given.
QString failureMessage(Playback::Failure failure, int cause, const QString &path)
{
    switch (failure) {
    case Playback::Failure::Missing:
        return QStringLiteral("找不到文件“%1”。").arg(path);
    case Playback::Failure::NoPermission:
        return QStringLiteral("无法打开文件“%1”：没有读取它的权限。").arg(path);
    case Playback::Failure::IsFolder:
        return QStringLiteral("无法播放“%1”：它是一个文件夹，不是音频文件。").arg(path);
    case Playback::Failure::NotRegularFile:
        return QStringLiteral("无法播放“%1”：它是%2，不是普通文件。只能播放存放在磁盘上的 MP3 文件。")
            .arg(path, specialFileKind(cause));
    case Playback::Failure::NotOpened:
        return QStringLiteral("无法打开文件“%1”：%2。").arg(path, text::systemErrorText(cause));
    case Playback::Failure::ReadError:
        return QStringLiteral("读取文件“%1”时出错：%2。").arg(path, text::systemErrorText(cause));
    case Playback::Failure::NotAnswering:
        return QStringLiteral("无法播放“%1”：这个文件没有响应，读了 %2 秒仍读不到任何内容。"
                              "它所在的网络位置或磁盘可能已经停止响应。")
            .arg(path)
            .arg(FileTurn::NoAnswerMs / 1000);
    case Playback::Failure::NotAudio:
        return QStringLiteral("无法播放“%1”：它不是可以播放的音频文件，或者文件已损坏。").arg(path);
    case Playback::Failure::NoSoundServer:
        return QStringLiteral("无法播放“%1”：连接不上声音服务器。\n"
                              "请确认系统的声音服务（PulseAudio 或 PipeWire）正在运行。")
            .arg(path);
    case Playback::Failure::SoundServerLost:
        return QStringLiteral("播放“%1”时，与声音服务器的连接中断了。").arg(path);
    case Playback::Failure::SoundServerNotAnswering:
        return QStringLiteral("无法播放“%1”：声音服务器没有响应，%2 秒内没有接收任何声音。\n"
                              "请检查系统的声音服务（PulseAudio 或 PipeWire）。")
            .arg(path)
            .arg(Playback::ServerNoAnswerSeconds);
    case Playback::Failure::None:
        break;
    }
    return QStringLiteral("无法播放“%1”。").arg(path);
}

// A path too long to read within a sentence goes after it, on a line of its own, so that the
// cause is what the user sees first.
QString withPathPlaced(const QString &message, const QString &path)
{
    constexpr qsizetype kInlinePathCharacters = 60;
    const QString quoted = QStringLiteral("“%1”").arg(path);
    if (path.size() <= kInlinePathCharacters || !message.contains(quoted))
        return message;
    return QString(message).remove(quoted) + QStringLiteral("\n\n文件：") + quoted;
}

// The name the sound server shows for the component's sound: its window's title.
QByteArray soundName(const QObject *owner)
{
    const auto *window = qobject_cast<const QWidget *>(owner);
    const QString title = window ? window->windowTitle() : QString();
    return (title.isEmpty() ? QCoreApplication::applicationName() : title).toUtf8();
}

} // namespace

MediaPlayer::MediaPlayer(const QByteArray &storedState, QObject *owner)
    : Dispatch(owner),
      m_messages([this](const QString &prompt, int style, const QString &title) {
          // The box belongs to the window the component lives in.
          runtime::showMessage(prompt, style, title, qobject_cast<QWidget *>(parent()));
      }),
      m_playback(this, soundName(owner))
{
    const StateRecord state = readState(storedState);
    m_source = state.values[kStoredSource - 1].toString();
    m_startSwitch = state.values[kStoredStartSwitch - 1].toBool();
    const double decibels = state.values[kStoredVolume - 1].toInt32() / 100.0;
    m_volume = std::clamp(std::pow(10.0, decibels / 20.0), 0.0, 1.0);
    m_plays = state.values[kStoredPlayCount - 1].toInt32();
    m_speed = state.values[kStoredRate - 1].toDouble();
    m_playback.onFailure = [this](Playback::Failure failure, int cause, const QString &path) {
        runtime::runHandler([&] { tell(withPathPlaced(failureMessage(failure, cause, path), path)); });
    };
    m_playback.onEnded = [this] { noteState(); };
    m_playback.onFound = [this](const QByteArray &file, const TrackTags &tags) {
        m_track.isRead = true;
        m_track.file = file;
        m_track.tags = tags;
        emit trackChanged();
    };
}

// The sound ends with the component (its playback stops as it goes).
MediaPlayer::~MediaPlayer() = default;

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
    throw runtime::RuntimeError(QStringLiteral("对象不支持此属性：成员 %1").arg(memberId));
}

Variant MediaPlayer::call(int memberId, const QList<Variant> &arguments)
{
    if (memberId != StopMember)
        throw runtime::RuntimeError(QStringLiteral("对象不支持此方法：成员 %1").arg(memberId));
    if (!arguments.isEmpty())
        throw runtime::RuntimeError(
            QStringLiteral("参数个数不对：成员 %1 不带参数，却收到 %2 个").arg(memberId).arg(arguments.size()));
    m_playback.stop();
    noteState();
    return Variant();
}

void MediaPlayer::start()
{
    m_playback.stop();
    if (m_source.isEmpty()) {
        noteState();
        tell(QStringLiteral("没有可播放的文件：文件路径是空的。\n请先在文件列表中选择一个 MP3 文件。"));
        return;
    }
    // The path is only ever a file name to open: no shell or command sees it. Whether it is
    // there and what it is shows on the reader's thread: looking at it here could hold up
    // the window on a file system that does not answer.
    m_playback.start({m_source, m_plays, m_speed, m_volume});
    m_track = {m_track.number + 1, m_source, false, {}, {}};
    emit trackChanged();
    noteState();
}

void MediaPlayer::pause()
{
    m_playback.pause(true);
    noteState();
}

void MediaPlayer::resume()
{
    m_playback.pause(false);
    noteState();
}

void MediaPlayer::setVolume(double volume)
{
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : m_volume;
    if (volume == m_volume)
        return;
    m_volume = volume;
    m_playback.setVolume(volume);
    emit volumeChanged();
}

void MediaPlayer::noteState()
{
    const bool paused = m_playback.isPaused();
    if (paused != m_announcedPaused) {
        m_announcedPaused = paused;
        emit pausedChanged(paused);
    }
    const bool playing = m_playback.isPlaying();
    if (playing == m_announcedPlaying)
        return;
    m_announcedPlaying = playing;
    emit playingChanged(playing);
}

void MediaPlayer::tell(const QString &message)
{
    // Messages carry the name of the window the component lives in.
    auto *window = qobject_cast<QWidget *>(parent());
    m_messages(message, runtime::MessageWarning, window ? window->windowTitle() : QString());
}

void MediaPlayer::setMessageSink(MessageSink sink) { m_messages = std::move(sink); }

} // namespace media
