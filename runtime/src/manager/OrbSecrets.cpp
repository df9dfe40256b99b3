#include "manager/OrbSecrets.h"

#include <algorithm>
#include <cctype>

namespace RTC {

bool isSecretOrbOption(const std::string& option)
{
    if (option.compare(0, 4, "-ORB") != 0)
        return false;
    std::string name = option.substr(0, option.find('='));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("password") != std::string::npos;
}

std::vector<std::string> orbSecrets(const std::vector<std::string>& args)
{
    std::vector<std::string> secrets;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!isSecretOrbOption(args[i]))
            continue;
        const std::size_t eq = args[i].find('=');
        std::string value = eq != std::string::npos ? args[i].substr(eq + 1)
            : i + 1 < args.size()                   ? args[++i]
                                                    : std::string();
        if (!value.empty())
            secrets.push_back(value);
    }
    return secrets;
}

std::string maskedOrbArguments(const std::vector<std::string>& args)
{
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string shown = args[i];
        if (isSecretOrbOption(args[i])) {
            const std::size_t eq = args[i].find('=');
            if (eq != std::string::npos)
                shown = args[i].substr(0, eq + 1) + kMaskedSecret;
            else if (i + 1 < args.size()) {
                shown += std::string(" ") + kMaskedSecret;
                ++i;
            }
        }
        text += (text.empty() ? "" : " ") + shown;
    }
    return text;
}

std::string maskSecrets(std::string text, const std::vector<std::string>& secrets)
{
    // Longest first, so a secret inside another is not left half shown.
    std::vector<std::string> sorted = secrets;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& secret : sorted) {
        if (secret.empty())
            continue;
        for (std::size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + std::string(kMaskedSecret).size()))
            text.replace(at, secret.size(), kMaskedSecret);
    }
    return text;
}

} // namespace RTC
