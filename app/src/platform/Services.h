#pragma once
// The services a host installs for the app: the phone platform's facilities as small
// interfaces. Each has a real implementation (platform/qt) and a test one (platform/testing).
// No Qt type crosses this header.

#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TextField;

using Bytes = std::vector<std::uint8_t>;

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowUtcMillis() const = 0;  // milliseconds since the Unix epoch, UTC
    virtual int utcOffsetSeconds() const = 0;       // the device's offset from UTC, east positive
};

class Random {
public:
    virtual ~Random() = default;
    virtual double next() = 0;  // uniform in [0, 1)
};

// App-private files. Paths are relative to the data directory chosen by the host.
class Storage {
public:
    virtual ~Storage() = default;
    virtual std::string root() const = 0;                                        // absolute data directory
    virtual bool exists(const std::string& path) const = 0;                      // file or folder
    virtual bool remove(const std::string& path) = 0;                            // a file; false if it failed
    virtual std::vector<std::string> list(const std::string& folder) const = 0;  // entry names
    virtual std::optional<Bytes> read(const std::string& path) const = 0;
    // Writes in the background, creating folders; `done` (optional) runs on the UI thread.
    virtual void writeAsync(const std::string& path, Bytes bytes, std::function<void(bool ok)> done) = 0;
};

// Secrets kept outside the data directory, so that a copy of that directory alone opens nothing
// (a phone's keystore; on the desktop a file only its owner may read).
class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The install's database key: made from the system's CSPRNG on first use and the same from
    // then on. Nothing when it can be neither read nor made; it is never replaced, as the
    // database would be lost with it.
    virtual std::optional<std::string> databaseKey() = 0;
};

struct HttpRequest {
    enum class Method { Get, Post } method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string userAgent;
    Bytes body;             // POST only
    int timeoutMs = 30000;  // silence between bytes; ends in a failure
    // The whole exchange, from send() to the answer's last byte: a server that drips its answer
    // never outlasts it. Ends in a failure.
    int deadlineMs = 60000;
    // An answer body longer than this fails like a transport error as soon as the limit is
    // passed, so an endless answer never fills the memory.
    std::int64_t maxAnswerBytes = 16 * 1024 * 1024;
    // Optional: the body's bytes sent so far and in all, as the upload goes, on the UI thread.
    std::function<void(std::int64_t sent, std::int64_t total)> progress;
    // The server may hold it open until it has something to say (a pull): nobody waits for it.
    bool held = false;
};

struct HttpResponse {
    bool ok = false;  // a 2xx answer
    int status = 0;   // 0 when no answer arrived (transport error, time-out)
    Bytes body;
    std::string error;                // transport error text, for debug output only
    std::int64_t received = 0;        // bytes of the answer body that arrived, also when it failed
    bool certificateRefused = false;  // the server's TLS certificate was not trusted
};

using RequestId = std::uint64_t;

class Http {
public:
    virtual ~Http() = default;
    // Completion is delivered later on the UI thread, never inside send().
    virtual RequestId send(HttpRequest request, std::function<void(const HttpResponse&)> done) = 0;
    // Abandons a running request: its completion never runs. Unknown ids are ignored.
    virtual void abort(RequestId id) = 0;
    virtual bool inFlight() const = 0;
    // A request is in flight that is not `held`: what a person or a script would wait for.
    virtual bool awaitingAnswer() const = 0;
    // Trusts the certificate authorities of a PEM file beside the system's, for a deployment
    // with an authority of its own; false when the file holds none.
    virtual bool trustAuthorities(const std::string& pemFile) = 0;
};

using LoadId = std::uint64_t;

// The device pixels a picture is shown on; a side of 0 asks nothing of that side.
struct PictureSize {
    int width = 0;
    int height = 0;
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    virtual std::optional<Image> decode(const Bytes& bytes) const = 0;
    virtual Bytes encodeJpeg(const Image& image, int quality) const = 0;
    // The image smoothly scaled, aspect kept, so that its longer side is at most `longSide`;
    // a smaller image comes back as it is.
    virtual Image fitWithin(const Image& image, int longSide) const = 0;
    // The image smoothly scaled down to the smallest size that still covers `cover` (both sides
    // at least as large, aspect kept); one no larger than that comes back as it is.
    virtual Image scaledToCover(const Image& image, PictureSize cover) const = 0;
    // Loads from an http(s) address or an absolute file path and decodes; `done` runs on the UI
    // thread with nullopt on failure. cancel() stops it and the callback never runs. With a
    // `cover` size the picture is decoded straight to the size scaledToCover() gives, so that a
    // picture shown small is never held at full size.
    virtual LoadId load(const std::string& source, PictureSize cover,
                        std::function<void(std::optional<Image>)> done) = 0;
    LoadId load(const std::string& source, std::function<void(std::optional<Image>)> done)
    {
        return load(source, PictureSize{}, std::move(done));
    }
    virtual void cancel(LoadId id) = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    // Opens http and https addresses only; anything else is refused and gives false.
    virtual bool open(const std::string& url) = 0;
};

class PackageInfo {
public:
    virtual ~PackageInfo() = default;
    virtual std::string version() const = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual bool canColour() const = 0;
    virtual void setColour(const std::string& hex) = 0;  // "#RRGGBB"
};

class KeyboardHeight {
public:
    virtual ~KeyboardHeight() = default;
    virtual std::optional<double> height() const = 0;  // pixels; nullopt when the extension fails
};

// The platform's on-screen keyboard for a focused input.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual void request(TextField& field) = 0;  // focus the field and bring the keyboard up
    virtual void close() = 0;                    // clear the focus; the keyboard goes down
    virtual bool isOpen() const = 0;
};

class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual void pick(std::function<void(std::optional<Image>)> done) = 0;
};

// Work handed back to the UI thread (completions, background writes).
class UiQueue {
public:
    virtual ~UiQueue() = default;
    virtual void post(std::function<void()> task) = 0;
};

struct ServiceSet {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random> random;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<KeyStore> keys;
    std::unique_ptr<Http> http;
    std::unique_ptr<ImageCodec> images;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<PackageInfo> package;
    std::unique_ptr<StatusBar> statusBar;
    std::unique_ptr<KeyboardHeight> keyboardHeight;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<PictureSource> pictures;
    std::unique_ptr<UiQueue> uiQueue;
};

// The services the host installed. Hosts and tests call install() before the app starts.
ServiceSet& services();
void install(ServiceSet set);

}  // namespace platform
