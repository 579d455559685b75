// The package reader on any bytes: the stored object (with or without its header), every
// stream of the compound file, then the packaged file. A malformed input may only end in
// FormatError; whatever is read must stay within what the input holds.

#include "compoundfile/CompoundFile.h"
#include "compoundfile/PackagedFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray object = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const compoundfile::Package split = compoundfile::Package::split(object);
        const compoundfile::CompoundFile file(split.compoundFile);
        qint64 total = 0;
        for (const auto &stream : file.streams()) {
            const QByteArray bytes = file.read(stream);
            if (quint64(bytes.size()) != stream.size)
                std::abort(); // a stream is read exactly to its size or not at all
            total += bytes.size();
        }
        // Streams may share sectors only within what the file holds.
        if (total > qint64(file.streams().size()) * split.compoundFile.size())
            std::abort();
        const compoundfile::PackagedFile packaged = compoundfile::PackagedFile::parse(file.read(QStringLiteral("\001Ole10Native")));
        if (packaged.contents.size() > split.compoundFile.size() || packaged.trailingBytes < 0)
            std::abort();
        packaged.labelText();
    } catch (const compoundfile::FormatError &) {
    }
    return 0;
}
