#include "Pictures.h"

#include "Colors.h"
#include "RuntimeError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QPalette>
#include <QtEndian>
#include <QApplication>

namespace platform {

namespace {

// Why the reader gave no picture, in the user's language (the reader's own text is English).
QString readerErrorText(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::UnsupportedFormatError: return QStringLiteral("不支持的图片格式");
    case QImageReader::InvalidDataError: return QStringLiteral("图片数据无效");
    case QImageReader::DeviceError: return QStringLiteral("读取出错");
    case QImageReader::FileNotFoundError: return QStringLiteral("找不到图片");
    case QImageReader::UnknownError: break;
    }
    return QStringLiteral("未知的图片错误");
}

QList<QImage> readAll(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QList<QImage> images;
    do {
        QImage image = reader.read();
        if (image.isNull())
            break;
        images.append(image);
    } while (reader.jumpToNextImage());
    if (images.isEmpty())
        throw RuntimeError(QStringLiteral("无效的图片（%1）").arg(readerErrorText(reader.error())));
    return images;
}

// The colour depth of each image an icon file lists, in the order of its directory, which is
// the order the reader returns them in (the decoded images all come out as 32-bit).
QList<int> iconBitCounts(const QByteArray &bytes)
{
    constexpr qsizetype DirectoryStart = 6;
    constexpr qsizetype EntrySize = 16;
    constexpr qsizetype BitCountInEntry = 6;
    QList<int> counts;
    if (bytes.size() < DirectoryStart)
        return counts;
    const int entries = qFromLittleEndian<quint16>(bytes.constData() + 4);
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = DirectoryStart + EntrySize * i;
        if (bytes.size() - entry < EntrySize)
            break;
        counts.append(qFromLittleEndian<quint16>(bytes.constData() + entry + BitCountInEntry));
    }
    return counts;
}

} // namespace

QColor toQColor(std::int32_t color)
{
    const auto value = std::uint32_t(color);
    if ((value & 0xFF000000u) == 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFFu) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x08: return palette.color(QPalette::Text);
        case 0x0F: return palette.color(QPalette::Button);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

std::int32_t fromQColor(QColor color)
{
    return std::int32_t(std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8)
                        | (std::uint32_t(color.blue()) << 16));
}

QImage decodePicture(const QByteArray &bytes)
{
    return readAll(bytes).constFirst().convertToFormat(QImage::Format_RGB32);
}

QIcon decodeIcon(const QByteArray &bytes)
{
    // One icon for the same bytes: the pixmaps made from an icon are cached under that icon,
    // so a window that decoded its icon anew on every opening would leave a few kilobytes
    // behind each time. The cache goes with the application, before its pixmaps would outlive it.
    static QHash<QByteArray, QIcon> *decoded = nullptr;
    if (!decoded) {
        decoded = new QHash<QByteArray, QIcon>;
        qAddPostRoutine([] {
            delete decoded;
            decoded = nullptr;
        });
    }
    if (const auto found = decoded->constFind(bytes); found != decoded->constEnd())
        return *found;
    QIcon icon;
    for (const QImage &image : readAll(bytes))
        icon.addPixmap(QPixmap::fromImage(image));
    decoded->insert(bytes, icon);
    return icon;
}

QCursor pointerFromIcon(const QByteArray &bytes)
{
    const QList<QImage> images = readAll(bytes);
    const QList<int> bitCounts = iconBitCounts(bytes);
    const auto depthOf = [&](qsizetype i) { return i < bitCounts.size() ? bitCounts[i] : 0; };
    // The richest 32 x 32 image, else the largest one scaled to the pointer size.
    qsizetype bestIndex = 0;
    for (qsizetype i = 1; i < images.size(); ++i) {
        const bool bigger = images[i].width() > images[bestIndex].width();
        const bool richer = images[i].width() == images[bestIndex].width() && depthOf(i) > depthOf(bestIndex);
        if (bigger || richer)
            bestIndex = i;
    }
    QImage best = images[bestIndex];
    if (best.size() != QSize(32, 32))
        best = best.scaled(32, 32);
    return QCursor(QPixmap::fromImage(best), 16, 16);
}

} // namespace platform
