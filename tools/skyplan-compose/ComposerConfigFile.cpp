#include "ComposerConfigFile.h"

#include <istream>
#include <sstream>

namespace skyplan {

namespace {
const std::string kDefaultPrefix = "conf.default.";
} // namespace

bool readComposerConfig(std::istream& in, const std::string& path, ComposerParameters* p,
                        coil::Properties* others, std::string* error)
{
    coil::Properties file;
    if (!in || !file.load(in)) {
        *error = "cannot read the configuration file '" + path + "'";
        return false;
    }
    for (const std::string& key : file.propertyNames()) {
        const std::string& value = file.getProperty(key);
        if (key.compare(0, kDefaultPrefix.size(), kDefaultPrefix) != 0) {
            others->setProperty(key, value);
            continue;
        }
        std::string problem;
        if (!setParameter(*p, key.substr(kDefaultPrefix.size()), value, &problem)) {
            *error = path + ": " + problem;
            return false;
        }
    }
    return true;
}

std::string composerConfigText(const std::string& heading, const ComposerParameters& p,
                               const coil::Properties& others)
{
    std::ostringstream text;
    std::istringstream lines(heading);
    for (std::string line; std::getline(lines, line);)
        text << "# " << line << "\n";
    text << "\n";
    for (int i = 0; i < kParameterCount; ++i) {
        const ParameterSpec& spec = kComposerParameters[std::size_t(i)];
        text << kDefaultPrefix << spec.name << ": ";
        if (i < kIntegerParameterCount)
            text << integerParameter(p, i);
        else
            text << displayParameter(p, i - kIntegerParameterCount);
        text << "\n";
    }
    if (!others.empty()) {
        text << "\n";
        others.store(text);
    }
    return text.str();
}

} // namespace skyplan
