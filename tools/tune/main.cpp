// skyplan-tune: tunes an RT-component's configuration from a browser page
// built from the widgets and constraints the component declares, with the
// composite it writes shown live. Serves on loopback unless told otherwise.
#include "CaptureLink.h"
#include "ComponentLink.h"
#include "CompositeStream.h"
#include "ConfigFile.h"
#include "TuneServer.h"

#include <rtm/SecureTransport.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <thread>

namespace {

const char* const kUsage =
    "usage: skyplan-tune [--ns HOST:PORT] [--component NAME] [--listen ADDR:PORT] [--save FILE]\n"
    "                    [--stream COMP:PORT] [--capture COMP:PORT] [--orb-endpoint ADDR]\n"
    "                    [--conf FILE] [--insecure]\n"
    "  --ns            naming service (default: RTCTL_NS, else localhost:2809)\n"
    "  --component     the component to tune (default SkyplanComposer0)\n"
    "  --listen        where the page is served (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --save FILE     where Save writes the configuration file (default: offered as a download)\n"
    "  --stream        the image OutPort shown (default: the component's SkyplanDataOut, if it has "
    "one)\n"
    "  --capture       the capture's OutPort of eight camera frames, for Fit and the slot's "
    "camera\n"
    "                  view (default: none; Fit is then not offered)\n"
    "  --orb-endpoint  the address the tool's own InPort listens on (default 127.0.0.1)\n"
    "  --conf FILE     TLS settings (corba.ssl.* keys; default: the file named by RTCTL_CONF);\n"
    "                  off loopback the page is then served over HTTPS with corba.ssl.key_file\n"
    "  --insecure      serve plain HTTP off loopback without TLS settings (the token travels in "
    "the clear)\n";

struct Options {
    std::string ns;
    std::string component = "SkyplanComposer0";
    std::string listen = "127.0.0.1:8080";
    std::string save;
    std::string stream;
    std::string capture;
    std::string orbEndpoint = "127.0.0.1";
    std::string conf;
    bool insecure = false;
};

int usageError(const std::string& message)
{
    std::cerr << "skyplan-tune: " << message << "\n" << kUsage;
    return 2;
}

bool splitListen(const std::string& text, std::string& host, int& port)
{
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    host = text.substr(0, colon);
    char* end = nullptr;
    long value = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const char* env_ns = std::getenv("RTCTL_NS");
    options.ns = env_ns && *env_ns ? env_ns : "localhost:2809";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--insecure") {
            options.insecure = true;
            continue;
        }
        std::string* target = arg == "--ns" ? &options.ns
            : arg == "--component"          ? &options.component
            : arg == "--listen"             ? &options.listen
            : arg == "--save"               ? &options.save
            : arg == "--stream"             ? &options.stream
            : arg == "--capture"            ? &options.capture
            : arg == "--orb-endpoint"       ? &options.orbEndpoint
            : arg == "--conf"               ? &options.conf
                                            : nullptr;
        if (!target)
            return usageError("unknown argument " + arg);
        if (i + 1 >= argc || std::string(argv[i + 1]).empty())
            return usageError(arg + " needs a value");
        *target = argv[++i];
    }
    tune::TuneOptions server_options;
    server_options.saveFile = options.save;
    if (!options.save.empty()) {
        const std::string problem = tune::saveTargetProblem(options.save);
        if (!problem.empty()) {
            std::cerr << "skyplan-tune: --save " << problem << "\n";
            return 2;
        }
    }
    if (!splitListen(options.listen, server_options.listenHost, server_options.listenPort))
        return usageError("--listen takes ADDR:PORT, not \"" + options.listen + "\"");
    // With TLS settings the page is served over HTTPS with the same key and
    // certificate. Off loopback without them the page and its token would
    // cross the network in the clear: refused unless told so.
    {
        std::vector<std::string> problems;
        bool fatal = false;
        RTC::tls::Settings tls = RTC::tls::toolSettings(options.conf, problems, fatal);
        if (tls.on()) {
            server_options.certificateFile = tls.keyFile;
            server_options.keyPassword = tls.password;
        } else if (!fatal && !tune::isLoopbackHost(server_options.listenHost)) {
            if (!options.insecure) {
                std::cerr << "skyplan-tune: refusing to serve " << options.listen
                          << " in the clear: the page's token and every change would cross the "
                             "network; give "
                             "--conf FILE with corba.ssl.key_file (HTTPS) or --insecure\n";
                return 2;
            }
            std::cerr << "skyplan-tune: warning: plain HTTP on " << options.listen
                      << " (--insecure): the token and every change travel in the clear\n";
        }
    }

    // Signals go to one thread, which stops the server; the others never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    CORBA::ORB_var orb;
    try {
        orb = client::initToolOrb(options.orbEndpoint, options.conf);
    } catch (const client::Error& e) {
        std::cerr << "skyplan-tune: " << e.what() << "\n";
        return 1;
    } catch (const CORBA::Exception& e) {
        std::cerr << "skyplan-tune: cannot start the ORB (" << e._name() << ")\n";
        return 1;
    }

    RTC::tls::NameServiceAddress address;
    if (!RTC::tls::parseNameServiceAddress(options.ns, address)) {
        orb->destroy();
        return usageError("--ns takes HOST:PORT or corbaloc:ssliop:HOST:PORT, not \"" + options.ns +
                          "\"");
    }
    client::namingOverTls() = address.tls;
    int status = 0;
    {
        client::Client client(orb, address.hostPort);
        tune::ComponentLink component(client, options.component);
        tune::ComponentDescription description;
        std::string stream_spec = options.stream;
        try {
            description = component.describe();
            if (stream_spec.empty()) {
                RTC::RTObject_var comp = client.resolveComponent(options.component);
                try {
                    RTC::PortService_var port = client.findPort(comp, "SkyplanDataOut");
                    stream_spec = options.component + ":SkyplanDataOut";
                } catch (const client::Error&) {
                    std::cout << "skyplan-tune: " << options.component
                              << " has no SkyplanDataOut; the page shows the controls alone"
                              << std::endl;
                }
            }
        } catch (const client::Error& e) {
            std::cerr << "skyplan-tune: " << e.what() << "\n";
            orb->destroy();
            return 1;
        } catch (const CORBA::Exception& e) {
            std::cerr << "skyplan-tune: cannot reach " << options.component << " (" << e._name()
                      << ")\n";
            orb->destroy();
            return 1;
        }

        std::unique_ptr<tune::CompositeStream> stream;
        if (!stream_spec.empty()) {
            stream.reset(new tune::CompositeStream(client, stream_spec));
            if (!stream->start()) {
                std::cerr << "skyplan-tune: " << stream->problem() << "\n";
                stream.reset();
            }
        }

        std::unique_ptr<tune::CaptureLink> capture;
        if (!options.capture.empty()) {
            capture.reset(new tune::CaptureLink(client, options.capture));
            if (!capture->start()) {
                std::cerr << "skyplan-tune: " << capture->problem() << "\n";
                capture.reset();
            }
        }

        tune::TuneServer server(component, description, stream.get(), capture.get(),
                                server_options);
        std::string error;
        if (server.bind(&error) < 0) {
            std::cerr << "skyplan-tune: " << error << "\n";
            status = 1;
        } else {
            std::cout << "skyplan-tune: tuning " << description.instanceName << " ("
                      << description.typeName << ", " << description.controls.size()
                      << " parameters)"
                      << (stream ? ", composite from " + stream_spec : std::string())
                      << (capture ? ", camera frames from " + options.capture : std::string())
                      << "\n"
                      << "skyplan-tune: token " << server.guard().token()
                      << " (header X-Tune-Token, for requests from other origins)\n"
                      << "skyplan-tune: open " << server.url() << std::endl;
            std::thread waiter([&server, signals] {
                int received = 0;
                sigwait(&signals, &received);
                server.stop();
            });
            server.serve();
            // The server may also end by itself; the waiter then needs its signal.
            pthread_kill(waiter.native_handle(), SIGTERM);
            waiter.join();
            std::cout << "skyplan-tune: stopped" << std::endl;
        }
        if (capture)
            capture->stop();
        if (stream)
            stream->stop();
    }
    try {
        orb->destroy();
    } catch (const CORBA::Exception&) { }
    return status;
}
