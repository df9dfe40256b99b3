// ORB options that carry a secret (-ORBsslKeyPassword, any -ORB...Password):
// their values never reach a console line.
#pragma once

#include <string>
#include <vector>

namespace RTC {

// The text shown in place of a secret.
constexpr const char* kMaskedSecret = "***";

// Whether option (with or without "=value") names a password, ignoring case.
bool isSecretOrbOption(const std::string& option);

// The values of the secret options in args (as "-ORBopt value" pairs or
// "-ORBopt=value"); empty values left out.
std::vector<std::string> orbSecrets(const std::vector<std::string>& args);

// args joined by spaces with the value of every secret option masked.
std::string maskedOrbArguments(const std::vector<std::string>& args);

// text with every occurrence of each secret masked (for the ORB's own
// messages, which may quote an argument).
std::string maskSecrets(std::string text, const std::vector<std::string>& secrets);

} // namespace RTC
