// skyplan-scene: writes the synthetic scene as image sequences, one folder
// per camera slot (A..H) and one for the scene's own overhead rendering.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "scene/SceneCamera.h"

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: skyplan-scene --out DIR [--frames N] [--first I]\n"
                 "  writes DIR/A/000000.png ... DIR/H/..., and DIR/ground/... (the overhead view)\n"
                 "  N frames (default 1) starting at frame index I (default 0)\n");
}

bool makeDir(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat st { };
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
    }
    std::fprintf(stderr, "skyplan-scene: cannot create folder %s\n", path.c_str());
    return false;
}

bool parseCount(const char* text, long min, long max, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    long frames = 1, first = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            if (!parseCount(argv[++i], 1, 1000000, frames)) {
                std::fprintf(stderr,
                             "skyplan-scene: --frames wants a whole number from 1 to 1000000\n");
                return 2;
            }
        } else if (arg == "--first" && hasValue) {
            if (!parseCount(argv[++i], 0, 1000000000, first)) {
                std::fprintf(stderr, "skyplan-scene: --first wants a whole number from 0\n");
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "skyplan-scene: unexpected argument '%s'\n", arg.c_str());
            usage();
            return 2;
        }
    }
    if (out.empty()) {
        usage();
        return 2;
    }
    if (!makeDir(out))
        return 1;
    const std::string folders[9] = {"A", "B", "C", "D", "E", "F", "G", "H", "ground"};
    for (const std::string& f : folders)
        if (!makeDir(out + "/" + f))
            return 1;

    cv::Mat image;
    for (long n = 0; n < frames; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%06ld.png", n);
        for (int s = 0; s < 9; ++s) {
            if (s < 8)
                skyplan::renderSceneCamera(char('A' + s), first + n, image);
            else
                skyplan::renderGroundPlane(first + n, image);
            const std::string path = out + "/" + folders[s] + "/" + name;
            if (!cv::imwrite(path, image)) {
                std::fprintf(stderr, "skyplan-scene: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    std::printf("skyplan-scene: %ld frame(s) per slot in %s\n", frames, out.c_str());
    return 0;
}
