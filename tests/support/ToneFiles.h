#pragma once

// Sound for tests: a sine tone as WAV, made into MP3 by lame (a tool we did not write), and
// the loudness of what a sound server's monitor recorded.

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

namespace tones {

constexpr int kRate = 44100;

// A mono 16-bit WAV file of a sine tone.
inline QByteArray sineWav(double frequency, double seconds, double amplitude)
{
    const int frames = int(kRate * seconds);
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (int i = 0; i < frames; ++i)
        out << qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / kRate)));
    return wav;
}

// The bytes of a 128 kbit/s MP3 of a 440 Hz tone at half scale, made by lame with the extra
// arguments given (tags, for example); empty when lame fails.
inline QByteArray toneMp3(double seconds, const QStringList &lameArguments = {})
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
    QFile file(wav);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return {};
    file.write(sineWav(440, seconds, 0.5));
    file.close();
    QProcess lame;
    lame.start(QStringLiteral("lame"), QStringList{"--quiet", "-b", "128"} + lameArguments + QStringList{wav, mp3});
    if (!lame.waitForFinished(30000) || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0)
        return {};
    QFile out(mp3);
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

// Root mean square of signed 16-bit little-endian samples, as a fraction of full scale.
// The sound behind an ID3 version 2.4 tag holding only a title frame (UTF-8), of any size:
// tagging programs take the title as an argument, which cannot hold megabytes.
inline QByteArray withId3Title(const QByteArray &title, const QByteArray &sound)
{
    const auto syncSafe = [](quint32 n) {
        QByteArray bytes(4, '\0');
        for (int i = 3; i >= 0; --i, n >>= 7)
            bytes[i] = char(n & 0x7f);
        return bytes;
    };
    const QByteArray frame = "TIT2" + syncSafe(quint32(title.size() + 1)) + QByteArray(2, '\0') + '\x03' + title;
    return "ID3" + QByteArray("\x04\x00\x00", 3) + syncSafe(quint32(frame.size())) + frame + sound;
}

inline double rms(const QByteArray &samples)
{
    const qsizetype count = samples.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qint16 s = qint16(quint16(quint8(samples[2 * i])) | quint16(quint8(samples[2 * i + 1])) << 8);
        sum += double(s) * s;
    }
    return std::sqrt(sum / double(count)) / 32768.0;
}

} // namespace tones
