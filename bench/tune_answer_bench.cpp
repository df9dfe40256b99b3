// How fast skyplan-tune answers the page and its API while clients try to
// starve it (200 idle connections, 50 that send a byte a second, every
// stream it serves and one more), against the same requests with no other
// client, measured in the same run. Target: 200 ms.
// usage: tune_answer_bench [--requests N]   (default 50 per path and load)
#include "LoadClients.h"
#include "TuneRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

using namespace tunetest;

namespace {

struct Figures {
    double median = 0, max = 0;
    int unanswered = 0;
};

Figures measure(int port, const char* path, int requests)
{
    std::vector<double> times;
    Figures f;
    for (int i = 0; i < requests; ++i) {
        const double ms = timedGet(port, path);
        if (ms < 0)
            ++f.unanswered;
        else
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        f.median = times[times.size() / 2];
        f.max = times.back();
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    int requests = 50;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--requests" && i + 1 < argc) {
            requests = std::max(1, std::atoi(argv[++i]));
        } else {
            std::cerr << "usage: tune_answer_bench [--requests N]\n";
            return 2;
        }
    }
    try {
        TempDir work("tune_answer_bench");
        NamingService ns;
        std::vector<std::string> frames = writeFrames(work);
        ComposerRig composer(ns, work, frames);
        TuneProgram tune(ns);
        const char* paths[] = {"/", "/api/state"};

        Figures quiet[2];
        for (int p = 0; p < 2; ++p)
            quiet[p] = measure(tune.port(), paths[p], requests);

        LoadClients load(tune.port());
        load.addIdle(200);
        load.addSlow(50);
        load.addStreams(33);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf("load: %d idle, %d slow connections open, %d streams with frames\n",
                    load.idleOpen(), load.slowOpen(), load.streamsWithFrames());
        Figures loaded[2];
        for (int p = 0; p < 2; ++p)
            loaded[p] = measure(tune.port(), paths[p], requests);

        std::printf("answer times over %d requests each (target 200 ms)\n", requests);
        std::printf("%-12s %-8s %9s %9s %11s %10s %10s\n", "path", "load", "median", "max",
                    "max/target", "med/quiet", "unanswered");
        for (int p = 0; p < 2; ++p) {
            std::printf("%-12s %-8s %7.1fms %7.1fms %11.3f %10.1f %10d\n", paths[p], "none",
                        quiet[p].median, quiet[p].max, quiet[p].max / 200.0, 1.0,
                        quiet[p].unanswered);
            std::printf("%-12s %-8s %7.1fms %7.1fms %11.3f %10.1f %10d\n", paths[p], "starving",
                        loaded[p].median, loaded[p].max, loaded[p].max / 200.0,
                        quiet[p].median > 0 ? loaded[p].median / quiet[p].median : 0.0,
                        loaded[p].unanswered);
        }
        return loaded[0].unanswered + loaded[1].unanswered == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "tune_answer_bench: " << e.what() << "\n";
        return 1;
    }
}
