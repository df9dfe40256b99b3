// Binds and unbinds object references in the CORBA naming services of
// corba.nameservers. A naming service that cannot be reached is reported in
// one line and skipped; the component keeps running without the name, and
// refresh() binds it there again once the service answers.
#pragma once

#include <omniORB4/CORBA.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace RTC {

class NamingBinder {
public:
    NamingBinder(CORBA::ORB_ptr orb, std::vector<std::string> locations);

    // Binds obj under path ("a.host_cxt/b.rtc") in every reachable naming
    // service, creating contexts on the way and replacing an old binding, and
    // keeps it for refresh(). Returns true when at least one service took it.
    bool bind(const std::string& path, CORBA::Object_ptr obj, const std::string& owner);
    // Removes the name everywhere; refresh() forgets it.
    void unbind(const std::string& path);

    // One check of every kept name in every naming service: a name the
    // service no longer holds (or holds for an object that is gone) is bound
    // again, with one line. Without rebind only a service that was
    // unreachable since the last check (restarted, started late) gets them.
    void refresh(bool rebind);

private:
    struct Registration {
        std::string path;
        CORBA::Object_var object;
        std::string owner;
    };

    // False when location is no naming service; a failed call throws its
    // CORBA exception.
    bool bindIn(const std::string& location, const Registration& registration);
    // Whether the service at location holds the name (for this object or
    // another live one); throws when it cannot be asked.
    bool holds(const std::string& location, const Registration& registration);
    void forget(const std::string& path);
    // Reports each unreachable naming service once, not once per path.
    void reportUnreachable(const std::string& location, const std::string& owner);

    CORBA::ORB_var m_orb;
    std::vector<std::string> m_locations;
    std::mutex m_mutex; // calls come from the main thread and the refresh thread
    std::vector<Registration> m_registrations;
    std::set<std::string> m_reported; // unreachable, reported already
    std::set<std::string> m_unreachable; // unreachable at the last attempt
};

} // namespace RTC
