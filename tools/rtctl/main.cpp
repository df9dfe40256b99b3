// rtctl: drives RT-components through the naming service. Exit status 0 on
// success; otherwise one line on standard error and a non-zero status
// (1 failure, 2 usage).
#include <client/Client.h>
#include "VerbTable.h"

#include <rtm/SecureTransport.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

void printUsage(const rtctl::VerbTable& table, std::ostream& out)
{
    out << "usage: rtctl [--ns HOST:PORT] [--conf FILE] VERB ARGS...\n"
           "The naming service comes from --ns, else RTCTL_NS, else localhost:2809\n"
           "(corbaloc:ssliop:HOST:PORT for one over TLS). TLS settings (corba.ssl.* keys)\n"
           "come from --conf FILE, else the file named by RTCTL_CONF.\n";
    auto list = [&](const rtctl::Verb& verb) {
        out << "  rtctl " << verb.name << (verb.usage.empty() ? "" : " " + verb.usage) << "\n      "
            << verb.summary << "\n";
    };
    // Grouped as the operator meets them; `rtctl VERB --help` tells more.
    for (const char* const* group = rtctl::kVerbGroups; *group != nullptr; ++group) {
        out << "\n" << *group << ":\n";
        for (const auto& verb : table.all())
            if (verb.group == *group)
                list(verb);
    }
    bool heading = false;
    for (const auto& verb : table.all()) {
        bool grouped = false;
        for (const char* const* group = rtctl::kVerbGroups; *group != nullptr; ++group)
            grouped = grouped || verb.group == *group;
        if (!grouped) {
            if (!heading)
                out << "\nother:\n";
            heading = true;
            list(verb);
        }
    }
    out << "\nrtctl VERB --help lists a verb's options.\n";
}

rtctl::VerbTable buildTable()
{
    rtctl::VerbTable table;
    rtctl::registerComponentVerbs(table);
    rtctl::registerConfVerb(table);
    rtctl::registerCallVerb(table);
    rtctl::registerConnectVerb(table);
    rtctl::registerDisconnectVerb(table);
    rtctl::registerInjectVerb(table);
    rtctl::registerDumpVerb(table);
    rtctl::registerPrintVerb(table);
    rtctl::registerLogVerb(table);
    rtctl::registerReplayVerb(table);
    rtctl::registerSnapshotVerbs(table);
    rtctl::registerUpVerb(table);
    rtctl::registerSystemVerbs(table);
    rtctl::registerSystemFileVerbs(table);
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    rtctl::VerbTable table = buildTable();
    const char* env_ns = std::getenv("RTCTL_NS");
    std::string ns = env_ns && *env_ns ? env_ns : "localhost:2809";
    std::string conf;
    std::vector<std::string> words;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--ns") {
            if (i + 1 >= argc) {
                std::cerr << "rtctl: --ns needs HOST:PORT\n";
                return 2;
            }
            ns = argv[++i];
        } else if (arg.compare(0, 5, "--ns=") == 0) {
            ns = arg.substr(5);
        } else if (arg == "--conf") {
            if (i + 1 >= argc) {
                std::cerr << "rtctl: --conf needs FILE\n";
                return 2;
            }
            conf = argv[++i];
        } else if (arg.compare(0, 7, "--conf=") == 0) {
            conf = arg.substr(7);
        } else if (arg == "-h" || arg == "--help") {
            help = true;
        } else {
            words.push_back(arg);
        }
    }
    if (help) {
        // `rtctl VERB --help` explains that verb, plain --help all of them.
        const rtctl::Verb* verb = words.empty() ? nullptr : table.find(words[0]);
        if (verb == nullptr) {
            printUsage(table, std::cout);
        } else {
            std::cout << "usage: rtctl " << verb->name
                      << (verb->usage.empty() ? "" : " " + verb->usage) << "\n"
                      << verb->summary << "\n"
                      << verb->help;
        }
        return 0;
    }
    if (words.empty()) {
        printUsage(table, std::cerr);
        return 2;
    }
    const rtctl::Verb* verb = table.find(words[0]);
    if (verb == nullptr) {
        std::cerr << "rtctl: unknown verb \"" << words[0] << "\" (rtctl --help lists them)\n";
        return 2;
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    RTC::tls::NameServiceAddress address;
    if (!RTC::tls::parseNameServiceAddress(ns, address)) {
        std::cerr
            << "rtctl: the naming service \"" << ns
            << "\" is not HOST[:PORT], corbaloc:iiop:HOST:PORT or corbaloc:ssliop:HOST:PORT\n";
        return 2;
    }
    ns = address.hostPort;
    client::namingOverTls() = address.tls;

    // inject and dump serve a port object of their own, on loopback only.
    CORBA::ORB_var orb;
    try {
        orb = rtctl::initToolOrb("127.0.0.1", conf);
    } catch (const rtctl::Error& e) {
        std::cerr << "rtctl: " << e.what() << "\n";
        return 1;
    } catch (const CORBA::Exception& e) {
        std::cerr << "rtctl: cannot start the ORB (" << e._name() << ")\n";
        return 1;
    }
    int status = 1;
    try {
        rtctl::Client client(orb, ns);
        status = verb->run(client, args);
    } catch (const rtctl::UsageError& e) {
        std::cerr << "rtctl: " << e.what() << "\n";
        status = 2;
    } catch (const rtctl::Error& e) {
        std::cerr << "rtctl: " << e.what() << "\n";
        status = 1;
    } catch (const CORBA::Exception& e) {
        std::cerr << "rtctl: " << words[0] << " failed (" << e._name() << ")\n";
        status = 1;
    }
    try {
        orb->destroy();
    } catch (const CORBA::Exception&) { }
    return status;
}
