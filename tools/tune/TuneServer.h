// The HTTP side of skyplan-tune: one page, a small JSON API and the MJPEG
// stream, every request checked by the RequestGuard first.
#pragma once

#include "CaptureLink.h"
#include "ComponentLink.h"
#include "CompositeStream.h"
#include "RequestGuard.h"
#include "StreamHub.h"

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace tune {

class FitEndpoint;
class GatedServer;

struct TuneOptions {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    std::string saveFile; // "" offers the file as a download
    // HTTPS with this PEM key and certificate (one file, as
    // corba.ssl.key_file); "" serves plain HTTP.
    std::string certificateFile;
    std::string keyPassword; // of certificateFile's key; never logged
};

// Whether host is a loopback address, where plain HTTP reaches no one else.
bool isLoopbackHost(const std::string& host);

class TuneServer {
public:
    // capture: the camera frames for the fit and the slot view; null: none.
    TuneServer(ComponentLink& component, ComponentDescription description, CompositeStream* stream,
               CaptureLink* capture, TuneOptions options);
    ~TuneServer();

    // Binds the listen address; the port actually bound (for ":0"), or -1
    // with the reason in *error.
    int bind(std::string* error);
    // Serves until stop(); call after bind().
    void serve();
    void stop();

    // The page's address, with the token when the guard needs it.
    std::string url() const;
    const RequestGuard& guard() const { return *m_guard; }

private:
    void routes();
    std::string stateJson();
    StreamSource compositeSource();

    ComponentLink& m_component;
    ComponentDescription m_description;
    CompositeStream* m_stream; // null: controls alone
    TuneOptions m_options;
    GatedServer* m_gated; // m_server, seen as what it is; null for HTTPS
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<StreamHub> m_streams; // the composite's and the cameras'
    std::unique_ptr<RequestGuard> m_guard;
    int m_port = -1;
    std::unique_ptr<FitEndpoint> m_fit;
};

} // namespace tune
