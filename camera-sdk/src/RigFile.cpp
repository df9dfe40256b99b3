#include "camerasdk/RigFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>

#include <coil/LoggedValue.h>

namespace skyplan {

namespace {

// Splits a line into words; "..." makes one word (possibly empty or with
// spaces), '#' outside quotes starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& reason)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const auto close = line.find('"', i + 1);
            if (close == std::string::npos) {
                reason = "unterminated quote";
                return false;
            }
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
                   line[end] != '\r' && line[end] != '#')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool parseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

class LineParser {
public:
    explicit LineParser(RigDescription& rig)
        : m_rig(rig)
    { }

    bool parse(const std::vector<std::string>& words, std::string& reason)
    {
        const std::string& keyword = words[0];
        if (keyword == "camera")
            return parseCamera(words, reason);
        if (keyword == "open")
            return parseResults(words, m_rig.openResults, reason);
        if (keyword == "count")
            return parseResults(words, m_rig.countResults, reason);
        if (keyword == "id-null")
            return parseAttempts(words, 3, reason,
                                 [](RigCamera& c) -> AttemptSet& { return c.nullIdAttempts; });
        if (keyword == "panorama-fail")
            return parsePanoramaFail(words, reason);
        if (keyword == "empty-frame")
            return parseAttempts(words, 3, reason,
                                 [](RigCamera& c) -> AttemptSet& { return c.emptyFrameReads; });
        if (keyword == "device-fail") {
            RigCamera* camera = nullptr;
            if (!expectWords(words, 2, 2, reason) || !findCamera(words[1], camera, reason))
                return false;
            camera->deviceFails = true;
            return true;
        }
        reason = "unknown keyword \"" + coil::loggedValue(keyword) + "\"";
        return false;
    }

private:
    bool expectWords(const std::vector<std::string>& words, std::size_t least, std::size_t most,
                     std::string& reason)
    {
        if (words.size() >= least && words.size() <= most)
            return true;
        reason = "wrong number of values after \"" + coil::loggedValue(words[0]) + "\"";
        return false;
    }

    bool findCamera(const std::string& text, RigCamera*& camera, std::string& reason)
    {
        int number = 0;
        if (!parseInt(text, number) || number < 1 ||
            static_cast<std::size_t>(number) > m_rig.cameras.size()) {
            reason =
                "camera \"" + coil::loggedValue(text) + "\" is not a camera number declared above";
            return false;
        }
        camera = &m_rig.cameras[static_cast<std::size_t>(number - 1)];
        return true;
    }

    bool parseCamera(const std::vector<std::string>& words, std::string& reason)
    {
        if (!expectWords(words, 2, 3, reason))
            return false;
        RigCamera camera;
        camera.serial = words[1];
        if (words.size() == 3)
            camera.source = words[2];
        m_rig.cameras.push_back(camera);
        return true;
    }

    bool parseResults(const std::vector<std::string>& words, std::vector<int>& results,
                      std::string& reason)
    {
        if (!expectWords(words, 2, words.size(), reason))
            return false;
        results.clear();
        for (std::size_t i = 1; i < words.size(); ++i) {
            int value = 0;
            if (!parseInt(words[i], value)) {
                reason = "\"" + coil::loggedValue(words[i]) + "\" is not an integer";
                return false;
            }
            results.push_back(value);
        }
        return true;
    }

    template <typename Field>
    bool parseAttempts(const std::vector<std::string>& words, std::size_t most, std::string& reason,
                       Field field, RigCamera** found = nullptr)
    {
        RigCamera* camera = nullptr;
        if (!expectWords(words, 3, most, reason) || !findCamera(words[1], camera, reason))
            return false;
        if (!field(*camera).parse(words[2])) {
            reason = "\"" + coil::loggedValue(words[2]) +
                "\" is not a list of attempts such as 0-5, 2, 1,3 or all";
            return false;
        }
        if (found)
            *found = camera;
        return true;
    }

    bool parsePanoramaFail(const std::vector<std::string>& words, std::string& reason)
    {
        RigCamera* camera = nullptr;
        if (!parseAttempts(
                words, 4, reason,
                [](RigCamera& c) -> AttemptSet& { return c.panoramaFailAttempts; }, &camera))
            return false;
        if (words.size() == 4) {
            int result = 0;
            if (!parseInt(words[3], result) || result == 0) {
                reason = "a failing result must be a non-zero integer, not \"" +
                    coil::loggedValue(words[3]) + "\"";
                return false;
            }
            camera->panoramaFailResult = result;
        }
        return true;
    }

    RigDescription& m_rig;
};

bool isFileSource(const std::string& source)
{
    if (source.empty() || source.rfind("scene:", 0) == 0)
        return false;
    int index = 0;
    return !parseInt(source, index);
}

} // namespace

bool parseRig(std::istream& in, const std::string& name, RigDescription& rig, std::string* error)
{
    rig = RigDescription{};
    LineParser parser(rig);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string> words;
        std::string reason;
        const bool ok =
            splitWords(line, words, reason) && (words.empty() || parser.parse(words, reason));
        if (!ok) {
            if (error)
                *error = coil::loggedValue(name) + ":" + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
    }
    return true;
}

bool loadRigFile(const std::string& path, RigDescription& rig, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = coil::loggedValue(path) + ":0: " + reason;
        return false;
    };
    // Only a regular file of sensible size is read: a directory or a device
    // (/dev/zero) must not pass for an empty rig or fill the memory.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return fail("cannot open the rig file");
    if (!S_ISREG(info.st_mode))
        return fail("the rig file is not a regular file");
    if (static_cast<unsigned long long>(info.st_size) > kRigFileMaxBytes)
        return fail("the rig file has " + std::to_string(info.st_size) + " bytes, more than the " +
                    std::to_string(kRigFileMaxBytes) + " a rig file may have");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("cannot open the rig file");
    // Read at most one byte past the limit: the file may have grown since.
    std::string text(kRigFileMaxBytes + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kRigFileMaxBytes)
        return fail("the rig file has more than the " + std::to_string(kRigFileMaxBytes) +
                    " bytes a rig file may have");
    std::istringstream lines(text);
    if (!parseRig(lines, path, rig, error))
        return false;
    resolveRigSources(rig, path);
    return true;
}

void resolveRigSources(RigDescription& rig, const std::string& rigPath)
{
    const auto slash = rigPath.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = rigPath.substr(0, slash + 1);
    for (RigCamera& camera : rig.cameras)
        if (isFileSource(camera.source) && camera.source[0] != '/')
            camera.source = folder + camera.source;
}

RigDescription defaultRig()
{
    RigDescription rig;
    for (const char* serial : {"NM33-036233", "NM33-036235", "NM33-036236", "NM33-036240",
                               "NM33-036279", "NM33-036280", "NM33-036284", "NM33-036286"}) {
        RigCamera camera;
        camera.serial = serial;
        rig.cameras.push_back(camera);
    }
    return rig;
}

} // namespace skyplan
