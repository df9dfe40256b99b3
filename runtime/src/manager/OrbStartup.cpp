#include "manager/OrbStartup.h"

#include "manager/ManagerConfig.h"
#include "manager/OrbSecrets.h"

#include "coil/Log.h"
#include <coil/LoggedValue.h>

#include <coil/stringutil.h>
#include <rtm/SecureTransport.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace RTC {

namespace {

std::mutex messagesMutex;
std::vector<std::string> capturedMessages;

// omniORB's messages while the ORB starts: kept, so that a failure is told
// in one line of ours, and passed on unchanged when the ORB does start.
void captureMessage(const char* message)
{
    std::lock_guard<std::mutex> lock(messagesMutex);
    capturedMessages.emplace_back(message ? message : "");
}

std::vector<std::string> takeMessages()
{
    std::lock_guard<std::mutex> lock(messagesMutex);
    std::vector<std::string> messages;
    messages.swap(capturedMessages);
    return messages;
}

// "omniORB: (0) 2026-01-01 10:00:00.000000: text\n" -> "text".
std::string messageText(const std::string& message)
{
    std::string text = message;
    if (text.compare(0, 10, "omniORB: (") == 0) {
        std::size_t level_end = text.find(") ");
        std::size_t stamp_end =
            level_end == std::string::npos ? std::string::npos : text.find(": ", level_end);
        if (stamp_end != std::string::npos)
            text = text.substr(stamp_end + 2);
    } else if (text.compare(0, 9, "omniORB: ") == 0) {
        text = text.substr(9);
    }
    return coil::trim(text);
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> list;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        list.push_back(word);
    return list;
}

bool mentions(const std::vector<std::string>& messages, const std::string& text)
{
    if (text.empty())
        return false;
    for (const auto& message : messages)
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

struct OrbSetting {
    std::string name; // "corba.endpoints", "argument -ORBxxx"
    std::string value;
    std::vector<std::string> texts; // what the ORB's messages would quote of it
};

std::vector<OrbSetting> orbSettings(const coil::Properties& config,
                                    const std::vector<std::string>& orb_options)
{
    std::vector<OrbSetting> settings;
    // The older singular key counts when the plural is not set.
    const std::string endpoints = effectiveEndpoints(config);
    if (!endpoints.empty()) {
        const bool plural = !coil::trim(config.getProperty("corba.endpoints")).empty();
        OrbSetting setting{plural ? "corba.endpoints" : "corba.endpoint", endpoints, {}};
        std::string list = endpoints;
        for (char& c : list)
            if (c == ',' || c == ';')
                c = ' ';
        setting.texts = words(list);
        settings.push_back(setting);
    }
    const std::string args = coil::trim(config.getProperty("corba.args"));
    if (!args.empty())
        settings.push_back(OrbSetting{
            "corba.args", maskedOrbArguments(tls::splitOrbArguments(args)), words(args)});
    for (std::size_t i = 0; i < orb_options.size(); ++i) {
        const std::string& option = orb_options[i];
        if (option.compare(0, 4, "-ORB") != 0)
            continue;
        std::string value = i + 1 < orb_options.size() ? orb_options[i + 1] : "";
        if (isSecretOrbOption(option))
            value = kMaskedSecret;
        settings.push_back(OrbSetting{"argument " + option, value, {option}});
    }
    return settings;
}

} // namespace

std::string orbFailureLine(const coil::Properties& config,
                           const std::vector<std::string>& orb_options,
                           const std::vector<std::string>& orb_messages,
                           const std::string& exception_name)
{
    std::vector<std::string> secrets = orbSecrets(orb_options);
    for (const auto& secret : orbSecrets(tls::splitOrbArguments(config.getProperty("corba.args"))))
        secrets.push_back(secret);
    std::vector<std::string> texts;
    for (const auto& message : orb_messages) {
        std::string text = maskSecrets(messageText(message), secrets);
        if (!text.empty())
            texts.push_back(text);
    }
    std::vector<OrbSetting> settings = orbSettings(config, orb_options);
    std::vector<const OrbSetting*> named;
    for (const auto& setting : settings)
        for (const auto& text : setting.texts)
            if (mentions(texts, text)) {
                named.push_back(&setting);
                break;
            }
    if (named.empty())
        for (const auto& setting : settings)
            named.push_back(&setting);

    std::string line = "cannot start the ORB (" + exception_name + ")";
    if (named.empty()) {
        line += " with the default settings";
    } else {
        line += ": check ";
        for (std::size_t i = 0; i < named.size(); ++i) {
            if (i > 0)
                line += i + 1 == named.size() ? " and " : ", ";
            line += named[i]->name + " \"" + coil::loggedValue(named[i]->value) + "\"";
        }
    }
    if (!texts.empty())
        line += " (the ORB says: " + coil::loggedValue(texts.back()) + ")";
    return line;
}

void startOrbOrExit(const std::vector<std::string>& args, const coil::Properties& config,
                    const std::vector<std::string>& orb_options, CORBA::ORB_var& orb,
                    PortableServer::POA_var& poa, const std::function<void()>& after_init,
                    const std::vector<std::string>& secrets)
{
    std::vector<std::string> storage = args;
    std::vector<char*> argv;
    static std::string program = "rtm";
    argv.push_back(&program[0]);
    for (auto& arg : storage)
        argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    omniORB::setLogFunction(captureMessage);
    std::string failure;
    try {
        orb = CORBA::ORB_init(argc, argv.data());
        if (after_init)
            after_init();
        // The endpoints are opened with the root POA.
        CORBA::Object_var obj = orb->resolve_initial_references("RootPOA");
        poa = PortableServer::POA::_narrow(obj);
    } catch (const CORBA::Exception& e) {
        failure = e._name();
    }
    omniORB::setLogFunction(nullptr);
    std::vector<std::string> messages = takeMessages();
    if (failure.empty()) {
        // The ORB may quote its settings (-ORBdumpConfiguration): no secret shown.
        std::vector<std::string> hidden = orbSecrets(args);
        hidden.insert(hidden.end(), secrets.begin(), secrets.end());
        for (const auto& message : messages)
            if (!tls::isPlainOrbNotice(message))
                std::fputs(maskSecrets(message, hidden).c_str(), stderr);
        return;
    }
    log::error(orbFailureLine(config, orb_options, messages, failure));
    std::exit(1);
}

} // namespace RTC
