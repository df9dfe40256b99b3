#include "tls/TlsStartup.h"

#include "coil/Log.h"

#include <cstdlib>

namespace RTC {

tls::Settings startTlsOrExit(const coil::Properties& config,
                             const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::string> command_line_keys;
    for (const auto& [key, value] : overrides)
        command_line_keys.push_back(key);
    std::vector<std::string> problems;
    bool fatal = false;
    tls::Settings settings = tls::settingsFrom(
        config, command_line_keys, std::getenv(tls::kPasswordVariable), problems, fatal);
    std::string problem;
    if (!fatal && !tls::prepareOrb(settings, problem)) {
        problems.push_back(problem);
        fatal = true;
    }
    for (const auto& line : problems)
        fatal ? log::error(line) : log::warn(line);
    if (fatal)
        std::exit(1);
    if (settings.on())
        log::info(std::string("TLS ") +
                  (settings.mode == tls::Mode::TlsOnly ? "only" : "and plain") + ": authority " +
                  settings.caFile + ", certificate " + settings.keyFile +
                  (settings.crlFile.empty() ? std::string(", no revocation list")
                                            : ", revocation list " + settings.crlFile));
    return settings;
}

} // namespace RTC
