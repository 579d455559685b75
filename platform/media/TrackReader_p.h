#pragma once

#include "RegularFile_p.h"
#include "TrackTags.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace media {

// Reads the file of one play on a thread of its own, a little ahead of the decoder, so that
// neither opening nor reading can hold up the sound thread: a named pipe, a terminal or a
// network mount that stops answering keeps only this reader's thread waiting. Only a regular
// file (after following links) is read (see RegularFile).
//
// The reader's owner takes what has been read whenever it is told (`wake`) that there is
// news. Letting go of the reader never waits: its thread closes the file as soon as it
// notices, which for a read that hangs is when that read comes back.
class TrackReader
{
public:
    using Failure = RegularFile::Failure;
    // The file the path was found to mean, told once, before its first bytes or its failure
    // (unless it does not answer).
    struct Found {
        QByteArray file; // the bytes of its absolute path on disk
        TrackTags tags;  // empty when it could not be opened
    };
    struct News {
        std::optional<Found> found;
        QByteArray bytes;         // read since the last take, in order
        bool atEnd = false;       // the whole file has been read (and closed)
        Failure failure = Failure::None;
        // For NotRegularFile the file's type (the S_IFMT bits of its mode), for the other
        // failures the error number.
        int cause = 0;
    };

    // Starts reading the file the path means (see FileNames.h). `wake` is called on the
    // reader's thread after each change; it must stay callable as long as the program runs.
    TrackReader(const QString &path, std::function<void()> wake);
    ~TrackReader();
    TrackReader(const TrackReader &) = delete;
    TrackReader &operator=(const TrackReader &) = delete;

    // Whether take() has something new.
    bool hasNews() const;
    News take();

    struct State; // with the reader's thread

private:
    std::shared_ptr<State> m_state;
};

} // namespace media
