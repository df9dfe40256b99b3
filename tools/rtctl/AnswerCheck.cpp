#include "AnswerCheck.h"

#include <client/Error.h>

#include <omniORB4/omniORB.h>
#include <omnithread.h>

#include <mutex>
#include <set>
#include <thread>

namespace rtctl {

std::string componentOfPort(const std::string& port_spec)
{
    const std::size_t colon = port_spec.rfind(':');
    return colon == std::string::npos ? port_spec : port_spec.substr(0, colon);
}

std::map<std::string, std::string> unansweredComponents(client::Client& client,
                                                        const std::vector<std::string>& names)
{
    const std::set<std::string> distinct(names.begin(), names.end());
    std::map<std::string, std::string> unanswered;
    std::mutex mutex;
    std::vector<std::thread> askers;
    for (const std::string& name : distinct)
        askers.emplace_back([&client, &unanswered, &mutex, name] {
            omni_thread::ensure_self known_to_orb;
            omniORB::setClientThreadCallTimeout(kAnswerBoundMs);
            std::string why;
            try {
                RTC::RTObject_var comp = client.resolveComponent(name);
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
                    what.find("cannot reach") != std::string::npos)
                    why = what;
            }
            if (why.empty())
                return;
            std::lock_guard<std::mutex> lock(mutex);
            unanswered[name] = why;
        });
    for (std::thread& asker : askers)
        asker.join();
    return unanswered;
}

} // namespace rtctl
