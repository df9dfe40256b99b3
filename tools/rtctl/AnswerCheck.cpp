#include "AnswerCheck.h"

#include <client/Error.h>
#include <client/SystemProfile.h>

#include <omniORB4/omniORB.h>
#include <omnithread.h>

#include <mutex>
#include <set>
#include <thread>

namespace rtctl {

namespace {

// ask(path) on a thread per distinct path, each thread's calls bounded.
template <typename Ask>
void askSideBySide(const std::vector<std::string>& paths, const Ask& ask)
{
    const std::set<std::string> distinct(paths.begin(), paths.end());
    std::vector<std::thread> askers;
    for (const std::string& path : distinct)
        askers.emplace_back([&ask, path] {
            omni_thread::ensure_self known_to_orb;
            omniORB::setClientThreadCallTimeout(kAnswerBoundMs);
            ask(path);
        });
    for (std::thread& asker : askers)
        asker.join();
}

} // namespace

std::map<std::string, std::string> unansweredComponents(client::Client& client,
                                                        const std::vector<std::string>& paths)
{
    std::map<std::string, std::string> unanswered;
    std::mutex mutex;
    askSideBySide(paths, [&](const std::string& path) {
        std::string why;
        try {
            RTC::RTObject_var comp = client.resolveComponent(client::componentSpec(path));
            if (comp->_non_existent())
                why = "it is bound but gone";
        } catch (const CORBA::TIMEOUT&) {
            why = "no answer within " + std::to_string(kAnswerBoundMs / 1000) + " s";
        } catch (const CORBA::Exception& e) {
            why = std::string("unreachable (") + e._name() + ")";
        } catch (const client::Error& e) {
            // Not bound, or no component: the lines about it say so
            // themselves. Only one that is there and silent is skipped.
            const std::string what = e.what();
            if (what.find("does not answer") != std::string::npos ||
                what.find("cannot reach") != std::string::npos ||
                what.find("cannot resolve") != std::string::npos ||
                what.find("cannot list") != std::string::npos)
                why = what;
        }
        if (why.empty())
            return;
        std::lock_guard<std::mutex> lock(mutex);
        unanswered[path] = why;
    });
    return unanswered;
}

std::map<std::string, std::string> liveObjects(client::Client& client,
                                               const std::vector<std::string>& paths)
{
    std::map<std::string, std::string> objects;
    std::mutex mutex;
    askSideBySide(paths, [&](const std::string& path) {
        std::string ior;
        try {
            RTC::RTObject_var comp = client.resolveComponent(client::componentSpec(path));
            // A host cut off must not hold the watcher long.
            omniORB::setClientCallTimeout(comp, 1000);
            if (!comp->_non_existent()) {
                CORBA::String_var text = client.orb()->object_to_string(comp);
                ior = text.in();
            }
        } catch (const client::Error&) {
        } catch (const CORBA::Exception&) { }
        std::lock_guard<std::mutex> lock(mutex);
        objects[path] = ior;
    });
    return objects;
}

} // namespace rtctl
