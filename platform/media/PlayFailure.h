#pragma once

namespace media {

// Why a source did not play, from opening its file to the sound server. The file's own
// failures come from opening and reading it (RegularFile, TrackReader), the rest from
// decoding and playing it (Playback); one list serves them all.
enum class PlayFailure {
    None,
    Missing,         // the file (or a folder on its path) is not there
    NoPermission,    // it may not be opened for reading
    IsFolder,        // it is a folder
    NotRegularFile,  // a named pipe, a socket, a terminal or another device
    NotOpened,       // it could not be opened for another reason
    ReadError,       // reading it failed part-way
    NotAnswering,    // reading it gave nothing for too long (a mount that hangs)
    NotAudio,        // it holds no sound the decoder understands
    NoSoundServer,   // there is no sound server to play it on
    SoundServerLost, // the sound server went away while it played
    SoundServerNotAnswering, // the sound server took no sound for too long (stopped, hung)
};

} // namespace media
