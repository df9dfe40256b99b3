#include "TuneServer.h"

#include "ConfigFile.h"
#include "FitEndpoint.h"
#include "GatedServer.h"
#include "PageAssets.h"
#include "SlotOutlines.h"
#include "StreamHub.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>

namespace tune {

namespace {

using nlohmann::json;

void oneLine(httplib::Response& res, int status, const std::string& message)
{
    res.status = status;
    res.set_content(message + "\n", "text/plain; charset=utf-8");
}

RequestOrigin originOf(const httplib::Request& req)
{
    RequestOrigin origin;
    origin.host = req.get_header_value("Host");
    origin.origin = req.get_header_value("Origin");
    origin.token = req.has_header("X-Tune-Token") ? req.get_header_value("X-Tune-Token")
                                                  : req.get_param_value("token");
    return origin;
}

json constraintJson(const Constraint& c)
{
    json out;
    out["text"] = c.text;
    if (c.kind == Constraint::Kind::Range) {
        if (c.hasMin)
            out["min"] = c.min;
        if (c.hasMax)
            out["max"] = c.max;
    } else if (c.kind == Constraint::Kind::Choices) {
        out["choices"] = c.choices;
    }
    return out;
}

// Components whose configuration is read only when they are activated.
bool appliesAtActivation(const std::string& type_name)
{
    return type_name == "SkyplanImageViewer";
}

std::string fileName(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An MJPEG stream as a chunked response, for the TLS server: each newer
// picture of the source, until the page goes or the server stops.
void chunkedStream(httplib::Response& res, StreamSource source, const std::atomic<bool>& stopping)
{
    auto last = std::make_shared<std::uint64_t>(0);
    auto next = std::make_shared<StreamSource>(std::move(source));
    res.set_chunked_content_provider(
        "multipart/x-mixed-replace; boundary=frame",
        [last, next, &stopping](std::size_t, httplib::DataSink& sink) {
            std::shared_ptr<const std::string> jpeg;
            // Wake now and then to notice a closed page or a stopping server.
            while (!stopping) {
                if (!sink.is_writable())
                    return false;
                if (!(*next)(last.get(), std::chrono::milliseconds(250), &jpeg) || !jpeg)
                    continue;
                const std::string head = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                    std::to_string(jpeg->size()) + "\r\n\r\n";
                return sink.write(head.data(), head.size()) &&
                    sink.write(jpeg->data(), jpeg->size()) && sink.write("\r\n", 2);
            }
            sink.done();
            return true;
        });
}

} // namespace

TuneServer::TuneServer(ComponentLink& component, ComponentDescription description,
                       CompositeStream* stream, CaptureLink* capture, TuneOptions options)
    : m_component(component)
    , m_description(std::move(description))
    , m_stream(stream)
    , m_options(std::move(options))
    // Plain HTTP goes through the gate, which reads each request whole before
    // a worker takes it; HTTPS is served by the library's TLS server, whose
    // connections the gate cannot read, with its streams on chunked responses.
    , m_gated(m_options.certificateFile.empty() ? new GatedServer : nullptr)
    , m_server(m_gated
                   ? static_cast<httplib::Server*>(m_gated)
                   : new httplib::SSLServer(
                         m_options.certificateFile.c_str(), m_options.certificateFile.c_str(),
                         nullptr, nullptr,
                         m_options.keyPassword.empty() ? nullptr : m_options.keyPassword.c_str()))
    , m_streams(new StreamHub)
    , m_fit(new FitEndpoint(m_component, m_description, capture))
{
    if (!m_gated)
        return;
    // A stream leaves the request workers for a thread of its own, once the
    // guard lets it through; a refused one, or one that names nothing to
    // show, goes on to be answered by the routes.
    m_gated->setDivert([this](int fd, const RequestHead& head) {
        if (!m_guard || head.method != "GET")
            return false;
        StreamSource source;
        if (head.path == "/stream.mjpg" && m_stream)
            source = compositeSource();
        else if (head.path == "/camera.mjpg")
            source = m_fit->cameraSource(head.queryValue("slot"));
        if (!source)
            return false;
        RequestOrigin origin;
        origin.host = head.header("host");
        origin.origin = head.header("origin");
        origin.token = head.headers.count("x-tune-token") ? head.header("x-tune-token")
                                                          : head.queryValue("token");
        if (m_guard->checkRead(origin))
            return false;
        m_streams->open(fd, std::move(source));
        return true;
    });
}

StreamSource TuneServer::compositeSource()
{
    CompositeStream* stream = m_stream;
    return [stream](std::uint64_t* sequence, std::chrono::milliseconds timeout,
                    std::shared_ptr<const std::string>* jpeg) {
        CompositeFrame frame;
        if (!stream->waitNewer(*sequence, timeout, frame))
            return false;
        *sequence = frame.sequence;
        *jpeg = frame.jpeg;
        return true;
    };
}

bool isLoopbackHost(const std::string& host)
{
    return host == "localhost" || host.compare(0, 4, "127.") == 0 || host == "::1" ||
        host == "[::1]";
}

TuneServer::~TuneServer() = default;

int TuneServer::bind(std::string* error)
{
    if (!m_server->is_valid()) {
        if (error)
            *error =
                "cannot serve HTTPS with the key and certificate of " + m_options.certificateFile;
        return -1;
    }
    m_server->set_payload_max_length(kMaxBodyBytes);
    // The library's default options add SO_REUSEPORT, with which a second
    // tuner would bind the same port and the kernel would split the requests
    // between the two. SO_REUSEADDR alone still allows a quick restart.
    m_server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    bool bound = false;
    errno = 0;
    if (m_options.listenPort == 0) {
        m_port = m_server->bind_to_any_port(m_options.listenHost.c_str());
        bound = m_port > 0;
    } else {
        bound = m_server->bind_to_port(m_options.listenHost.c_str(), m_options.listenPort);
        m_port = m_options.listenPort;
    }
    if (!bound) {
        const int reason = errno;
        if (error) {
            *error = "cannot listen on " + m_options.listenHost + ":" +
                std::to_string(m_options.listenPort);
            if (reason != 0)
                *error += std::string(": ") + std::strerror(reason);
        }
        m_port = -1;
        return -1;
    }
    m_guard.reset(new RequestGuard(allowedHosts(m_options.listenHost, m_port), makeToken(),
                                   m_options.certificateFile.empty() ? "http" : "https"));
    routes();
    return m_port;
}

void TuneServer::serve()
{
    m_server->listen_after_bind();
    if (m_streams)
        m_streams->stop();
    m_stopping = true;
    if (m_gated)
        m_gated->shutdownConnections();
}

void TuneServer::stop()
{
    m_stopping = true;
    m_server->stop();
}

std::string TuneServer::url() const
{
    // Off loopback a browser may use another name for this host: then only
    // the token lets it in, so the address carries it.
    const bool loopback = isLoopbackHost(m_options.listenHost);
    return std::string(m_options.certificateFile.empty() ? "http://" : "https://") +
        m_guard->hosts().front() + "/" + (loopback ? "" : "?token=" + m_guard->token());
}

std::string TuneServer::stateJson()
{
    ComponentStatus status = m_component.status();
    json out;
    out["component"] = m_description.instanceName;
    out["type"] = m_description.typeName;
    out["state"] = status.state;
    out["set"] = status.setId;
    out["appliesAtActivation"] = appliesAtActivation(m_description.typeName);
    out["save"] = m_options.saveFile.empty() ? "download" : fileName(m_options.saveFile);
    if (!status.problem.empty())
        out["unreachable"] = status.problem;

    std::map<std::string, std::string> values(status.values.begin(), status.values.end());
    json parameters = json::array();
    json problems = json::array();
    for (const auto& control : m_description.controls) {
        json parameter;
        parameter["name"] = control.name;
        parameter["widget"] = widgetName(control.widget.kind);
        parameter["step"] = control.widget.step;
        parameter["constraint"] = constraintJson(control.constraint);
        auto value = values.find(control.name);
        parameter["value"] = value == values.end() ? "" : value->second;
        if (value != values.end()) {
            std::string problem = checkValue(control.name, control.constraint, value->second);
            if (!problem.empty()) {
                parameter["problem"] = problem;
                problems.push_back(problem);
            }
        }
        parameters.push_back(parameter);
    }
    out["parameters"] = parameters;
    out["problems"] = problems;

    json outlines = json::array();
    for (const auto& outline : slotOutlines(values))
        outlines.push_back({{"slot", std::string(1, outline.slot)},
                            {"x", outline.x},
                            {"y", outline.y},
                            {"width", outline.width},
                            {"height", outline.height},
                            {"shown", outline.shown}});
    out["outlines"] = outlines;

    json stream;
    if (m_stream) {
        stream["port"] = m_stream->portSpec();
        stream["connected"] = m_stream->connected();
        stream["problem"] = m_stream->problem();
        stream["fps"] = m_stream->framesPerSecond();
        CompositeFrame frame = m_stream->latest();
        stream["width"] = frame.width;
        stream["height"] = frame.height;
        stream["frames"] = frame.sequence;
    }
    out["stream"] = m_stream ? stream : json(nullptr);
    out["capture"] = m_fit->stateJson();
    return out.dump();
}

void TuneServer::routes()
{
    httplib::Server& server = *m_server;

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'");
        res.set_header("Cache-Control", "no-store");
        RequestOrigin origin = originOf(req);
        Refusal refusal = req.method == "GET" || req.method == "HEAD" ? m_guard->checkRead(origin)
            : req.method == "POST"                                    ? m_guard->checkChange(origin)
                                   : Refusal{405, req.method + " is not served here"};
        if (!refusal)
            return httplib::Server::HandlerResponse::Unhandled;
        oneLine(res, refusal.status, refusal.message);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty())
            return;
        if (res.status == 413)
            oneLine(res, 413,
                    "the request is larger than " + std::to_string(kMaxBodyBytes) + " bytes");
        else if (res.status == 404)
            oneLine(res, 404, "nothing here: " + req.path);
        else
            oneLine(res, res.status,
                    res.status == 400
                        ? "bad request (malformed, or a POST without Content-Length)"
                        : "the request was refused (" + std::to_string(res.status) + ")");
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
            std::string what = "internal error";
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what += std::string(": ") + e.what();
            } catch (...) { }
            oneLine(res, 500, what);
        });

    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kIndexHtml, "text/html; charset=utf-8");
    });
    server.Get("/tune.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kTuneJs, "text/javascript; charset=utf-8");
    });
    server.Get("/slots.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kSlotsJs, "text/javascript; charset=utf-8");
    });
    server.Get("/tune.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kTuneCss, "text/css; charset=utf-8");
    });
    server.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(stateJson(), "application/json");
    });

    server.Post("/api/set", [this](const httplib::Request& req, httplib::Response& res) {
        ParameterValues values;
        Refusal refusal = parseChangeRequest(req.get_header_value("Content-Type"), req.body,
                                             m_description.controls, values);
        if (refusal)
            return oneLine(res, refusal.status, refusal.message);
        ParameterValues reported;
        std::string problem = m_component.apply(values, reported);
        if (!problem.empty())
            return oneLine(res, 502, problem);
        json out = json::object();
        for (const auto& [name, value] : reported)
            out[name] = value;
        res.set_content(json{{"values", out}}.dump(), "application/json");
    });

    auto change = [this](StateChange what) {
        return [this, what](const httplib::Request&, httplib::Response& res) {
            std::string problem = m_component.change(what);
            if (!problem.empty())
                return oneLine(res, 409, problem);
            res.set_content(json{{"state", m_component.status().state}}.dump(), "application/json");
        };
    };
    server.Post("/api/activate", change(StateChange::Activate));
    server.Post("/api/deactivate", change(StateChange::Deactivate));
    server.Post("/api/reset", change(StateChange::Reset));

    server.Post("/api/save", [this](const httplib::Request&, httplib::Response& res) {
        ComponentStatus status = m_component.status();
        if (!status.problem.empty())
            return oneLine(res, 502, status.problem);
        std::string problem = configFileProblem(status.values);
        if (!problem.empty())
            return oneLine(res, 409, problem);
        std::string text =
            configFileText(m_description.instanceName, utcTimestamp(), status.values);
        if (m_options.saveFile.empty()) {
            res.set_header("Content-Disposition",
                           "attachment; filename=\"" + m_description.typeName + ".conf\"");
            res.set_content(text, "text/plain; charset=utf-8");
            return;
        }
        problem = writeFileAtomically(m_options.saveFile, text);
        if (!problem.empty())
            return oneLine(res, 500, problem);
        res.set_content(json{{"saved", fileName(m_options.saveFile)}}.dump(), "application/json");
    });

    server.Get("/frame.jpg", [this](const httplib::Request&, httplib::Response& res) {
        CompositeFrame frame = m_stream ? m_stream->latest() : CompositeFrame{};
        if (!frame.jpeg)
            return oneLine(res, 404, "no composite has arrived yet");
        res.set_content(*frame.jpeg, "image/jpeg");
    });

    if (!m_gated) {
        // HTTPS: the streams are chunked responses of the library's workers.
        server.Get("/stream.mjpg", [this](const httplib::Request&, httplib::Response& res) {
            if (!m_stream)
                return oneLine(res, 404, "this component has no image stream");
            chunkedStream(res, compositeSource(), m_stopping);
        });
        server.Get("/camera.mjpg", [this](const httplib::Request& req, httplib::Response& res) {
            StreamSource source = m_fit->cameraSource(req.get_param_value("slot"));
            if (!source)
                return oneLine(res, 400, "camera.mjpg needs --capture COMP:PORT and ?slot=A ... H");
            chunkedStream(res, std::move(source), m_stopping);
        });
    }
    m_fit->routes(server);

    // Streams are served by m_streams; only a component without one gets here.
    server.Get("/stream.mjpg", [](const httplib::Request&, httplib::Response& res) {
        oneLine(res, 404, "this component has no image stream");
    });
}

} // namespace tune
