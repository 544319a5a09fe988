#pragma once
// An HTTP server on 127.0.0.1 for the download tests, on its own thread.
//   /files/<name>  the body set with SetFile (404 when none); requests are counted per name
//   /stall         accepts the request and sends nothing until the server stops
//   /drip          DRIP_PIECES pieces of DRIP_PIECE bytes with a length; piece n is sent once
//                  ReleasePieces(n) allowed it
//   /drip-fine     the same with FINE_PIECES pieces of FINE_PIECE bytes
//   /drip-unsized  the /drip body without a length (chunked), released the same way

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class DataSink;
class Server;
}  // namespace httplib

namespace DownloadTest {

class SongServer {
public:
    static constexpr int DRIP_PIECES = 5;
    static constexpr std::size_t DRIP_PIECE = 4096;
    static constexpr int FINE_PIECES = 400;
    static constexpr std::size_t FINE_PIECE = 10;

    SongServer();
    ~SongServer();
    SongServer(const SongServer&) = delete;
    SongServer& operator=(const SongServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void SetFile(const std::string& name, std::string body);
    int Hits(const std::string& name) const;
    void ReleasePieces(int count) { releasedPieces = count; }
    static std::string DripBody();
    void Stop();

    std::atomic<int> stallRequests{0};

private:
    // Waits until the piece of `pieceSize` bytes at `offset` is released, then sends it; false when the
    // server stops first.
    bool SendPiece(std::size_t offset, std::size_t pieceSize, httplib::DataSink& sink);

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> releasedPieces{0};
    mutable std::mutex mutex;
    std::map<std::string, std::string> files;  // guarded by mutex
    std::map<std::string, int> hits;           // guarded by mutex
    int port = 0;
};

// A local port with nothing listening on it.
int ClosedPort();

// Standard MIDI File bytes: format 1, 480 ticks per quarter note, tempo 500,000 us, 4/4.
// With `withNoteTrack` track 0 sounds note 60 for a quarter and track 1 holds notes 64 and 67 of an
// eighth each; without it the file has track 0 only.
std::string MidiFile(bool withNoteTrack);

}  // namespace DownloadTest
